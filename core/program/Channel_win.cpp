/*
 * Sends the document down a named pipe in blocks, trying a busy pipe once more; a failed or short
 * write ends the delivery.
 */
#include "program/Channel.h"

#include "support/WideText.h"

#include <windows.h>

#include <algorithm>

namespace kyr {

namespace {

constexpr size_t MESSAGE_BYTES = 64 * 1024;

HANDLE openPipe(const std::wstring& path) {
    // The pipe's server may identify this client but not act under its account.
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

} // namespace

Delivery deliver(const std::string& shortName, const std::function<std::string()>& document) {
    const std::wstring path = L"\\\\.\\pipe\\" + talvix::support::widen(shortName);
    HANDLE pipe = openPipe(path);
    // Busy means that all the pipe's instances are taken; after the wait another client may still
    // get in first.
    if (pipe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
        WaitNamedPipeW(path.c_str(), NMPWAIT_USE_DEFAULT_WAIT))
        pipe = openPipe(path);
    if (pipe == INVALID_HANDLE_VALUE) return Delivery::CannotOpen;
    const std::string text = document();
    for (size_t at = 0; at < text.size(); at += MESSAGE_BYTES) {
        // 150000 bytes go as 65536, 65536 and 18928.
        const DWORD n = static_cast<DWORD>(std::min(MESSAGE_BYTES, text.size() - at));
        DWORD written = 0;
        if (!WriteFile(pipe, text.data() + at, n, &written, nullptr) || written != n) {
            CloseHandle(pipe);
            return Delivery::CannotWrite;
        }
    }
    // Blocks until the reader has taken all the bytes.
    FlushFileBuffers(pipe);
    CloseHandle(pipe);
    return Delivery::Written;
}

} // namespace kyr
