// What the watch remembers of each disk from run to run: the verdict and counts it last saw, when
// it last raised each kind of notice, its last notice, and the counts the user accepted. Kept in
// watch.json beside the history's store, a file of its own: it is a few hundred bytes written
// only by a watch run and by `kyr accept` (each under the watch's lock), read whole by every
// run, and lives by rules of its own (an accepted count is never thinned away with the samples).
#pragma once

#include "history/History.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kyr {

struct WatchNotice {
    UnixTime time = 0;
    std::string title, body;
    // Shown by the desktop's notification service; else only kept, for the disk's properties.
    bool shown = false;
};

struct WatchDisk {
    std::string name; // as the tree names it
    // The verdict last seen ("good", "caution", "bad"); empty before the first.
    std::string verdict;
    // The counts the verdict read then (acceptableCounts), those above 0.
    std::map<std::string, std::uint64_t> counts;
    // Whether the life left was below the notice's limit then.
    bool lifeShort = false;
    // When each kind of notice was last raised ("worse:caution", "better", "count:05", "life").
    std::map<std::string, UnixTime> noticed;
    std::optional<WatchNotice> last;
    // The counts the user accepted, and when.
    std::map<std::string, std::uint64_t> accepted;
    UnixTime acceptedTime = 0;
};

struct WatchState {
    std::map<std::string, WatchDisk> disks; // by DiskIdentity::key
    // When a watch run last ran; 0 where none did.
    UnixTime lastRun = 0;
};

// watch.json in the folder of the history's store `historyFile`.
std::string watchStateFile(const std::string& historyFile);
// Nothing where the file is missing or not ours to read (then started afresh).
WatchState readWatchState(const std::string& file);
// Written whole to a new file, then put in the old one's place: a reader sees one or the other.
bool writeWatchState(const std::string& file, const WatchState& state);

// The accepted counts of a disk as the verdict takes them.
std::vector<AcceptedCount> acceptedCounts(const WatchDisk& disk);

} // namespace kyr
