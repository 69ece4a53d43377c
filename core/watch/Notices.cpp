/*
 * Compares a disk's fresh verdict, counts and remaining life with what was stored of it before,
 * and builds one notice out of whatever changed. Each change goes through a per-key daily limit;
 * the first that passes becomes the title and the others go into the body. The stored values are
 * overwritten only after all comparisons, so the next call measures from this one.
 */
#include "watch/Notices.h"
#include "run/JsonMembers.h"

#include <vector>

namespace kyr {

namespace {

constexpr UnixTime DAY = 86400;

// Other text ranks as good, including the empty verdict of a disk not seen before.
int rank(const std::string& verdict) {
    return verdict == "bad" ? 2 : verdict == "caution" ? 1 : 0;
}

std::optional<double> lifeLeftDays(const Json& disk) {
    const auto changes = disk.find(members::changes);
    if (changes == disk.end() || !changes->is_object()) return std::nullopt;
    const auto days = changes->find(members::lifeLeftDays);
    if (days == changes->end() || !days->is_number()) return std::nullopt;
    return days->get<double>();
}

} // namespace

// The index stands in for a missing name, and a model alone gets no leading space. A disk can be
// picked for acceptance by this exact string, so changing its form changes what a user has to
// type.
std::string diskTreeName(const Json& disk) {
    std::string name = textOrInteger(disk, members::name);
    if (name.empty()) name = textOrInteger(disk, members::index);
    const std::string model = textOrInteger(disk, members::model);
    if (!model.empty()) name += (name.empty() ? "" : " ") + model;
    return name;
}

std::optional<Notice> noticeFor(const Json& disk, const DiskCounts& counts, WatchDisk& seen,
                                UnixTime now) {
    const std::string verdict = textOrInteger(disk, members::verdict);
    // Returning before `seen` is touched matters: a bad disk that is unknown for one run is still
    // compared with "bad" afterwards, and is not announced as better.
    if (verdict != "good" && verdict != "caution" && verdict != "bad") return std::nullopt;
    seen.name = diskTreeName(disk);
    const std::string summary = textOrInteger(disk, members::summary);
    std::vector<std::string> changed;
    // Each kind of notice once a day at most: a figure around its limit raises one, not many.
    const auto raise = [&](const std::string& key, std::string what) {
        const auto last = seen.noticed.find(key);
        // A stored time later than `now`, as after the clock was set back, does not hold the
        // notice back.
        if (last != seen.noticed.end() && now - last->second < DAY && now >= last->second) return;
        seen.noticed[key] = now;
        changed.push_back(std::move(what));
    };

    // A disk seen for the first time is taken to have been good: a caution already there is
    // worth its one notice.
    const int before = rank(seen.verdict), after = rank(verdict);
    // The key carries the new verdict, so going from caution to bad on the same day still raises.
    // A disk that stays bad shares "worse:bad" and is thus repeated once a day has passed. For
    // that, "Bad: 8 sectors" has its colon at 3 and is cut from 5, giving "Still bad: 8 sectors".
    if (after > before)
        raise("worse:" + verdict, summary);
    else if (after == 2)
        raise("worse:bad", "Still bad: " + summary.substr(summary.find(':') + 2));
    else if (after < before)
        raise("better", "Better: " + summary);

    for (const auto& [key, count] : counts) {
        const auto was = seen.counts.find(key);
        const std::uint64_t from = was == seen.counts.end() ? 0 : was->second;
        const auto accepted = seen.accepted.find(key);
        // Up to the accepted value a count is silent. With 8 accepted and 8 stored, a count of 10
        // raises a notice with a difference of 2 and "(10 now)".
        if (accepted != seen.accepted.end() && count <= accepted->second) continue;
        if (count > from)
            raise("count:" + key, "+" + acceptedCountWords(key, count - from) + " (" +
                                      std::to_string(count) + " now)");
    }

    const auto life = lifeLeftDays(disk);
    const bool lifeShort = life && *life < LIFE_NOTICE_DAYS;
    // Raised on the crossing below the limit, not on each run under it. A run with no figure for
    // life left clears the flag, so a later short figure counts as a new crossing.
    if (lifeShort && !seen.lifeShort) {
        const auto changes = disk.find(members::changes);
        raise("life", "life left " + textOrInteger(*changes, members::lifeLeft));
    }

    seen.verdict = verdict;
    // Stored even where raise() held the notice back, so the next difference is counted from this
    // run and not from the last notice.
    seen.counts = counts;
    seen.lifeShort = lifeShort;
    if (changed.empty()) return std::nullopt;

    Notice n;
    n.title = seen.name + ": " + changed.front();
    for (size_t i = 1; i < changed.size(); ++i)
        n.body += changed[i] + "\n";
    // The body may already hold further changes, each ended by a newline, so this text starts on
    // its own line.
    if (after > 0) {
        // The leading reason in the words of the properties, with what to do.
        if (const auto explained = disk.find(members::explained);
            explained != disk.end() && explained->is_object())
            n.body += textOrInteger(*explained, "1");
    } else {
        n.body += "Health good now.";
    }
    n.urgent = after == 2;
    return n;
}

} // namespace kyr
