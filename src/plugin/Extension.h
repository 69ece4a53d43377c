// Double Commander's extension interface, in our own declarations. The host calls
// ExtensionInitialize after loading the module with a record that begins with its own size (32
// bits), then the plugin's folder and its configuration folder (UTF-8, 16384 bytes each), then
// pointers to its dialog functions, then reserved room. Double Commander packs the record, so
// its pointers are not aligned; a record laid out with aligned pointers is taken too. Any other
// size: the module does without the host's dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace talvix::plugin {

// Messages of the dialog functions.
constexpr intptr_t DM_SETTEXT = 12;
constexpr intptr_t DN_INITDIALOG = 0x1005;

// The dialog procedure a form gets: the host calls it with the dialog's messages.
using DialogProc = intptr_t (*)(uintptr_t dialog, char* itemName, intptr_t msg, intptr_t wParam,
                                intptr_t lParam);
// Shows a modal dialog described by a form text (Lazarus form format, UTF-8).
using DialogBoxLFMFn = int32_t (*)(intptr_t formText, unsigned long formSize, DialogProc proc);
// Sends a message to a control of a dialog that is up.
using SendDlgMsgFn = intptr_t (*)(uintptr_t dialog, const char* itemName, intptr_t msg,
                                  intptr_t wParam, intptr_t lParam);

struct HostDialogs {
    DialogBoxLFMFn dialogBoxLFM;
    SendDlgMsgFn sendDlgMsg;
};

// The layout of the record.
constexpr size_t EXTENSION_FOLDER_BYTES = 16384;
constexpr size_t EXTENSION_FUNCTIONS = 6; // InputBox, MessageBox, DialogBoxLFM, DialogBoxLRS,
                                          // DialogBoxLFMFile, SendDlgMsg
constexpr size_t EXTENSION_RESERVED = 4096 * sizeof(void*);
constexpr size_t EXTENSION_PACKED_FUNCTIONS_AT = 4 + 2 * EXTENSION_FOLDER_BYTES;
constexpr size_t EXTENSION_ALIGNED_FUNCTIONS_AT =
    (EXTENSION_PACKED_FUNCTIONS_AT + alignof(void*) - 1) / alignof(void*) * alignof(void*);
constexpr size_t extensionRecordSize(size_t functionsAt) {
    return functionsAt + EXTENSION_FUNCTIONS * sizeof(void*) + EXTENSION_RESERVED;
}
constexpr size_t DIALOG_BOX_LFM_INDEX = 2;
constexpr size_t SEND_DLG_MSG_INDEX = 5;

// What a record offers: none when its size is not one of the two layouts or a function we use
// is missing.
std::optional<HostDialogs> readExtensionRecord(const void* record);
// From the host's last ExtensionInitialize call; none before it.
const std::optional<HostDialogs>& hostDialogs();

} // namespace talvix::plugin
