// The runner bench's Windows part: a bare reader of the named pipe, and kyr.exe --print.
#include "RunnerBench.h"

#include "runner/PipeRunner_win.h"
#include "support/ModulePath.h"
#include "support/WideText.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvix::bench {

// The counter divided by its ticks per second gives seconds: 25,000,000 ticks at 10,000,000 a
// second are 2500 ms. Only differences between two readings mean anything.
double nowMs() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

std::string binDirectory() {
    return support::ownModuleDirectory();
}

const char* fakeCoreFile() {
    return "fakecore.exe";
}

const char* coreFile() {
    return "kyr.exe";
}

unsigned long processId() {
    return GetCurrentProcessId();
}

// The pipe exists before the program starts, so the program can open it at once, and creating it
// is not counted.
double bareRun(const std::string& coreUtf8) {
    const std::wstring core = support::widen(coreUtf8);
    const std::wstring name = runner::fullPipeName(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 0, 0,
                                   10000, nullptr);
    // The quotes keep a path with spaces together as one word. CreateProcessW may write into the
    // command line, so it must be a buffer of our own.
    std::wstring command =
        L"\"" + core + L"\" PIPE " + runner::shortPipeName(GetCurrentProcessId());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const double start = nowMs();
    CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    // A program that connected before this call makes it fail with ERROR_PIPE_CONNECTED; reading
    // works all the same, so the result is not needed.
    ConnectNamedPipe(pipe, nullptr);
    std::vector<char> block(1 << 20);
    DWORD got = 0;
    // ERROR_MORE_DATA means a message longer than the block, whose rest the next read fetches. Any
    // other failure, such as the writer's closing, ends the loop.
    while (ReadFile(pipe, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) ||
           GetLastError() == ERROR_MORE_DATA) {
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    const double ms = nowMs() - start;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    return ms;
}

double printRun(const std::string& coreUtf8) {
    const std::wstring core = support::widen(coreUtf8);
    // The handle must be inheritable, and CreateProcessW must be told to inherit, or the child
    // could not write to NUL.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    std::wstring command = L"\"" + core + L"\" --print";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi = {};
    const double start = nowMs();
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                       &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // The handle to NUL is opened before and closed after the timed stretch.
    const double ms = nowMs() - start;
    CloseHandle(nul);
    return ms;
}

} // namespace talvix::bench

int wmain(int argc, wchar_t** argv) {
    return talvix::bench::benchMain(argc > 1 ? _wtoi(argv[1]) : 25);
}
