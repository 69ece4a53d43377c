// An NVMe controller's health log read by the core itself, through the kernel's NVMe admin
// command: what udisks2 before 2.10 does not read. Opening the controller and sending it an
// admin command takes root (or the capability of it).
#pragma once

#include "linux/Udisks.h"

#include <optional>
#include <string>

namespace kyr {

// The drive as udisks2 2.10 would give it from the log of the controller at device
// (/dev/nvme0); none with why set where the log could not be read.
std::optional<UdisksDrive> readOwnNvmeLog(const std::string& device, std::string& why);

} // namespace kyr
