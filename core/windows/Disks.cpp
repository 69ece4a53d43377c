// Physical disks, as far as the system lets an ordinary user read them: the device's answers
// come from DeviceIoControl on a handle opened with no access rights, which needs no
// administrator; DiskReport decodes them.
#include "decode/DeviceDisk.h"
#include "windows/ErrorMode.h"
#include "windows/Readers.h"

#include "decode/AtaSmart.h"
#include "decode/NvmeHealth.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <string>

namespace kyr {

namespace {

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_;
};

Handle openDisk(const std::wstring& path, DWORD access) {
    return Handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
}

// The answer's bytes, in a buffer of `answerBytes`, or none; `error` gets the system's reason.
std::optional<std::string> control(HANDLE disk, DWORD code, const std::string& request,
                                   size_t answerBytes, DWORD* error = nullptr) {
    std::string answer(answerBytes, '\0');
    DWORD returned = 0;
    const BOOL done =
        DeviceIoControl(disk, code, request.empty() ? nullptr : const_cast<char*>(request.data()),
                        static_cast<DWORD>(request.size()), answer.data(),
                        static_cast<DWORD>(answer.size()), &returned, nullptr);
    if (error != nullptr) *error = done ? ERROR_SUCCESS : GetLastError();
    if (!done || returned == 0) return std::nullopt;
    answer.resize(returned);
    return answer;
}

std::string propertyRequest(DWORD property) {
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = static_cast<STORAGE_PROPERTY_ID>(property);
    query.QueryType = PropertyStandardQuery;
    return std::string(reinterpret_cast<const char*>(&query), sizeof query);
}

class WindowsDisk : public DiskDevice {
  public:
    WindowsDisk(std::wstring path, Handle& handle) : path_(std::move(path)), handle_(handle) {}

    std::optional<std::string> ask(DiskQuestion question) override {
        switch (question) {
        case DiskQuestion::Descriptor:
            return control(handle_.get(), IOCTL_STORAGE_QUERY_PROPERTY,
                           propertyRequest(StorageDeviceProperty), 4096);
        case DiskQuestion::Geometry:
            return control(handle_.get(), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, {},
                           sizeof(DISK_GEOMETRY_EX));
        case DiskQuestion::PowerState:
            return powerState();
        case DiskQuestion::PredictFailure:
            return control(handle_.get(), IOCTL_STORAGE_PREDICT_FAILURE, {},
                           sizeof(STORAGE_PREDICT_FAILURE));
        case DiskQuestion::SmartThresholds:
            return smartThresholds();
        case DiskQuestion::NvmeHealthLog:
            return nvmeLog(nvmeHealthLogRequest());
        case DiskQuestion::NvmeSelfTestLog:
            return nvmeLog(nvmeSelfTestLogRequest());
        case DiskQuestion::Temperature:
            return control(handle_.get(), IOCTL_STORAGE_QUERY_PROPERTY,
                           propertyRequest(StorageDeviceTemperatureProperty), 512);
        }
        return std::nullopt;
    }

  private:
    // Asks the system, which keeps the device's power state, not the disk: a disk in standby
    // stays there.
    std::optional<std::string> powerState() {
        BOOL on = TRUE;
        if (!GetDevicePowerState(handle_.get(), &on)) return std::nullopt;
        const std::uint32_t word = on ? 1 : 0;
        return std::string(reinterpret_cast<const char*>(&word), sizeof word);
    }

    // SMART commands need a handle with read and write access, which only an administrator
    // gets on most systems: one try, and without it the thresholds stay unknown.
    std::optional<std::string> smartThresholds() {
        Handle rw = openDisk(path_, GENERIC_READ | GENERIC_WRITE);
        if (!rw.valid()) return std::nullopt;
        return control(rw.get(), SMART_RCV_DRIVE_DATA, smartThresholdsRequest(),
                       sizeof(SENDCMDOUTPARAMS) - 1 + 512);
    }

    // Asked with the handle we have; a driver that wants read access for it gets one more try
    // with a handle that has it.
    std::optional<std::string> nvmeLog(const std::string& request) {
        DWORD error = ERROR_SUCCESS;
        if (auto answer = control(handle_.get(), IOCTL_STORAGE_QUERY_PROPERTY, request,
                                  request.size(), &error))
            return answer;
        if (error != ERROR_ACCESS_DENIED) return std::nullopt;
        Handle readable = openDisk(path_, GENERIC_READ);
        if (!readable.valid()) return std::nullopt;
        return control(readable.get(), IOCTL_STORAGE_QUERY_PROPERTY, request, request.size());
    }

    std::wstring path_;
    Handle& handle_;
};

} // namespace

Json diskInfo(int index) {
    // A card reader without its card must not bring up a box either.
    const QuietErrorMode quiet;
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(index);
    // No access rights asked for: what follows needs none, so no administrator is needed.
    Handle handle = openDisk(path, 0);
    if (!handle.valid()) return nullptr;
    WindowsDisk disk(path, handle);
    return diskReport(disk, index);
}

} // namespace kyr
