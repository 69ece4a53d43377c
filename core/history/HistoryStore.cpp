#include "history/HistoryStore.h"
#include "history/StoreParts.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace kyr {

namespace store {

namespace {

// The log beside the store is let grow this far only (another program holding the store open
// keeps it from being folded in): past it, a run takes no sample.
constexpr unsigned long long LOG_LIMIT = 4u << 20;
// How long a run waits for the store to be opened: within the run's own time, for its
// document to come on time where the store is on a mount that does not answer.
constexpr std::chrono::milliseconds STORE_ANSWER{1500};

} // namespace

HistoryStore::HistoryStore(std::string file, UnixTime now, HistoryMode mode, std::string why)
    : file_(std::move(file)), now_(now), mode_(mode),
      answerBy_(std::chrono::steady_clock::now() + STORE_ANSWER) {
    if (file_.empty() || !why.empty()) {
        note_ = "no history: " + why;
        std::call_once(opened_, [] {});
        opening_->done = true;
    }
}

HistoryStore::~HistoryStore() {
    try {
        if (wrote_ && db_) keepBounds();
        if (db_ && mode_ == HistoryMode::Record) checkDaily();
        if (wrote_ && db_) settle();
    } catch (...) {
    }
    close();
}

void HistoryStore::add(const DiskIdentity& disk, const DiskSample& sample) {
    std::lock_guard lock(queued_);
    if (!finished_ && mode_ == HistoryMode::Record) pending_.push_back({disk, sample});
}

void HistoryStore::keep(const DiskIdentity& disk, const DiskPast& summary) {
    std::lock_guard lock(queued_);
    if (!finished_ && mode_ == HistoryMode::Record) reports_.push_back({disk, summary});
}

void HistoryStore::skip(const DiskIdentity& disk, UnixTime /*now*/) {
    std::lock_guard lock(queued_);
    if (!finished_ && mode_ == HistoryMode::Record) skips_.push_back(disk);
}

void HistoryStore::newLife(const DiskIdentity& disk, double hoursBefore, double hoursNow) {
    std::lock_guard lock(queued_);
    if (finished_ || mode_ != HistoryMode::Record) return;
    lives_.push_back(disk.key);
    char hours[80];
    std::snprintf(hours, sizeof hours, "%.0f to %.0f", hoursBefore, hoursNow);
    livesNote_ = (livesNote_.empty() ? "" : livesNote_ + "; ") + disk.model + " " + disk.serial +
                 " began a new life (its power-on hours went from " + hours +
                 "): its history starts anew, the earlier samples kept apart";
}

void HistoryStore::finish() {
    if (!opened()) return;
    std::lock_guard lock(mutex_);
    {
        std::lock_guard queued(queued_);
        if (finished_) return;
        finished_ = true;
    }
    if (db_ && mode_ == HistoryMode::Read && damaged_)
        note_ = "the store is damaged: some of its samples could not be read";
    if (!db_ || mode_ != HistoryMode::Record) return;
    if (!io_.empty()) {
        note_ = ioNote("read", io_);
        return;
    }
    if (damaged_) {
        const std::string why = damaged_;
        if (!moveAside(why)) return;
    }
    if (pending_.empty() && reports_.empty() && skips_.empty()) return;
    if (historyFileSize(file_ + "-wal") > LOG_LIMIT) {
        note_ = "the store's log is held open by another program: this run's sample was "
                "skipped";
        return;
    }
    write();
}

std::string HistoryStore::note() const {
    if (stalled_)
        return "the store did not answer within " +
               std::to_string(STORE_ANSWER.count() / 1000.0).substr(0, 3) +
               " s: this run has no history, and the store is left as it is";
    std::lock_guard lock(mutex_);
    if (!foreignNote_.empty()) return note_.empty() ? foreignNote_ : foreignNote_ + "; " + note_;
    if (note_.empty() && !earlierNote_.empty()) return "after the last run, " + earlierNote_;
    return note_;
}

bool HistoryStore::opened() {
    if (stalled_) return false;
    std::call_once(opened_, [this] {
        // The thread lets go of the store before it says it is open: the store is then let
        // go by the run, never by the thread, unless the run gave up on it.
        std::thread([self = shared_from_this(), state = opening_]() mutable {
            {
                std::lock_guard lock(self->mutex_);
                self->open();
            }
            self.reset();
            std::lock_guard done(state->mutex);
            state->done = true;
            state->opened.notify_all();
        }).detach();
    });
    std::unique_lock wait(opening_->mutex);
    if (opening_->opened.wait_until(wait, answerBy_, [this] { return opening_->done; }))
        return !stalled_;
    stalled_ = true;
    return false;
}

} // namespace store

std::shared_ptr<RunHistory> openHistory(const std::string& file, UnixTime now, HistoryMode mode,
                                        const std::string& why) {
    return std::make_shared<store::HistoryStore>(file, now, mode, why);
}

std::shared_ptr<RunHistory> userHistory(UnixTime now, HistoryMode mode) {
    const HistoryFolder folder = historyFolder();
    if (folder.path.empty()) return openHistory({}, now, mode, folder.why);
    // The folder is made as the store is opened, within the run's time for it.
    return openHistory(historyFile(folder.path), now, mode);
}

std::vector<std::string> historyCsv(RunHistory& history, const DiskIdentity& disk) {
    auto* store = dynamic_cast<store::HistoryStore*>(&history);
    return store ? store->csv(disk) : std::vector<std::string>();
}

} // namespace kyr
