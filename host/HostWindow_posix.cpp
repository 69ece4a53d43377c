/*
 * Stands in for the window where there is none: the handles stay null and waitForCommand gives up
 * at once. Only hang does real work, polling every 10 ms.
 */
#include "HostWindow.h"

#include <chrono>
#include <thread>

namespace talvix::host {

HostWindow::HostWindow() = default;
HostWindow::~HostWindow() = default;

void HostWindow::show() {}

long HostWindow::waitForCommand(WPARAM, DWORD) {
    return -1;
}

long HostWindow::hang(const std::function<bool()>& done, DWORD timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        // Tested before the limit, so done() is asked at least once even with a timeout of 0.
        if (done()) return static_cast<long>(elapsed);
        if (elapsed >= timeoutMs) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace talvix::host
