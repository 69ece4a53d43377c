#include "HostWindow.h"

namespace talvix::host {

HostWindow::HostWindow() = default;
HostWindow::~HostWindow() = default;

long HostWindow::waitForCommand(WPARAM, DWORD) {
    return -1;
}

} // namespace talvix::host
