/*
 * Builds a document with the user's accepted counts applied, then carries its verdicts into the
 * watch's stored state. WatchHistory stands between the queries and the real history: it passes
 * most calls on, answers accepted() itself and records the counts behind each verdict. Both
 * watchRun and acceptCounts read those counts back by the disk's identity key once the document is
 * assembled, change the state in memory and write it at the end. addNotices goes the other way,
 * copying stored notices into a document.
 */
#include "watch/Watch.h"
#include "document/Document.h"
#include "run/JsonMembers.h"

#include <functional>

namespace kyr {

namespace {

// The document of the queries under the store, with what the watch remembers; `judged` is left
// holding the run's history, with the counts its verdicts read.
Json document(ReportQueries queries, std::shared_ptr<RunHistory> store, const WatchState& state,
              WatchDeadline by, std::shared_ptr<WatchHistory>& judged) {
    // The wrapper copies the accepted counts out of `state` here, so a later change to the state
    // takes effect only through another call. The caller keeps its own pointer because the
    // queries, which hold the other one, are moved away.
    judged = std::make_shared<WatchHistory>(std::move(store), state);
    queries.history = judged;
    return assembleDocument(std::move(queries), by);
}

// A number is compared by its printed form, so an index of 0 matches "0" whether the document
// holds it as a number or as a string.
bool named(const Json& disk, const std::string& name) {
    if (diskTreeName(disk) == name) return true;
    for (const char* key : {members::name, members::index})
        if (const auto found = disk.find(key); found != disk.end())
            if ((found->is_string() && found->get<std::string>() == name) ||
                (found->is_number_integer() && found->dump() == name))
                return true;
    return false;
}

// The pointer leads into `doc` and is good only while that document lives unchanged. Where several
// disks match, the first one is taken.
const Json* findDisk(const Json& doc, const std::string& name) {
    if (const auto disks = doc.find(members::disks); disks != doc.end() && disks->is_array())
        for (const Json& disk : *disks)
            if (named(disk, name)) return &disk;
    return nullptr;
}

} // namespace

WatchHistory::WatchHistory(std::shared_ptr<RunHistory> store, const WatchState& state)
    : store_(std::move(store)) {
    // Filled here and not changed afterwards, which is why accepted() reads the map without taking
    // the mutex.
    for (const auto& [key, disk] : state.disks)
        if (!disk.accepted.empty()) accepted_[key] = acceptedCounts(disk);
}

std::optional<DiskPast> WatchHistory::past(const DiskIdentity& disk, UnixTime now) {
    return store_->past(disk, now);
}

void WatchHistory::add(const DiskIdentity& disk, const DiskSample& sample) {
    store_->add(disk, sample);
}

std::vector<DiskSample> WatchHistory::days(const DiskIdentity& disk, UnixTime before) {
    return store_->days(disk, before);
}

void WatchHistory::keep(const DiskIdentity& disk, const DiskPast& summary) {
    store_->keep(disk, summary);
}

void WatchHistory::skip(const DiskIdentity& disk, UnixTime now) {
    store_->skip(disk, now);
}

SkippedHours WatchHistory::skipped(const DiskIdentity& disk, UnixTime now) {
    return store_->skipped(disk, now);
}

std::vector<AcceptedCount> WatchHistory::accepted(const DiskIdentity& disk) {
    const auto found = accepted_.find(disk.key);
    return found == accepted_.end() ? std::vector<AcceptedCount>() : found->second;
}

// The counts are gathered before the lock is taken, so disks judged at the same time wait only for
// the store into the map. A second call for the same key replaces the first one's counts.
void WatchHistory::judged(const DiskIdentity& disk, const DiskFacts& facts) {
    DiskCounts counts;
    for (const auto& [key, count] : acceptableCounts(facts))
        counts[key] = count;
    const std::lock_guard<std::mutex> lock(mutex_);
    counts_[disk.key] = std::move(counts);
}

UnixTime WatchHistory::now() const {
    return store_->now();
}

void WatchHistory::prepare() {
    store_->prepare();
}

void WatchHistory::finish() {
    store_->finish();
}

std::string WatchHistory::file() const {
    return store_->file();
}

std::string WatchHistory::note() const {
    return store_->note();
}

// Returns a copy, so the caller holds nothing that a later judged() could change. A disk that was
// not judged in this run gives an empty set.
DiskCounts WatchHistory::counts(const std::string& key) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counts_.find(key);
    return found == counts_.end() ? DiskCounts() : found->second;
}

void addNotices(Json& doc, const WatchState& state) {
    const auto disks = doc.find(members::disks);
    if (disks == doc.end() || !disks->is_array()) return;
    for (Json& disk : *disks) {
        const auto identity = diskIdentity(disk);
        if (!identity) continue;
        const auto seen = state.disks.find(identity->key);
        // A disk may be known to the watch without ever having had a notice; it is left without
        // the member.
        if (seen == state.disks.end() || !seen->second.last) continue;
        const WatchNotice& last = *seen->second.last;
        Json notice = Json::object();
        notice[members::time] = isoTime(last.time);
        // Newlines become spaces so that the text fits on one line: title "T" with body "a\nb"
        // gives "T. a b".
        std::string body = last.body;
        for (char& c : body)
            if (c == '\n') c = ' ';
        notice[members::text] = last.title + (body.empty() ? "" : ". " + body);
        notice[members::shown] = last.shown;
        disk[members::notice] = std::move(notice);
    }
}

WatchOutcome watchRun(ReportQueries queries, std::shared_ptr<RunHistory> history,
                      const std::string& stateFile, Notifier* notifier, WatchDeadline collectBy,
                      WatchDeadline notifyBy) {
    WatchState state = readWatchState(stateFile);
    // Read before `history` is moved into document() below; the pointer is empty after that. This
    // one time stamps all notices of the run and the run itself.
    const UnixTime now = history->now();
    std::shared_ptr<WatchHistory> judged;
    const Json doc = document(std::move(queries), std::move(history), state, collectBy, judged);
    WatchOutcome out;
    const auto disks = doc.find(members::disks);
    if (disks != doc.end() && disks->is_array())
        for (const Json& disk : *disks) {
            const auto identity = diskIdentity(disk);
            if (!identity) continue;
            // Creates an empty record for a disk met for the first time; its empty verdict then
            // ranks as good in noticeFor, which fills the record in even when it returns no
            // notice.
            WatchDisk& seen = state.disks[identity->key];
            const auto notice = noticeFor(disk, judged->counts(identity->key), seen, now);
            if (!notice) continue;
            // A notice that could not be shown is still stored, with `shown` false, so addNotices
            // can present it later. noticeFor has already updated the record by now, so the same
            // change is not raised again in the next run just because showing failed.
            const bool shown = notifier && notifier->show(*notice, notifyBy);
            seen.last = WatchNotice{now, notice->title, notice->body, shown};
            out.text += notice->title + (shown ? "\n" : " (kept: no notification service)\n");
        }
    state.lastRun = now;
    const auto store = doc.find(members::history);
    if (const std::string note = store != doc.end() ? text(*store, members::note) : "";
        !note.empty())
        out.text += "history: " + note + "\n";
    // The notices have been shown by this point, so a failed write does not take them back. The
    // run reports it through the exit code, and the next run starts from the older record.
    if (!writeWatchState(stateFile, state)) {
        out.text += "the watch's record could not be written: " + stateFile + "\n";
        out.code = 1;
    }
    return out;
}

WatchOutcome acceptCounts(const std::function<ReportQueries()>& queries,
                          const std::function<std::shared_ptr<RunHistory>()>& history,
                          const std::string& stateFile, const std::string& name, bool undo,
                          const std::function<WatchDeadline()>& deadline) {
    // Judges the disks twice, once to find the counts and once with the new acceptance in force.
    // Queries, history and deadline come as functions because document() uses up what it is given,
    // and the second pass needs its own time limit. The early returns leave the state file
    // untouched, since it is written only at the end.
    WatchState state = readWatchState(stateFile);
    std::shared_ptr<WatchHistory> judged;
    const Json before = document(queries(), history(), state, deadline(), judged);
    // Points into `before`, which therefore has to outlive each use of `disk` below.
    const Json* disk = findDisk(before, name);
    if (!disk) return {1, "no disk named \"" + name + "\" (name it as the tree does)\n"};
    const auto identity = diskIdentity(*disk);
    // Records are stored under the identity's key, so without one there is no place to keep the
    // acceptance.
    if (!identity) return {1, name + " has no serial number: nothing of it can be kept\n"};
    WatchDisk& seen = state.disks[identity->key];
    seen.name = diskTreeName(*disk);
    std::string said;
    if (undo) {
        if (seen.accepted.empty()) return {1, seen.name + ": nothing was accepted\n"};
        seen.accepted.clear();
        seen.acceptedTime = 0;
        said = seen.name + ": accepted counts dropped";
    } else {
        const DiskCounts counts = judged->counts(identity->key);
        // Besides giving the user an answer, this keeps the list below from being empty, so
        // pop_back() removes a comma and not the last letter of "accepted".
        if (counts.empty())
            return {1,
                    seen.name + ": no count to accept (" + text(*disk, members::summary) + ")\n"};
        // Replaces the whole earlier acceptance and does not merge with it: a count accepted
        // before but absent from this run is dropped.
        seen.accepted = counts;
        seen.acceptedTime = judged->now();
        said = seen.name + ": accepted";
        for (const auto& [key, count] : counts)
            said += " " + acceptedCountWords(key, count) + ",";
        said.pop_back();
    }
    // Lets go of the first pass's history before history() makes the second; otherwise this
    // pointer would still hold it at that moment.
    judged.reset();
    // Judged again with what is accepted now; the watch takes that verdict for the one it saw,
    // so that the user's own word raises no notice.
    const Json after = document(queries(), history(), state, deadline(), judged);
    // If the disk is gone from the second document, its stored verdict and counts stay as they
    // were, but the acceptance is still written.
    if (const Json* again = findDisk(after, name)) {
        seen.verdict = text(*again, members::verdict);
        // With the counts stored as well, the next watch run sees no growth unless a figure rises
        // further. A disk that is still bad goes on getting its daily reminder.
        seen.counts = judged->counts(identity->key);
        said += "; now: " + text(*again, members::summary);
        if (text(*again, members::verdict) == "bad")
            said += " (a bad verdict is never accepted away)";
    }
    // On failure the outcome carries only the error, not the words gathered in `said`, as nothing
    // was kept.
    if (!writeWatchState(stateFile, state))
        return {1, "the watch's record could not be written: " + stateFile + "\n"};
    return {0, said + "\n"};
}

} // namespace kyr
