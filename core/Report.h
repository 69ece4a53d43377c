// What one run asks of the system, split into queries that run side by side: a volume or a
// disk that does not answer must not stall the others.
#pragma once

#include "Deadline.h"

#include <functional>
#include <vector>

namespace kyr {

struct ReportQueries {
    std::function<Json()> computer;
    // One per volume; each gives the volume's object.
    std::vector<std::function<Json()>> volumes;
    // One per disk; each gives the disk's object, with its health entries in a "health" array
    // and an NVMe disk's health log in an "nvme" object, which the document lifts into lists
    // of their own; or null when there is no such disk.
    std::vector<std::function<Json()>> disks;
};

ReportQueries reportQueries();

} // namespace kyr
