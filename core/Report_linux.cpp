#include "DBus_linux.h"
#include "Queries_linux.h"
#include "Report.h"
#include "Udisks_linux.h"

#include <memory>
#include <mutex>

namespace kyr {

namespace {

// What udisks2 may take of the run: a daemon that does not answer costs this much at most, and
// the disks' own reading still fits in the run after it.
constexpr auto UDISKS_BUDGET = std::chrono::milliseconds(600);

} // namespace

ReportQueries linuxQueries(const std::string& root, const MountProbe& probe,
                           const std::string& udisksBus) {
    ReportQueries queries;
    queries.computer = [root] { return computerInfo(root, systemName()); };
    // Each mount point in its own thread: statvfs on a dead network mount never returns.
    for (const Mount& mount : dataMounts(root))
        queries.volumes.emplace_back([mount, probe] { return volumeInfo(mount, probe); });
    // udisks2 answers for every disk at once: the first disk's query asks it, the others wait
    // for that answer.
    struct Udisks {
        std::once_flag asked;
        std::optional<UdisksDrives> drives;
        UdisksDrive unknown;
    };
    const auto udisks = std::make_shared<Udisks>();
    udisks->unknown.facts.noHealthData = "udisks2 knows no drive for this disk";
    for (const std::string& name : diskNames(root))
        queries.disks.emplace_back([root, name, udisks, udisksBus] {
            std::call_once(udisks->asked, [&] {
                if (!udisksBus.empty())
                    udisks->drives =
                        readUdisks(udisksBus, std::chrono::steady_clock::now() + UDISKS_BUDGET);
            });
            if (!udisks->drives) return diskInfo(root, name, nullptr);
            const auto drive = udisks->drives->find(name);
            return diskInfo(root, name,
                            drive == udisks->drives->end() ? &udisks->unknown : &drive->second);
        });
    return queries;
}

ReportQueries reportQueries() {
    return linuxQueries("", probeMountPoint, systemBusAddress());
}

} // namespace kyr
