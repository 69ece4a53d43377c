#include "FakeCoreChannel.h"

#include <windows.h>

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
    const std::wstring dir = p.substr(0, p.find_last_of(L'\\') + 1);
    std::string narrow;
    for (wchar_t c : dir)
        narrow += static_cast<char>(c); // the test folders have ASCII names
    return narrow;
}

bool connectChannel(const std::string& shortName) {
    channel = CreateFileW((L"\\\\.\\pipe\\" + wide(shortName)).c_str(), GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    return channel != INVALID_HANDLE_VALUE;
}

bool writeMessage(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(channel, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

void closeChannel() {
    if (channel != INVALID_HANDLE_VALUE) CloseHandle(channel);
    channel = INVALID_HANDLE_VALUE;
}

bool runCopy(const std::vector<std::string>& arguments) {
    std::wstring command = L"\"" + selfPath() + L"\"";
    for (const std::string& a : arguments)
        command += L" " + wide(a);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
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
