// Which notice a disk calls for: once per change, never twice for the same state, and at most
// once a day for the same reason, however often a figure goes back and forth around its limit.
#pragma once

#include "watch/WatchState.h"

#include <optional>
#include <string>

namespace kyr {

// Below this many days of life left at its rate of wear, a disk's owner is told.
constexpr double LIFE_NOTICE_DAYS = 90;

struct Notice {
    std::string title; // names the disk, then what changed: "sda WDC WD20: Caution: ..."
    std::string body;  // the rest of what changed, and what to do
    bool urgent = false;
};

// The disk as the tree names it: its name (Linux) or index (Windows), then its model.
std::string diskTreeName(const Json& disk);

// The counts the verdict read of a disk in a run (acceptableCounts), by acceptedKey().
using DiskCounts = std::map<std::string, std::uint64_t>;

// The notice the disk's object (as the document has it) and the counts its verdict read call
// for, given what the watch saw of it before, which it brings up to date. A disk whose verdict
// is unknown (in standby, or not read) changes nothing.
std::optional<Notice> noticeFor(const Json& disk, const DiskCounts& counts, WatchDisk& seen,
                                UnixTime now);

} // namespace kyr
