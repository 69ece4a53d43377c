// One physical disk's object in the document, from the answers of its device. The device is a
// seam: on Windows it answers through DeviceIoControl (Disks.cpp), in the tests from recorded
// answers, so that all the decoding here is portable.
#pragma once

#include "run/Json.h"

#include <optional>
#include <string>

namespace kyr {

enum class DiskQuestion {
    Descriptor,      // IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceProperty
    Geometry,        // IOCTL_DISK_GET_DRIVE_GEOMETRY_EX
    PowerState,      // GetDevicePowerState: its BOOL as 4 bytes, 0 for a disk in standby
    PredictFailure,  // IOCTL_STORAGE_PREDICT_FAILURE
    SmartThresholds, // SMART_RCV_DRIVE_DATA with smartThresholdsRequest()
    NvmeHealthLog,   // IOCTL_STORAGE_QUERY_PROPERTY with nvmeHealthLogRequest()
    NvmeSelfTestLog, // IOCTL_STORAGE_QUERY_PROPERTY with nvmeSelfTestLogRequest()
    Temperature,     // IOCTL_STORAGE_QUERY_PROPERTY, StorageDeviceTemperatureProperty
};

class DiskDevice {
  public:
    virtual ~DiskDevice() = default;
    // The bytes the system answered with, or none where it refused.
    virtual std::optional<std::string> ask(DiskQuestion question) = 0;
};

// The disk's object: each value present only when it was read, every text valid UTF-8. Its
// health attributes are in "health", each with the disk's index; an NVMe disk's health log is
// also in "nvme"; its verdict is in "verdict", "reasons" and "reason". A disk in standby is asked
// nothing that would wake it. A question whose answer cannot be decoded costs only what it would
// have told.
Json diskReport(DiskDevice& device, int index);

} // namespace kyr
