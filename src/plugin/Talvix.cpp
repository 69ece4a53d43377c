// The module's main unit: load and unload, FsInitW and the module-level exports.
#include "Barrier.h"
#include "Exports.h"
#include "PluginState.h"
#include "TextBuffers.h"

#include "support/ModulePath.h"
#include "support/NumberFormat.h"

namespace talvix::plugin {

PluginState& state() {
    static PluginState s;
    return s;
}

namespace {

constexpr char ROOT_NAME[] = "Talvix";

void onLoad(HINSTANCE module) {
    state().pluginDir = support::moduleDirectory(module);
    support::loadDefaultNumberFormat();
}

void onUnload() {
    state() = PluginState{};
}

} // namespace
} // namespace talvix::plugin

using namespace talvix::plugin;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(module);
        return barrier(FALSE, [&] {
            onLoad(module);
            return TRUE;
        });
    case DLL_PROCESS_DETACH:
        barrier([] { onUnload(); });
        break;
    default:
        break;
    }
    return TRUE;
}

TALVIX_EXPORT int WINAPI FsInitW(int pluginNr, ProgressProcW progress, LogProcW log,
                                 RequestProcW request) {
    PluginState& s = state();
    s.pluginNr = pluginNr;
    s.progressProc = progress;
    s.logProc = log;
    s.requestProc = request;
    return 0;
}

TALVIX_EXPORT void WINAPI FsGetDefRootName(char* defRootName, int maxlen) {
    copyToBuffer(defRootName, maxlen, ROOT_NAME);
}

TALVIX_EXPORT void WINAPI FsStatusInfoW(WCHAR*, int, int) {}

TALVIX_EXPORT int WINAPI FsGetBackgroundFlags() {
    return 0;
}
