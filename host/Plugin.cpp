/*
 * Fills a Plugin's function pointers by looking up each interface name in the module just opened,
 * and returns the struct to its empty state on unload. Loading counts as successful once the
 * module opens, so a pointer may still be null after load returned true.
 */
#include "Plugin.h"

namespace talvix::host {

namespace {

// F is deduced from the slot, so the untyped address is cast to that member's own function type.
template <class F> void resolve(Plugin& p, F& slot, const char* name, bool report = true) {
    slot = reinterpret_cast<F>(findExport(p.module, name));
    if (slot == nullptr && report) p.missing.emplace_back(name);
}

} // namespace

bool Plugin::load(const std::string& path) {
    module = openModule(path);
    if (module == nullptr) return false;
// Member and export string come from one token, so they cannot differ.
#define TALVIX_RESOLVE(name) resolve(*this, name, #name)
    TALVIX_RESOLVE(FsInitW);
    TALVIX_RESOLVE(FsFindFirstW);
    TALVIX_RESOLVE(FsFindNextW);
    TALVIX_RESOLVE(FsFindClose);
    TALVIX_RESOLVE(FsGetDefRootName);
    TALVIX_RESOLVE(FsStatusInfoW);
    TALVIX_RESOLVE(FsGetBackgroundFlags);
    TALVIX_RESOLVE(FsExecuteFileW);
    TALVIX_RESOLVE(FsGetFileW);
    TALVIX_RESOLVE(FsPutFileW);
    TALVIX_RESOLVE(FsDeleteFileW);
    TALVIX_RESOLVE(FsContentGetSupportedField);
    TALVIX_RESOLVE(FsContentGetValueW);
    TALVIX_RESOLVE(FsContentGetDefaultView);
    TALVIX_RESOLVE(FsContentGetDefaultViewW);
    TALVIX_RESOLVE(FsInit);
    TALVIX_RESOLVE(FsFindFirst);
    TALVIX_RESOLVE(FsFindNext);
    TALVIX_RESOLVE(FsGetFile);
    TALVIX_RESOLVE(FsPutFile);
    TALVIX_RESOLVE(FsDeleteFile);
    TALVIX_RESOLVE(FsContentGetValue);
    TALVIX_RESOLVE(FsStatusInfo);
#ifdef _WIN32
    TALVIX_RESOLVE(FsExtractCustomIconW);
#endif
#undef TALVIX_RESOLVE
    resolve(*this, ExtensionInitialize, plugin::EXTENSION_INITIALIZE_NAME, false);
    return true;
}

void Plugin::unload() {
    // The handle is closed before the reset clears it. The reset also nulls the pointers into the
    // module and empties missing, which load only appends to; a second unload closes nothing.
    if (module != nullptr) closeModule(module);
    *this = Plugin{};
}

} // namespace talvix::host
