/*
 * Carries out the script steps that need Windows calls, with the runner's channel as a named pipe
 * opened for writing. One pipe handle is shared: connectChannel sets it, writeMessage uses it and
 * closeChannel resets it. wmain narrows the arguments and passes them to fakeCoreMain, which also
 * serves the copies that runCopy starts.
 */
#include "FakeCoreChannel.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

namespace talvix::fakecore {

namespace {

HANDLE channel = INVALID_HANDLE_VALUE;

std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

std::wstring selfPath() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

} // namespace

std::string selfDirectory() {
    const std::wstring p = selfPath();
    // The + 1 keeps the backslash, so a file name can be appended: C:\t\kyr.exe gives C:\t\.
    const std::wstring dir = p.substr(0, p.find_last_of(L'\\') + 1);
    std::string narrow;
    for (wchar_t c : dir)
        narrow += static_cast<char>(c); // the test folders have ASCII names
    return narrow;
}

bool connectChannel(const std::string& shortName) {
    // As the real core: a pipe still busy with another client is waited for.
    const std::wstring path = L"\\\\.\\pipe\\" + wide(shortName);
    const auto open = [&] {
        return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    channel = open();
    // Only a busy pipe is tried again, and only once; the second open can fail too, as another
    // client may take the freed instance first.
    if (channel == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY &&
        WaitNamedPipeW(path.c_str(), NMPWAIT_USE_DEFAULT_WAIT))
        channel = open();
    return channel != INVALID_HANDLE_VALUE;
}

bool writeMessage(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(channel, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

void closeChannel() {
    // A script's close step is followed by another close at its end; the reset handle makes that
    // second call do nothing.
    if (channel != INVALID_HANDLE_VALUE) CloseHandle(channel);
    channel = INVALID_HANDLE_VALUE;
}

std::string inheritedReport(const std::string& handle) {
    const auto value = static_cast<uintptr_t>(std::strtoull(handle.c_str(), nullptr, 16));
    DWORD flags = 0;
    // The query fails for a value that is no open handle in this process, which gives "closed".
    return GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? "open" : "closed";
}

void closeInherited() {}

unsigned long ownProcessId() {
    return GetCurrentProcessId();
}

namespace {

// Takes no exception: the process then ends with the exception's code.
LONG WINAPI endWithTheCode(EXCEPTION_POINTERS*) {
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void crash() {
    // No error box and no debugger: the process ends with the exception's code, as a crash
    // that nothing catches does.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(endWithTheCode);
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    // Keeps the promise not to return, should RaiseException come back.
    std::abort();
}

bool runCopy(const std::vector<std::string>& arguments) {
    // The quotes keep a path with spaces one word, which the copy's wmain skips as the program's
    // name.
    std::wstring command = L"\"" + selfPath() + L"\"";
    for (const std::string& a : arguments)
        command += L" " + wide(a);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer; FALSE
    // keeps this program's handles from the copy.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace talvix::fakecore

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a;
        for (const wchar_t* c = argv[i]; *c; ++c)
            a += static_cast<char>(*c);
        args.push_back(a);
    }
    return talvix::fakecore::fakeCoreMain(args);
}
