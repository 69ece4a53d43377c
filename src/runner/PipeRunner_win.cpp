// The runner's platform part on Windows: the named pipe, the program started through the
// shell, and overlapped waits that wake on the cancel signal, the pipe and the process alike.
#include "PipeRunner_win.h"
#include "RunnerPlatform.h"

#include "support/LateBound.h"
#include "support/ModuleThread.h"
#include "support/SystemError.h"
#include "support/WideText.h"

#include <shellapi.h>

#include <atomic>
#include <cwctype>
#include <new>
#include <vector>

namespace talvix::runner {

namespace {

constexpr DWORD PIPE_DEFAULT_TIMEOUT_MS = 10000;
constexpr DWORD READ_BLOCK_BYTES = 64 * 1024;

// Windows 6 and later. Only there may the pipe be told to reject remote clients.
bool windowsVistaOrLater() {
    static const bool vista = UseTickCount64();
    return vista;
}

// The worker's waits: window messages sent to its thread (by the shell start, for example)
// are dispatched meanwhile. Returns the index of the handle that was signalled first, the
// lowest when several are, or count when ms passed first.
DWORD waitAny(const HANDLE* handles, DWORD count, DWORD ms = INFINITE) {
    const Stopwatch clock;
    for (;;) {
        DWORD left = INFINITE;
        if (ms != INFINITE) {
            const uint64_t spent = clock.elapsedMs();
            left = spent >= ms ? 0 : static_cast<DWORD>(ms - spent);
        }
        const DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, left, QS_ALLINPUT);
        if (r == WAIT_TIMEOUT) return count;
        if (r != WAIT_OBJECT_0 + count) return r - WAIT_OBJECT_0;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
}

using TickCount64Fn = ULONGLONG(WINAPI*)();
using ClientProcessIdFn = BOOL(WINAPI*)(HANDLE, PULONG);

TickCount64Fn tickCount64() {
    static const TickCount64Fn fn =
        UseTickCount64() ? support::lateBound<TickCount64Fn>(L"kernel32.dll", "GetTickCount64")
                         : nullptr;
    return fn;
}

// Where the system cannot name the client's process (before Windows Vista): the client must
// run as this user and on this machine.
bool clientIsThisUserHere(HANDLE pipe) {
    if (!ImpersonateNamedPipeClient(pipe)) return false;
    HANDLE client = nullptr;
    const BOOL opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &client);
    if (!RevertToSelf()) {
        if (opened) CloseHandle(client);
        return false;
    }
    if (!opened) return false;

    bool ours = false;
    HANDLE self = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &self)) {
        const auto user = [](HANDLE token, std::vector<char>& buffer) -> PSID {
            DWORD size = 0;
            GetTokenInformation(token, TokenUser, nullptr, 0, &size);
            buffer.resize(size);
            if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
                return nullptr;
            return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
        };
        std::vector<char> clientBuffer, selfBuffer;
        const PSID clientUser = user(client, clientBuffer);
        const PSID selfUser = user(self, selfBuffer);
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID network = nullptr;
        BOOL remote = TRUE;
        if (clientUser != nullptr && selfUser != nullptr && EqualSid(clientUser, selfUser) &&
            AllocateAndInitializeSid(&nt, 1, SECURITY_NETWORK_RID, 0, 0, 0, 0, 0, 0, 0, &network)) {
            ours = CheckTokenMembership(client, network, &remote) && !remote;
            FreeSid(network);
        }
        CloseHandle(self);
    }
    CloseHandle(client);
    return ours;
}

std::atomic<PeerCheck> peerCheckForTests{PeerCheck::system};

// A security descriptor whose access list admits this process's user alone: no other user
// and no other logon of ours may open the pipe.
class UserOnlySecurity {
  public:
    UserOnlySecurity() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const bool known =
            size != 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!known) return;
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        ACL* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE))
            return;
        attributes_ = {sizeof attributes_, &descriptor_, FALSE};
        ready_ = true;
    }
    UserOnlySecurity(const UserOnlySecurity&) = delete;
    UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;

    // None when the descriptor could not be made.
    SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }

  private:
    std::vector<char> user_;
    std::vector<char> acl_;
    SECURITY_DESCRIPTOR descriptor_ = {};
    SECURITY_ATTRIBUTES attributes_ = {};
    bool ready_ = false;
};

// Every program we start belongs to this job, which ends them all when its last handle is
// closed: at the latest when the host's process ends, however it ends. Never closed before.
// None where the system refuses (a host in a job that allows no nested one, before Windows 8):
// the program then runs as before.
HANDLE programsJob() {
    static const HANDLE job = [] {
        HANDLE j = CreateJobObjectW(nullptr, nullptr);
        if (j == nullptr) return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits)) {
            CloseHandle(j);
            return HANDLE(nullptr);
        }
        return j;
    }();
    return job;
}

// The crashes a program's exit status names; other statuses of the error kind are crashes
// too, without words.
const char* crashWords(DWORD status) {
    static const struct {
        DWORD status;
        const char* words;
    } crashes[] = {
        {0xC0000005, "access violation"},
        {0xC0000006, "in-page error"},
        {0xC000001D, "illegal instruction"},
        {0xC0000025, "noncontinuable exception"},
        {0xC000008C, "array bounds exceeded"},
        {0xC000008E, "floating-point division by zero"},
        {0xC0000090, "invalid floating-point operation"},
        {0xC0000091, "floating-point overflow"},
        {0xC0000094, "integer division by zero"},
        {0xC0000095, "integer overflow"},
        {0xC0000096, "privileged instruction"},
        {0xC00000FD, "stack overflow"},
        {0xC0000135, "a DLL it needs was not found"},
        {0xC0000139, "an entry point it needs was not found"},
        {0xC0000142, "a DLL failed to initialise"},
        {0xC000013A, "ended by Ctrl+C"},
        {0xC0000374, "heap corruption"},
        {0xC0000409, "stack buffer overrun"},
        {0xE06D7363, "unhandled C++ exception"},
        {0x80000003, "breakpoint"},
    };
    for (const auto& c : crashes)
        if (c.status == status) return c.words;
    return nullptr;
}

ClientProcessIdFn clientProcessId() {
    static const auto fn =
        support::lateBound<ClientProcessIdFn>(L"kernel32.dll", "GetNamedPipeClientProcessId");
    return fn;
}

} // namespace

std::wstring shortPipeName(DWORD processId) {
    return support::widen(shortChannelName(processId));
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

void setPeerCheckForTests(PeerCheck check) {
    peerCheckForTests = check;
}

struct Signal::Native {
    HANDLE event;
    std::atomic<bool> set{false}; // asked before every read: no system call for that
};

Signal::Signal() : native_(std::make_unique<Native>()) {
    native_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (native_->event == nullptr) throw std::bad_alloc();
}

Signal::~Signal() {
    CloseHandle(native_->event);
}

void Signal::set() {
    native_->set = true;
    SetEvent(native_->event);
}

bool Signal::isSet() const {
    return native_->set;
}

bool Signal::wait(uint32_t ms) const {
    return WaitForSingleObject(native_->event, ms) == WAIT_OBJECT_0;
}

int Signal::waitFirst(const Signal& a, const Signal& b) {
    const HANDLE waits[2] = {a.native_->event, b.native_->event};
    return waitAny(waits, 2) == 0 ? 0 : 1;
}

Stopwatch::Stopwatch() : start_(tickCount64() != nullptr ? tickCount64()() : GetTickCount()) {}

uint64_t Stopwatch::elapsedMs() const {
    if (const TickCount64Fn tick64 = tickCount64()) return tick64() - start_;
    return static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(start_)); // modulo 2^32
}

bool startWorker(std::function<void()> body) {
    // The worker keeps this module loaded while it lives, so that unloading the plugin never
    // runs freed code.
    const HANDLE thread = support::startModuleThread(std::move(body));
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
}

namespace {

// This process's turn at its pipe name, which every copy of the module in the process shares
// (a host may load two: two folders, two names): a semaphore of one, named after the pipe, that
// every copy opens.
class PipeTurn {
  public:
    Step take(const Signal& cancel, const std::wstring& shortName) {
        const std::wstring name = L"Local\\talvix-turn-" + shortName;
        semaphore_ = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
        if (semaphore_ == nullptr) return Step::failed;
        const HANDLE waits[2] = {cancel.native().event, semaphore_};
        if (waitAny(waits, 2) != 1) {
            give();
            return Step::cancelled;
        }
        held_ = true;
        return Step::done;
    }
    void give() {
        if (semaphore_ == nullptr) return;
        if (held_) ReleaseSemaphore(semaphore_, 1, nullptr);
        held_ = false;
        CloseHandle(semaphore_);
        semaphore_ = nullptr;
    }
    ~PipeTurn() { give(); }

  private:
    HANDLE semaphore_ = nullptr;
    bool held_ = false;
};

} // namespace

struct Channel::State {
    const Signal& cancel;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE process = nullptr;
    PipeTurn turn;
    HANDLE ioDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED ov = {};
    std::string failure; // the system's words for the last step that failed
    std::vector<char> block = std::vector<char>(READ_BLOCK_BYTES);

    explicit State(const Signal& c) : cancel(c) {}

    bool fail(DWORD error, const std::wstring& file = L"the file") {
        failure = support::systemErrorWords(error, file.c_str());
        return false;
    }

    ~State() {
        if (ioDone != nullptr) CloseHandle(ioDone);
    }

    OVERLAPPED* freshOverlapped() {
        ov = {}; // the operation resets the event when it begins
        ov.hEvent = ioDone;
        return &ov;
    }

    // Waits for the pending operation; cancel wins, then the operation, then the process.
    Step waitForPending() {
        const HANDLE waits[3] = {cancel.native().event, ioDone, process};
        const DWORD r = waitAny(waits, process != nullptr ? 3 : 2);
        if (r == 1) return Step::done;
        return r == 0 ? Step::cancelled : r == 2 ? Step::processEnded : Step::failed;
    }

    // Ends the pending operation; true when it had completed all the same.
    bool stopPending(DWORD& bytes) {
        CancelIo(pipe);
        return GetOverlappedResult(pipe, &ov, &bytes, TRUE) || GetLastError() == ERROR_MORE_DATA;
    }
};

Channel::Channel(const Signal& cancel) : state_(std::make_unique<State>(cancel)) {}

Channel::~Channel() {
    close();
    finishProgram(0);
}

bool Channel::open() {
    State& s = *state_;
    if (s.ioDone == nullptr) return s.fail(GetLastError());
    const DWORD remote = windowsVistaOrLater() ? PIPE_REJECT_REMOTE_CLIENTS : 0;
    UserOnlySecurity security;
    if (security.attributes() == nullptr) return s.fail(GetLastError());
    if (s.turn.take(s.cancel, shortPipeName(GetCurrentProcessId())) != Step::done)
        return s.fail(GetLastError());
    s.pipe =
        CreateNamedPipeW(fullPipeName(GetCurrentProcessId()).c_str(),
                         PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
                         PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | remote, 1, 0, 0,
                         PIPE_DEFAULT_TIMEOUT_MS, security.attributes());
    return s.pipe != INVALID_HANDLE_VALUE || s.fail(GetLastError());
}

bool Channel::start(const std::string& exename) {
    State& s = *state_;
    const std::wstring program = support::widen(exename);
    const std::wstring parameters = L"PIPE " + shortPipeName(GetCurrentProcessId());
    SHELLEXECUTEINFOW sei = {};
    sei.cbSize = sizeof sei;
    // No error box from the shell; and a console program shares the host's console where it
    // has one instead of getting a new one (where it has none, the system makes one as before).
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NO_CONSOLE;
    sei.lpFile = program.c_str();
    sei.lpParameters = parameters.c_str();
    sei.nShow = SW_HIDE;
    if (!ShellExecuteExW(&sei)) return s.fail(GetLastError(), program);
    s.process = sei.hProcess;
    if (s.process != nullptr && programsJob() != nullptr)
        AssignProcessToJobObject(programsJob(), s.process);
    return true;
}

Step Channel::awaitConnection() {
    State& s = *state_;
    if (ConnectNamedPipe(s.pipe, s.freshOverlapped())) return Step::done;
    switch (GetLastError()) {
    case ERROR_PIPE_CONNECTED: // the program connected before we began to wait
    case ERROR_NO_DATA:        // ... and has closed its end already; what it wrote is there
        return Step::done;
    case ERROR_IO_PENDING:
        break;
    default:
        s.fail(GetLastError());
        return Step::failed;
    }
    DWORD ignored = 0;
    const Step step = s.waitForPending();
    if (step == Step::done)
        return GetOverlappedResult(s.pipe, &s.ov, &ignored, FALSE) ? Step::done : Step::failed;
    const bool connected = s.stopPending(ignored);
    // A program that connected, wrote and ended before we looked still delivers.
    if (step == Step::processEnded && connected) return Step::done;
    return step;
}

bool Channel::peerKnownAtConnection() const {
    // Impersonating the client, the check without its process id, needs its first message.
    return clientProcessId() != nullptr && peerCheckForTests != PeerCheck::byToken;
}

bool Channel::peerIsOurProgram() {
    const State& s = *state_;
    if (clientProcessId() == nullptr || peerCheckForTests == PeerCheck::byToken)
        return clientIsThisUserHere(s.pipe);
    const PeerCheck check = peerCheckForTests;
    const HANDLE process = check == PeerCheck::noProcessHandle ? nullptr : s.process;
    ULONG client = 0;
    if (check == PeerCheck::failingQuery || process == nullptr ||
        !clientProcessId()(s.pipe, &client))
        return false;
    const DWORD started = GetProcessId(process);
    return started != 0 && client == started;
}

bool Channel::dropPeer() {
    return DisconnectNamedPipe(state_->pipe) != FALSE;
}

void Channel::close() {
    State& s = *state_;
    if (s.pipe == INVALID_HANDLE_VALUE) return s.turn.give();
    // Also after a connection that completed while we were told to stop: an instance left
    // connected would keep the next run from creating the pipe.
    DisconnectNamedPipe(s.pipe);
    CloseHandle(s.pipe);
    s.pipe = INVALID_HANDLE_VALUE;
    s.turn.give();
}

const std::string& Channel::failure() const {
    return state_->failure;
}

bool Channel::programEnded(ProgramEnd& end) {
    const HANDLE process = state_->process;
    if (process == nullptr || WaitForSingleObject(process, 0) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) {
        end = {};
        return true;
    }
    if (const char* words = crashWords(code))
        end = {ProgramEnd::crashed, code, words};
    else if ((code & 0xF0000000u) == 0xC0000000u)
        end = {ProgramEnd::crashed, code, {}};
    else
        end = {ProgramEnd::exited, code, {}};
    return true;
}

Step Channel::awaitProgramEnd() {
    State& s = *state_;
    if (s.process == nullptr) return Step::failed; // the shell gave no handle: its end is unseen
    const HANDLE waits[2] = {s.cancel.native().event, s.process};
    return waitAny(waits, 2) == 1 ? Step::processEnded : Step::cancelled;
}

void Channel::stopProgram() {
    // Our own handle of the program we started: nothing else can be hit.
    if (state_->process != nullptr) TerminateProcess(state_->process, 1);
}

void Channel::finishProgram(uint32_t ms) {
    State& s = *state_;
    if (s.process == nullptr) return;
    if (waitAny(&s.process, 1, ms) != 0) {
        stopProgram();
        WaitForSingleObject(s.process, 5000);
    }
    CloseHandle(s.process);
    s.process = nullptr;
}

Channel::Read Channel::read(bool mayWait) {
    State& s = *state_;
    DWORD got = 0;
    BOOL ok = ReadFile(s.pipe, s.block.data(), READ_BLOCK_BYTES, nullptr, s.freshOverlapped());
    DWORD error = ok ? 0 : GetLastError();
    if (ok || error == ERROR_MORE_DATA || error == ERROR_IO_PENDING) {
        Step step = Step::done;
        if (error == ERROR_IO_PENDING) step = mayWait ? s.waitForPending() : Step::wouldWait;
        if (step == Step::done) {
            ok = GetOverlappedResult(s.pipe, &s.ov, &got, FALSE);
            error = ok ? 0 : GetLastError();
        } else {
            const bool completed = s.stopPending(got);
            if (step == Step::cancelled || !completed) return {step, {}};
            ok = TRUE, error = 0; // the read completed while the wait ended for another reason
        }
    }
    // A message longer than our block arrives in parts: ERROR_MORE_DATA before the last.
    if (ok || error == ERROR_MORE_DATA) return {Step::done, {s.block.data(), got}};
    if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
        return {Step::endOfData, {}};
    s.fail(error);
    return {Step::failed, {}};
}

} // namespace talvix::runner
