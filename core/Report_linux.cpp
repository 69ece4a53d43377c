#include "Queries_linux.h"
#include "Report.h"

namespace kyr {

ReportQueries linuxQueries(const std::string& root, const MountProbe& probe) {
    ReportQueries queries;
    queries.computer = [root] { return computerInfo(root, systemName()); };
    // Each mount point in its own thread: statvfs on a dead network mount never returns.
    for (const Mount& mount : dataMounts(root))
        queries.volumes.emplace_back([mount, probe] { return volumeInfo(mount, probe); });
    for (const std::string& name : diskNames(root))
        queries.disks.emplace_back([root, name] { return diskInfo(root, name); });
    return queries;
}

ReportQueries reportQueries() {
    return linuxQueries("", probeMountPoint);
}

} // namespace kyr
