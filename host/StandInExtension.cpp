#include "StandInExtension.h"

#include "plugin/Extension.h"

#include <cstring>
#include <vector>

namespace talvix::host {

namespace {

using namespace talvix::plugin;

ExtensionOffer& offer() {
    static ExtensionOffer o = ExtensionOffer::packed;
    return o;
}

constexpr uintptr_t DIALOG = 0x5151;

// Double Commander calls the dialog procedure at the start only when the form's root object
// names the handler; without it the dialog shows and the procedure never hears of it.
bool rootNamesShowHandler(const std::string& form) {
    const size_t child = form.find("\n  object ");
    const size_t handler = form.find("\n  OnShow = DialogBoxShow\n");
    return handler != std::string::npos && (child == std::string::npos || handler < child);
}

int32_t dialogBoxLFM(intptr_t formText, unsigned long formSize, DialogProc proc) {
    DialogRecord& d = dialogs();
    ++d.shown;
    d.form.assign(reinterpret_cast<const char*>(formText), formSize);
    char root[] = "DialogBox";
    if (proc != nullptr && rootNamesShowHandler(d.form)) proc(DIALOG, root, DN_INITDIALOG, 0, 0);
    return 1;
}

intptr_t sendDlgMsg(uintptr_t dialog, const char* itemName, intptr_t msg, intptr_t wParam,
                    intptr_t) {
    if (dialog != DIALOG || itemName == nullptr) return 0;
    if (msg == DM_SETTEXT)
        dialogs().texts[itemName] = wParam != 0 ? reinterpret_cast<const char*>(wParam) : "";
    return 0;
}

// Functions the module must not call: the stand-in offers them only to fill the record.
int32_t unused() {
    return 0;
}

} // namespace

void setExtensionOffer(ExtensionOffer o) {
    offer() = o;
}

void offerExtension(Plugin& plugin) {
    if (plugin.ExtensionInitialize == nullptr || offer() == ExtensionOffer::none) return;
    const size_t at = offer() == ExtensionOffer::aligned ? EXTENSION_ALIGNED_FUNCTIONS_AT
                                                         : EXTENSION_PACKED_FUNCTIONS_AT;
    const size_t size = extensionRecordSize(at);
    std::vector<unsigned char> record(size + 16, 0);
    // Written at an odd address, as a packed record inside a host's memory may lie.
    unsigned char* base = record.data() + 1;
    const uint32_t declared = offer() == ExtensionOffer::wrongSize ? static_cast<uint32_t>(size - 8)
                                                                   : static_cast<uint32_t>(size);
    std::memcpy(base, &declared, sizeof declared);
    void* functions[EXTENSION_FUNCTIONS] = {};
    for (void*& f : functions)
        f = reinterpret_cast<void*>(&unused);
    functions[DIALOG_BOX_LFM_INDEX] = reinterpret_cast<void*>(&dialogBoxLFM);
    functions[SEND_DLG_MSG_INDEX] = reinterpret_cast<void*>(&sendDlgMsg);
    std::memcpy(base + at, functions, sizeof functions);
    for (int i = 0; i < 2; ++i)
        plugin.ExtensionInitialize(base);
}

DialogRecord& dialogs() {
    static DialogRecord d;
    return d;
}

} // namespace talvix::host
