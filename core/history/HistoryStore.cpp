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
// How long a run waits for the store: within the run's own time, for its document to come on
// time where the store is on a mount that does not answer.
constexpr std::chrono::milliseconds STORE_ANSWER{1500};
// What a step the run asks once its disks are read has at least: the run's time is a little
// longer than the store's, and its document waits for the hour's write.
constexpr std::chrono::milliseconds LEAST_ANSWER{300};
// How long the core waits for the store to be let go once its document is out (the thinning,
// the check, the syncs): within the core's own time, which ends it at 5 s.
constexpr std::chrono::milliseconds LET_GO{2000};

} // namespace

HistoryStore::HistoryStore(std::string file, UnixTime now, HistoryMode mode, std::string why)
    : file_(std::move(file)), now_(now), mode_(mode), absent_(file_.empty() || !why.empty()),
      answerBy_(Clock::now() + STORE_ANSWER) {
    if (absent_) note_ = "no history: " + why;
}

HistoryStore::~HistoryStore() {
    try {
        if (!stalled_) {
            if (wrote_ && db_) keepBounds();
            if (db_ && mode_ == HistoryMode::Record) checkDaily();
            if (wrote_ && db_) settle();
        }
    } catch (...) {
    }
    close();
}

void HistoryStore::serve(const std::shared_ptr<Steps>& steps) {
    std::unique_lock lock(steps->mutex);
    while (!steps->ended) {
        steps->changed.wait(lock, [&] { return !steps->queued.empty(); });
        std::function<void()> step = std::move(steps->queued.front());
        steps->queued.pop_front();
        lock.unlock();
        try {
            step();
        } catch (...) {
        }
        step = nullptr;
        lock.lock();
        ++steps->done;
        steps->changed.notify_all();
    }
}

std::uint64_t HistoryStore::ask(std::function<void()> step) {
    const auto guarded = [this](const std::function<void()>& work) {
        if (stalled_) return;
        std::lock_guard lock(mutex_);
        work();
    };
    Steps& s = *steps_;
    if (absent_) {
        guarded(step);
        std::lock_guard lock(s.mutex);
        return s.done = ++s.asked;
    }
    std::lock_guard lock(s.mutex);
    if (!s.started) {
        s.started = true;
        s.queued.push_back([this, guarded] { guarded([this] { open(); }); });
        ++s.asked;
        try {
            std::thread(serve, steps_).detach();
        } catch (...) {
            // No thread to be had: no store either.
            stalled_ = true;
        }
    }
    s.queued.push_back([guarded, step = std::move(step)] { guarded(step); });
    s.changed.notify_all();
    return ++s.asked;
}

bool HistoryStore::awaited(std::uint64_t step, Clock::time_point by) {
    if (stalled_) return false;
    std::unique_lock lock(steps_->mutex);
    if (steps_->changed.wait_until(lock, by, [&] { return steps_->done >= step; }))
        return !stalled_;
    stalled_ = true;
    return false;
}

HistoryStore::Clock::time_point HistoryStore::afterDisks() const {
    return std::max(answerBy_, Clock::now() + LEAST_ANSWER);
}

void HistoryStore::letGo(HistoryStore* store) {
    const std::shared_ptr<Steps> steps = store->steps_;
    std::unique_lock lock(steps->mutex);
    if (!steps->started) {
        lock.unlock();
        delete store;
        return;
    }
    const bool waits = !store->stalled_;
    steps->queued.push_back([store, steps] {
        delete store;
        std::lock_guard ended(steps->mutex);
        steps->ended = true;
    });
    const std::uint64_t last = ++steps->asked;
    steps->changed.notify_all();
    if (waits)
        steps->changed.wait_until(lock, Clock::now() + LET_GO, [&] { return steps->done >= last; });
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
    done([this] { finishNow(); }, afterDisks());
}

void HistoryStore::finishNow() {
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

} // namespace store

std::shared_ptr<RunHistory> openHistory(const std::string& file, UnixTime now, HistoryMode mode,
                                        const std::string& why) {
    return std::shared_ptr<store::HistoryStore>(new store::HistoryStore(file, now, mode, why),
                                                &store::HistoryStore::letGo);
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
