/*
 * Packs the computer, each volume root and the disk numbers 0 to 31 into closures that read
 * nothing until a caller runs them.
 */
#include "Queries.h"
#include "Report.h"

namespace kyr {

namespace {

constexpr int MAX_DISKS = 32;

} // namespace

ReportQueries reportQueries() {
    ReportQueries queries;
    queries.computer = [] { return computerInfo(); };
    for (const auto& root : volumeRoots())
        queries.volumes.emplace_back([root] { return volumeInfo(root); });
    for (int i = 0; i < MAX_DISKS; ++i)
        queries.disks.emplace_back([i] { return diskInfo(i); });
    return queries;
}

} // namespace kyr
