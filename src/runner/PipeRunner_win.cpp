// The core runner on Windows. A worker thread owns the pipe and the process handle; the caller
// only waits on the worker with its time limit. At the deadline the caller signals the worker
// and returns at once; the worker then releases its handles, and the next run's worker waits
// for that release before it creates the pipe of the same name.
#include "PipeRunner_win.h"
#include "PipeRunner.h"

#include "support/ModuleThread.h"
#include "support/Utf8.h"
#include "support/WideText.h"

#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <string>

namespace talvix::runner {

namespace {

constexpr DWORD PROCESS_WAIT_MS = 100;
constexpr DWORD PIPE_DEFAULT_TIMEOUT_MS = 10000;

class Event {
  public:
    Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE get() const { return handle_; }
    void set() const { SetEvent(handle_); }
    bool isSet() const { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }

  private:
    HANDLE handle_;
};

} // namespace

// One run of the core program; shared by the caller and the worker thread.
class TUpdateThread {
  public:
    std::wstring exename; // set before the worker starts
    std::string output;   // written by the worker as its last act

    Event cancel;   // set by the caller when the time limit is exceeded
    Event released; // set by the worker once the pipe and the process handle are closed
    std::shared_ptr<TUpdateThread> previous; // its pipe must be gone before ours is created

    void Execute() { output = RunWithPipe(exename); }

  private:
    std::string RunWithPipe(const std::wstring& program);
    bool waitForConnection(HANDLE pipe, HANDLE process);
    std::string readUntilEnd(HANDLE pipe, HANDLE process);
};

std::wstring shortPipeName(DWORD processId) {
    wchar_t name[32];
    std::swprintf(name, 32, L"kyr_%lX", static_cast<unsigned long>(processId));
    return name;
}

std::wstring fullPipeName(DWORD processId) {
    return L"\\\\.\\pipe\\" + shortPipeName(processId);
}

bool UseTickCount64() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwMajorVersion >= 6;
}

bool TUpdateThread::waitForConnection(HANDLE pipe, HANDLE process) {
    Event connected;
    OVERLAPPED ov = {};
    ov.hEvent = connected.get();
    if (ConnectNamedPipe(pipe, &ov)) return true;
    switch (GetLastError()) {
    case ERROR_PIPE_CONNECTED: // the program connected before we began to wait
    case ERROR_NO_DATA:        // ... and has closed its end already; what it wrote is there
        return true;
    case ERROR_IO_PENDING:
        break;
    default:
        return false;
    }
    HANDLE waits[3] = {connected.get(), cancel.get(), process};
    const DWORD count = process != nullptr ? 3 : 2;
    const DWORD r = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
    DWORD ignored = 0;
    if (r == WAIT_OBJECT_0) return GetOverlappedResult(pipe, &ov, &ignored, FALSE) != FALSE;
    // Cancelled, or the program ended without connecting: stop the pending wait.
    CancelIo(pipe);
    GetOverlappedResult(pipe, &ov, &ignored, TRUE);
    return r == WAIT_OBJECT_0 + 2 && connected.isSet() &&
           GetOverlappedResult(pipe, &ov, &ignored, FALSE);
}

std::string TUpdateThread::readUntilEnd(HANDLE pipe, HANDLE process) {
    std::string buffer;
    bool processEnded = false;
    Event readDone;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);

        DWORD error = 0;
        DWORD available = 0;
        if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available != 0) {
            if (buffer.size() + available > MAX_OUTPUT_BYTES) return {}; // a flood: give up
            std::string block(available, '\0');
            OVERLAPPED ov = {};
            ov.hEvent = readDone.get();
            DWORD got = 0;
            BOOL ok = ReadFile(pipe, block.data(), available, &got, &ov);
            error = ok ? 0 : GetLastError();
            if (!ok && error == ERROR_IO_PENDING) {
                ok = GetOverlappedResult(pipe, &ov, &got, TRUE);
                error = ok ? 0 : GetLastError();
            }
            if (got > 0) buffer.append(block.data(), got);
        }
        if (error == ERROR_MORE_DATA || available != 0) continue; // more may be queued
        if (processEnded) break;                                  // ended, and the pipe is drained
        HANDLE waits[2] = {cancel.get(), process};
        const DWORD r =
            WaitForMultipleObjects(process != nullptr ? 2 : 1, waits, FALSE, PROCESS_WAIT_MS);
        if (r == WAIT_OBJECT_0) return {}; // cancelled
        if (r == WAIT_OBJECT_0 + 1) processEnded = true;
    }
    return support::sanitizeUtf8(buffer);
}

std::string TUpdateThread::RunWithPipe(const std::wstring& program) {
    if (previous) {
        HANDLE waits[2] = {previous->released.get(), cancel.get()};
        const DWORD r = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        previous.reset();
        if (r != WAIT_OBJECT_0) return {};
    }
    std::string result;
    const DWORD pid = GetCurrentProcessId();
    const std::wstring parameters = L"PIPE " + shortPipeName(pid);
    HANDLE pipe = CreateNamedPipeW(
        fullPipeName(pid).c_str(),
        PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0,
        PIPE_DEFAULT_TIMEOUT_MS, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return result;

    SHELLEXECUTEINFOW sei = {};
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    sei.lpFile = program.c_str();
    sei.lpParameters = parameters.c_str();
    sei.nShow = SW_HIDE;
    try {
        if (ShellExecuteExW(&sei)) {
            if (waitForConnection(pipe, sei.hProcess)) {
                // Only the program we started may deliver the document.
                ULONG client = 0;
                const bool foreign = sei.hProcess != nullptr &&
                                     GetNamedPipeClientProcessId(pipe, &client) &&
                                     client != GetProcessId(sei.hProcess);
                if (!foreign) result = readUntilEnd(pipe, sei.hProcess);
                DisconnectNamedPipe(pipe);
            }
        }
    } catch (...) {
    }
    if (sei.hProcess != nullptr) CloseHandle(sei.hProcess);
    CloseHandle(pipe);
    return result;
}

namespace {

std::shared_ptr<TUpdateThread>& lastRun() {
    static std::shared_ptr<TUpdateThread> run;
    return run;
}

using TickCount64Fn = ULONGLONG(WINAPI*)();

TickCount64Fn tickCount64() {
    static const auto fn = reinterpret_cast<TickCount64Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
    return fn;
}

} // namespace

namespace {

void runOnce(const std::string& exename, std::string& output, int32_t timelimit,
             int32_t waittimer) {
    auto run = std::make_shared<TUpdateThread>();
    run->exename = support::widen(exename);
    run->previous = lastRun();
    lastRun() = run;

    // The worker keeps this module loaded while it lives, so that unloading the plugin never
    // runs freed code.
    HANDLE thread = support::startModuleThread([run] {
        try {
            run->Execute();
        } catch (...) {
        }
        run->released.set();
    });
    if (thread == nullptr) {
        run->released.set();
        return;
    }

    const TickCount64Fn tick64 = UseTickCount64() ? tickCount64() : nullptr;
    const auto elapsedSince = [&](ULONGLONG start) -> ULONGLONG {
        if (tick64 != nullptr) return tick64() - start;
        return static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(start));
    };
    const ULONGLONG start = tick64 != nullptr ? tick64() : GetTickCount();
    bool exceeded = false;
    for (;;) {
        exceeded = timelimit < 0 || elapsedSince(start) > static_cast<ULONGLONG>(timelimit);
        const DWORD r = WaitForSingleObject(thread, static_cast<DWORD>(waittimer));
        if (r == WAIT_OBJECT_0 || exceeded) break;
    }
    if (exceeded)
        run->cancel.set();
    else
        output = run->output;
    CloseHandle(thread);
}

} // namespace

void RunWithNamedPipe(const std::string& exename, std::string& output, int32_t timelimit,
                      int32_t waittimer) {
    output.clear();
    try {
        runOnce(exename, output, timelimit, waittimer);
    } catch (...) {
        output.clear();
    }
}

} // namespace talvix::runner
