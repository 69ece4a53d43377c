#include "RefreshThread.h"

#include "PLUGIN_Types.h"

#include "support/ModuleThread.h"

namespace talvix::plugin {

namespace {

// A host that handles nothing for this long is taken for hung: the thread, and with it the
// module, must not wait on it for ever.
constexpr UINT SEND_TIMEOUT_MS = 5000;

} // namespace

void TUpdateThread::Execute() const {
    Sleep(static_cast<DWORD>(delay));
    if (HWND host = FindWindowW(HOST_MAIN_WINDOW_CLASS, nullptr)) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(host, HOST_COMMAND_MESSAGE, HOST_CMD_REREAD_SOURCE, 0,
                            SMTO_NORMAL | SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &ignored);
    }
}

void TUpdateThread::Start() const {
    const TUpdateThread copy = *this;
    if (HANDLE thread = support::startModuleThread([copy] { copy.Execute(); })) CloseHandle(thread);
}

} // namespace talvix::plugin
