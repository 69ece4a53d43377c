#include "StandInProcess.h"

#include "PluginFolder.h"

#include "support/WideText.h"

#include <windows.h>

namespace talvix::test {

struct StandInProcess::Native {
    PROCESS_INFORMATION pi = {};
};

StandInProcess::StandInProcess(const std::vector<std::string>& args) : native_(new Native) {
    const std::string program =
        binDirectory() + (sizeof(void*) == 8 ? "wfxhost.exe" : "wfxhost32.exe");
    std::wstring line = L"\"" + support::widen(program) + L"\"";
    for (const std::string& a : args)
        line += L" \"" + support::widen(a) + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &native_->pi))
        native_->pi = {};
}

StandInProcess::~StandInProcess() {
    kill();
    delete native_;
}

bool StandInProcess::started() const {
    return native_->pi.hProcess != nullptr;
}

void StandInProcess::kill() {
    PROCESS_INFORMATION& pi = native_->pi;
    if (pi.hProcess == nullptr) return;
    TerminateProcess(pi.hProcess, 1);
    // TerminateProcess returns before the process has ended, hence the wait.
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    pi = {};
}

bool programGoneWithin(unsigned long pid, const std::string&, unsigned ms) {
    // An open handle keeps the id from passing to another process meanwhile.
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return true;
    const bool gone = WaitForSingleObject(process, ms) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}

} // namespace talvix::test
