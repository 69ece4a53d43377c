#include "document/Document.h"
#include "history/History.h"
#include "run/Deadline.h"
#include "verdict/Verdict.h"

#include "Version.h"

#include <string_view>
#include <vector>

namespace kyr {

namespace {

// A part that gave no answer: what is known of it, and the reason in the "incomplete" list. A
// disk known to be there is shown with that reason as its verdict's, so that it is not taken
// for a disk with nothing to say.
Json unanswered(const Query& query, const char* part, Missing why, Json& incomplete) {
    Json entry = Json::object();
    entry[members::part] = part;
    entry[members::name] = query.name;
    entry[members::reason] = missingText(why);
    incomplete.push_back(std::move(entry));
    Json shown = query.known;
    if (shown.is_object() && std::string_view(part) == "disk") {
        DiskFacts facts;
        facts.noHealthData = missingText(why);
        addVerdict(shown, facts);
    } else if (shown.is_object()) {
        // What a volume or the computer lacks says why, as a disk's verdict does.
        const std::string text = missingText(why);
        shown[members::reason] = text.rfind("not read", 0) == 0 ? text : "not read: " + text;
    }
    return shown;
}

// Why no disk of the list shows a history, naming each ("no disk has a history yet: disk 0
// has no serial number"); empty where one does. A store in trouble says its own cause.
std::string noDiskHistory(const Json& disks, const std::vector<bool>& answered,
                          const std::string& note) {
    std::string why;
    for (size_t i = 0; i < disks.size(); ++i) {
        const Json& disk = disks[i];
        if (disk.contains(members::changes)) return {};
        const std::string gap = answered[i] ? historyGap(disk) : "was not read in this run";
        const auto name = disk.find(members::name);
        const auto index = disk.find(members::index);
        const std::string who = name != disk.end() && name->is_string() ? name->get<std::string>()
                                : index != disk.end()                   ? "disk " + index->dump()
                                                                        : "a disk";
        why += (why.empty() ? "" : "; ") + who + " " + gap;
    }
    if (!note.empty()) return note;
    return why.empty() ? std::string() : "no disk has a history yet: " + why;
}

// A copy of the disk without its history's table and chart, and without copying them.
Json withoutTables(Json& disk) {
    const auto changes = disk.find(members::changes);
    if (changes == disk.end() || !changes->is_object()) return disk;
    Json tables[2];
    const char* const names[2] = {members::csv, members::svg};
    for (int i = 0; i < 2; ++i)
        if (const auto lines = changes->find(names[i]); lines != changes->end())
            tables[i] = std::move(*lines);
    Json copy = disk;
    for (int i = 0; i < 2; ++i)
        if (const auto lines = changes->find(names[i]); lines != changes->end()) {
            *lines = std::move(tables[i]);
            copy[members::changes].erase(names[i]);
        }
    return copy;
}

} // namespace

Json assembleDocument(ReportQueries queries, std::chrono::steady_clock::time_point deadline) {
    // The computer first: with fewer threads than queries, a hung volume must not keep it
    // waiting.
    std::vector<std::function<Json()>> tasks;
    tasks.reserve(2 + queries.volumes.size() + queries.disks.size());
    tasks.push_back(std::move(queries.computer));
    // The history's store made ready while the disks are read: it answers nothing itself.
    const size_t firstQuery = queries.history ? 2 : 1;
    if (queries.history)
        tasks.push_back([history = queries.history] {
            history->prepare();
            return Json();
        });
    for (auto& volume : queries.volumes)
        tasks.push_back(std::move(volume.ask));
    for (auto& disk : queries.disks) {
        if (queries.history)
            tasks.push_back([history = queries.history, ask = std::move(disk.ask)] {
                const HistoryScope scope(history.get());
                return ask();
            });
        else
            tasks.push_back(std::move(disk.ask));
    }
    auto answers = runWithDeadline(std::move(tasks), deadline);

    Json doc = Json::object();
    // Room for every member first: the object's vector holds its members with const keys, so it
    // copies, not moves, them each time it grows, and "disks" is large.
    doc.get_ref<Json::object_t&>().reserve(16);
    doc[members::program] = "kyr";
    doc[members::version] = TALVIX_VERSION_TEXT;
    Json incomplete = Json::array();
    if (answers[0].value) {
        doc[members::computer] = std::move(*answers[0].value);
    } else {
        doc[members::computer] = unanswered({{}, "computer", Json::object()}, "computer",
                                            answers[0].missing, incomplete);
    }
    const auto shown = [&](const Query& query, Answer& answer, const char* part) {
        return answer.value ? std::move(*answer.value)
                            : unanswered(query, part, answer.missing, incomplete);
    };
    Json volumes = Json::array(), disks = Json::array(), health = Json::array(),
         nvme = Json::array(), allVolumes = Json::array(), allDisks = Json::array();
    size_t next = firstQuery;
    for (const auto& query : queries.volumes) {
        Json volume = shown(query, answers[next++], "volume");
        if (volume.is_null()) continue;
        if (!volume.contains(members::kind)) volumes.push_back(volume);
        allVolumes.push_back(std::move(volume));
    }
    // Which disks answered: only those were judged with the history.
    std::vector<bool> diskAnswered, allDiskAnswered;
    for (const auto& query : queries.disks) {
        const bool answered = answers[next].value.has_value();
        Json disk = shown(query, answers[next++], "disk");
        if (disk.is_null()) continue;
        if (disk.contains(members::health)) {
            for (auto& a : disk[members::health])
                health.push_back(a);
            disk.erase(members::health);
        }
        if (disk.contains(members::nvme)) {
            nvme.push_back(std::move(disk[members::nvme]));
            disk.erase(members::nvme);
        }
        // The history's table and chart only once, where the History list reads them: a disk
        // of its own kind (a loop or RAM device) has no serial, and so no history.
        Json every = withoutTables(disk);
        if (!disk.contains(members::kind)) {
            disks.push_back(std::move(disk));
            diskAnswered.push_back(answered);
        }
        allDisks.push_back(std::move(every));
        allDiskAnswered.push_back(answered);
    }
    doc[members::volumes] = std::move(volumes);
    doc[members::disks] = std::move(disks);
    doc[members::health] = std::move(health);
    doc[members::nvme] = std::move(nvme);
    // Everything, with what "volumes" and "disks" leave out: each of those names its kind.
    doc[members::allVolumes] = std::move(allVolumes);
    doc[members::allDisks] = std::move(allDisks);
    if (queries.notes)
        for (auto& entry : queries.notes->entries())
            incomplete.push_back(std::move(entry));
    if (queries.history) {
        // The samples of the disks that answered; a disk still being read adds nothing now.
        queries.history->finish();
        Json history = Json::object();
        history[members::file] = queries.history->file();
        // For a list of the disks' histories that comes out empty, the cause; and each disk
        // without one says why, where the store worked.
        const std::string note = queries.history->note();
        if (const std::string none = noDiskHistory(doc[members::disks], diskAnswered, note);
            !none.empty())
            history[members::empty] = none;
        for (size_t i = 0; note.empty() && i < diskAnswered.size(); ++i)
            if (diskAnswered[i]) addHistoryGap(doc[members::disks][i]);
        for (size_t i = 0; note.empty() && i < allDiskAnswered.size(); ++i)
            if (allDiskAnswered[i]) addHistoryGap(doc[members::allDisks][i]);
        if (const std::string note = queries.history->note(); !note.empty()) {
            history[members::note] = note;
            Json entry = Json::object();
            entry[members::part] = "history";
            entry[members::name] = queries.history->file();
            entry[members::reason] = note;
            incomplete.push_back(std::move(entry));
        }
        doc[members::history] = std::move(history);
    }
    doc[members::incomplete] = std::move(incomplete);
    return doc;
}

} // namespace kyr
