/*
 * Ties the module's setup and teardown to the system's load and unload notices.
 */
#include "Barrier.h"
#include "Load.h"

#include "support/ModulePath.h"

#include <windows.h>

using namespace talvix::plugin;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // A FALSE result on attach makes the system refuse to load the module.
        return barrier(FALSE, [&] {
            DisableThreadLibraryCalls(module);
            onLoad(talvix::support::ownModuleDirectory());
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
