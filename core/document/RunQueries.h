// What one run asks of the system, split into queries that run side by side: a volume or a
// disk that does not answer must not stall the others.
#pragma once

#include "history/History.h"
#include "run/Json.h"
#include "run/RunNotes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kyr {

struct Query {
    std::function<Json()> ask;
    // How the document's "incomplete" list names it ("sda", "/home").
    std::string name;
    // What the document shows of it when it gives no answer: the members known without asking,
    // for something known to be there (a disk that /sys lists); null where nothing is known to
    // be there, and it is left out.
    Json known;
};

struct ReportQueries {
    std::function<Json()> computer;
    // One per volume; each gives the volume's object, or null when it is no volume.
    std::vector<Query> volumes;
    // One per disk; each gives the disk's object, with its health entries in a "health" array
    // and an NVMe disk's health log in an "nvme" object, which the document lifts into lists
    // of their own; or null when there is no such disk.
    std::vector<Query> disks;
    // What the queries themselves found they could not read.
    std::shared_ptr<RunNotes> notes = std::make_shared<RunNotes>();
    // The disks' history, which the disk queries read and add to; none for a run without one.
    std::shared_ptr<RunHistory> history;
};

ReportQueries reportQueries();

} // namespace kyr
