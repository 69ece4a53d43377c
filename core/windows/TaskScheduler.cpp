// The system's task scheduler through its 1.0 interface (mstask), the one every Windows from XP
// to 11 has: on XP the 2.0 one is missing and schtasks asks for the user's password, while a
// 1.0 task that runs only while its user is logged on needs none (on Vista and later the system
// keeps it as a 2.0 task of the interactive token). COM is loaded when it is asked for: the core
// and the doctor import nothing of ole32.
#include "windows/WatchTask.h"

#include "support/WideText.h"

#include <cstdio>

namespace kyr {

namespace {

template <class F> bool bind(HMODULE module, const char* name, F& f) {
    f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return f != nullptr;
}

struct Com {
    decltype(&CoInitializeEx) initialize;
    decltype(&CoUninitialize) uninitialize;
    decltype(&CoCreateInstance) create;
    decltype(&CoTaskMemFree) free;
};

const Com* com() {
    static const std::optional<Com> loaded = []() -> std::optional<Com> {
        const HMODULE ole32 = LoadLibraryW(L"ole32.dll"); // a known DLL: the system's own
        Com c{};
        if (ole32 && bind(ole32, "CoInitializeEx", c.initialize) &&
            bind(ole32, "CoUninitialize", c.uninitialize) &&
            bind(ole32, "CoCreateInstance", c.create) && bind(ole32, "CoTaskMemFree", c.free))
            return c;
        return std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

std::string failure(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    if (hr == E_ACCESSDENIED) return std::string("access denied (") + code + ")";
    if (hr == SCHED_E_SERVICE_NOT_RUNNING)
        return std::string("the Task Scheduler service does not run (") + code +
               "): start it in Services";
    return std::string("error ") + code;
}

template <class T> struct Held {
    T* p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
};

std::wstring taken(LPWSTR text) {
    std::wstring out = text ? text : L"";
    if (text) com()->free(text);
    return out;
}

bool missing(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// A task is a file of the scheduler's folder, which its service opens a moment after each
// change (Wine's does too): an attempt that meets it there is made again, for up to a second.
template <class F> HRESULT shared(F attempt) {
    HRESULT hr = attempt();
    for (int i = 0; i < 20 && (hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) ||
                               hr == HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION));
         ++i) {
        Sleep(50);
        hr = attempt();
    }
    return hr;
}

class SystemScheduler : public TaskScheduler {
  public:
    SystemScheduler(ITaskScheduler* scheduler, bool initialized)
        : scheduler_(scheduler), initialized_(initialized) {}
    ~SystemScheduler() override {
        scheduler_->Release();
        if (initialized_) com()->uninitialize();
    }

    std::string make(const WatchTask& task) override {
        std::string why;
        if (!remove(task.name, why)) return why;
        Held<ITask> item;
        HRESULT hr = scheduler_->NewWorkItem(task.name.c_str(), CLSID_CTask, IID_ITask,
                                             reinterpret_cast<IUnknown**>(&item.p));
        if (FAILED(hr)) return failure(hr);
        if (FAILED(hr = item->SetApplicationName(task.application.c_str())) ||
            FAILED(hr = item->SetParameters(task.parameters.c_str())) ||
            FAILED(hr = item->SetWorkingDirectory(task.folder.c_str())) ||
            FAILED(hr = item->SetComment(task.comment.c_str())) ||
            FAILED(hr = item->SetFlags(task.flags)) ||
            FAILED(hr = item->SetMaxRunTime(task.maxRunMs)) ||
            FAILED(hr = item->SetAccountInformation(task.account.c_str(), nullptr)))
            return failure(hr);
        WORD index = 0;
        Held<ITaskTrigger> trigger;
        if (FAILED(hr = item->CreateTrigger(&index, &trigger.p))) return failure(hr);
        TASK_TRIGGER when = task.trigger;
        if (FAILED(hr = trigger->SetTrigger(&when))) return failure(hr);
        Held<IPersistFile> file;
        if (FAILED(hr = item->QueryInterface(__uuidof(IPersistFile),
                                             reinterpret_cast<void**>(&file.p))) ||
            FAILED(hr = shared([&] { return file->Save(nullptr, TRUE); })))
            return failure(hr);
        return {};
    }

    bool remove(const std::wstring& name, std::string& why) override {
        const HRESULT hr = shared([&] { return scheduler_->Delete(name.c_str()); });
        if (SUCCEEDED(hr) || missing(hr)) return true;
        why = failure(hr);
        return false;
    }

    std::optional<WatchTask> find(const std::wstring& name) override {
        Held<ITask> item;
        if (FAILED(scheduler_->Activate(name.c_str(), IID_ITask,
                                        reinterpret_cast<IUnknown**>(&item.p))))
            return std::nullopt;
        WatchTask task;
        task.name = name;
        LPWSTR text = nullptr;
        if (SUCCEEDED(item->GetApplicationName(&text))) task.application = taken(text);
        if (SUCCEEDED(item->GetParameters(&(text = nullptr)))) task.parameters = taken(text);
        if (SUCCEEDED(item->GetWorkingDirectory(&(text = nullptr)))) task.folder = taken(text);
        if (SUCCEEDED(item->GetComment(&(text = nullptr)))) task.comment = taken(text);
        if (SUCCEEDED(item->GetAccountInformation(&(text = nullptr)))) task.account = taken(text);
        item->GetFlags(&task.flags);
        item->GetMaxRunTime(&task.maxRunMs);
        Held<ITaskTrigger> trigger;
        if (SUCCEEDED(item->GetTrigger(0, &trigger.p))) {
            task.trigger.cbTriggerSize = sizeof(TASK_TRIGGER);
            trigger->GetTrigger(&task.trigger);
        }
        return task;
    }

  private:
    ITaskScheduler* const scheduler_;
    const bool initialized_;
};

} // namespace

std::unique_ptr<TaskScheduler> systemTaskScheduler(std::string& why) {
    const Com* c = com();
    if (!c) {
        why = "ole32.dll cannot be loaded";
        return nullptr;
    }
    const HRESULT init = c->initialize(nullptr, COINIT_APARTMENTTHREADED);
    const bool initialized = SUCCEEDED(init); // S_FALSE too: each success is undone once
    ITaskScheduler* scheduler = nullptr;
    const HRESULT hr = c->create(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_ITaskScheduler, reinterpret_cast<void**>(&scheduler));
    if (FAILED(hr)) {
        if (initialized) c->uninitialize();
        why = "the task scheduler's interface cannot be made (" + failure(hr) + ")";
        return nullptr;
    }
    return std::make_unique<SystemScheduler>(scheduler, initialized);
}

std::wstring currentAccount() {
    // "PC\ann" or "DOMAIN\ann", as the task scheduler takes an account; secur32 is on every
    // Windows from 2000 on, loaded only here.
    using UserNameEx = BOOLEAN(WINAPI*)(int format, LPWSTR name, PULONG size);
    constexpr int NAME_SAM_COMPATIBLE = 2;
    const HMODULE secur32 = LoadLibraryW(L"secur32.dll");
    UserNameEx get = nullptr;
    if (!secur32 || !bind(secur32, "GetUserNameExW", get)) return {};
    wchar_t name[512];
    ULONG size = sizeof name / sizeof name[0];
    if (!get(NAME_SAM_COMPATIBLE, name, &size)) return {};
    return std::wstring(name, size);
}

} // namespace kyr
