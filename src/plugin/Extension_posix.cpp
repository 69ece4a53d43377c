/*
 * Takes the host's dialog functions out of the startup record and keeps them for the rest of the
 * module. ExtensionInitialize parses the record and overwrites the stored result on each call, so
 * a refused record also clears an earlier good one. Readers get a reference to that same stored
 * value.
 */
#include "Extension.h"

#include "Barrier.h"
#include "Exports.h"

#include <cstring>

namespace talvix::plugin {

namespace {

std::optional<HostDialogs>& stored() {
    static std::optional<HostDialogs> dialogs;
    return dialogs;
}

// The record's fields may sit at any address: each is copied out.
template <class T> T fieldAt(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

} // namespace

std::optional<HostDialogs> readExtensionRecord(const void* record) {
    if (record == nullptr) return std::nullopt;
    // The size alone picks the layout: with 8-byte pointers the functions start at 32772 (packed,
    // size 65588) or 32776 (aligned, size 65592).
    const auto size = fieldAt<uint32_t>(record, 0);
    size_t functionsAt = 0;
    if (size == extensionRecordSize(EXTENSION_PACKED_FUNCTIONS_AT))
        functionsAt = EXTENSION_PACKED_FUNCTIONS_AT;
    else if (size == extensionRecordSize(EXTENSION_ALIGNED_FUNCTIONS_AT))
        functionsAt = EXTENSION_ALIGNED_FUNCTIONS_AT;
    else
        return std::nullopt;
    const HostDialogs dialogs{
        fieldAt<DialogBoxLFMFn>(record, functionsAt + DIALOG_BOX_LFM_INDEX * sizeof(void*)),
        fieldAt<SendDlgMsgFn>(record, functionsAt + SEND_DLG_MSG_INDEX * sizeof(void*))};
    // Both or none: callers need not check the pointers one by one.
    if (dialogs.dialogBoxLFM == nullptr || dialogs.sendDlgMsg == nullptr) return std::nullopt;
    return dialogs;
}

const std::optional<HostDialogs>& hostDialogs() {
    return stored();
}

} // namespace talvix::plugin

using namespace talvix::plugin;

TALVIX_EXPORT void ExtensionInitialize(void* startupInfo) {
    barrier([&] { stored() = readExtensionRecord(startupInfo); });
}
