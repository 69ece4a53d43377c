/*
 * Fetches an NVMe controller's health page with one admin ioctl and reshapes it as a UdisksDrive.
 * The page goes from the kernel into a stack buffer, through decodeNvmeLogPage, then into the
 * drive's facts, health entries and log. A failed step returns none; why stays untouched when the
 * open fails for a reason other than rights.
 */
#include "linux/NvmeLog.h"

#include "decode/NvmeHealth.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kyr {

namespace {

constexpr std::uint8_t GET_LOG_PAGE = 0x02;
constexpr std::uint32_t HEALTH_LOG = 0x02;
constexpr std::uint32_t ALL_NAMESPACES = 0xFFFFFFFF;
// 512 bytes are 128 dwords, so cdw10 below becomes 127 << 16 | 2, or 0x007F0002.
constexpr std::uint32_t LOG_BYTES = 512;

std::string noRights() {
    return "no NVMe health log: udisks2 2.10 or later reads it for an ordinary user (or run as "
           "root)";
}

} // namespace

std::optional<UdisksDrive> readOwnNvmeLog(const std::string& device, const std::string& disk,
                                          std::string& why) {
    const int fd = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No device node (a container, a recorded system) says nothing the user can act on.
        if (errno == EACCES || errno == EPERM) why = noRights();
        return std::nullopt;
    }
    std::uint8_t page[LOG_BYTES] = {};
    nvme_admin_cmd command{};
    command.opcode = GET_LOG_PAGE;
    command.nsid = ALL_NAMESPACES;
    command.addr = reinterpret_cast<std::uintptr_t>(page);
    command.data_len = LOG_BYTES;
    // The number of dwords less one, and the log's identifier.
    command.cdw10 = ((LOG_BYTES / 4 - 1) << 16) | HEALTH_LOG;
    command.timeout_ms = 2000;
    const int status = ioctl(fd, NVME_IOCTL_ADMIN_CMD, &command);
    // Kept before close, which may set errno itself and hide why the ioctl failed.
    const int error = errno;
    close(fd);
    // Negative means the ioctl call failed and errno says why; positive is an NVMe status, for
    // which errno means nothing.
    if (status != 0) {
        why = status < 0 && (error == EACCES || error == EPERM)
                  ? noRights()
                  : "no NVMe health log: the controller refused to give it";
        return std::nullopt;
    }
    // The length is passed because the page is binary: a zero byte would otherwise end the view.
    auto health =
        decodeNvmeLogPage(std::string_view(reinterpret_cast<const char*>(page), sizeof page));
    if (!health) {
        why = "no NVMe health log: the controller refused to give it";
        return std::nullopt;
    }
    UdisksDrive drive;
    drive.facts.nvme = health->facts;
    if (health->temperature)
        drive.facts.temperatures.push_back({"Composite", static_cast<double>(*health->temperature),
                                            std::nullopt, std::nullopt, false});
    for (auto& entry : health->attributes) {
        Json named = Json::object();
        named[members::disk] = disk;
        // Merged after disk is set, so an entry's own member of that key would win.
        named.update(entry);
        drive.health.push_back(std::move(named));
    }
    drive.nvme = Json::object();
    drive.nvme[members::disk] = disk;
    drive.nvme.update(health->log);
    drive.failurePredicted = health->failurePredicted;
    drive.failing = health->failurePredicted;
    drive.readAt = "read just now";
    return drive;
}

} // namespace kyr
