#include "RefreshThread.h"

#include "PLUGIN_Types.h"

#include "support/ModuleThread.h"

namespace talvix::plugin {

void TUpdateThread::Execute() const {
    Sleep(static_cast<DWORD>(delay));
    if (HWND host = FindWindowW(HOST_MAIN_WINDOW_CLASS, nullptr))
        SendMessageW(host, HOST_COMMAND_MESSAGE, HOST_CMD_REREAD_SOURCE, 0);
}

void TUpdateThread::Start() const {
    const TUpdateThread copy = *this;
    if (HANDLE thread = support::startModuleThread([copy] { copy.Execute(); })) CloseHandle(thread);
}

} // namespace talvix::plugin
