// The watch: a run that takes the hour's samples, as the plugin's runs do, and tells the user
// once when a disk got worse (or better); and the counts a user accepts.
#pragma once

#include "document/RunQueries.h"
#include "watch/Notifier.h"
#include "watch/WatchState.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kyr {

// The history, its disks judged with the counts the user accepted of them; it keeps the counts
// each disk's verdict read in the run.
class WatchHistory : public RunHistory {
  public:
    WatchHistory(std::shared_ptr<RunHistory> store, const WatchState& state);
    std::optional<DiskPast> past(const DiskIdentity& disk, UnixTime now) override;
    void add(const DiskIdentity& disk, const DiskSample& sample) override;
    std::vector<DiskSample> days(const DiskIdentity& disk, UnixTime before) override;
    void keep(const DiskIdentity& disk, const DiskPast& summary) override;
    void skip(const DiskIdentity& disk, UnixTime now) override;
    SkippedHours skipped(const DiskIdentity& disk, UnixTime now) override;
    std::vector<AcceptedCount> accepted(const DiskIdentity& disk) override;
    void judged(const DiskIdentity& disk, const DiskFacts& facts) override;
    UnixTime now() const override;
    void prepare() override;
    void finish() override;
    std::string file() const override;
    std::string note() const override;

    // The counts the verdict read of the disk (by its identity's key) in this run.
    DiskCounts counts(const std::string& key) const;

  private:
    const std::shared_ptr<RunHistory> store_;
    std::map<std::string, std::vector<AcceptedCount>> accepted_;
    mutable std::mutex mutex_; // the disks are judged side by side
    std::map<std::string, DiskCounts> counts_;
};

// Gives each disk of the document that the watch told something its last notice: "notice",
// {"time", "text", "shown"}.
void addNotices(Json& document, const WatchState& state);

using WatchDeadline = std::chrono::steady_clock::time_point;

// What a watch run or an acceptance did, in a user's words, and its exit code.
struct WatchOutcome {
    int code = 0;
    std::string text;
};

// One watch run: the document of the queries under the history (which takes the hour's samples),
// then each disk's notice, shown through the notifier (none: every notice is kept) by the
// deadline, and the watch's record written to stateFile. The caller holds the watch's lock.
WatchOutcome watchRun(ReportQueries queries, std::shared_ptr<RunHistory> history,
                      const std::string& stateFile, Notifier* notifier, WatchDeadline collectBy,
                      WatchDeadline notifyBy);

// Accepts the counts of the disk named `name` (as the tree names it, or by its name or index
// alone) as the document of the queries has them, or with `undo` drops what was accepted of it.
// `queries` makes a run's queries afresh: the disk is judged again with what it accepted.
WatchOutcome acceptCounts(const std::function<ReportQueries()>& queries,
                          const std::function<std::shared_ptr<RunHistory>()>& history,
                          const std::string& stateFile, const std::string& name, bool undo,
                          const std::function<WatchDeadline()>& deadline);

} // namespace kyr
