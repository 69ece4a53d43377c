/*
 * Builds the JSON printout of the recorded history for the disks a report document lists. Each
 * disk's identity leads to its CSV lines from the store, and a disk without an identity or without
 * a sample is left out. The store's file follows the list, with its note where there is one.
 */
#include "history/HistoryStore.h"

namespace kyr {

Json historyDocument(const Json& document, RunHistory& history) {
    Json list = Json::array();
    const auto disks = document.find(members::allDisks);
    if (disks != document.end() && disks->is_array())
        for (const Json& disk : *disks) {
            const auto identity = diskIdentity(disk);
            if (!identity) continue;
            std::vector<std::string> csv = historyCsv(history, *identity);
            // The header alone makes one line, so a disk needs two to have a sample.
            if (csv.size() < 2) continue;
            Json entry = Json::object();
            // Named as the report names it; the rest are this printout's own members.
            if (disk.contains(members::name))
                entry[members::name] = disk[members::name];
            else if (disk.contains(members::index))
                entry[members::index] = disk[members::index];
            entry["model"] = identity->model;
            entry["serial"] = identity->serial;
            entry["first"] = csv[1].substr(0, csv[1].find(','));
            entry["samples"] = csv.size() - 1;
            // Moved last, since the members above still read it.
            entry["csv"] = std::move(csv);
            list.push_back(std::move(entry));
        }
    Json doc = Json::object();
    doc["history"] = std::move(list);
    Json store = Json::object();
    store["file"] = history.file();
    if (const std::string note = history.note(); !note.empty()) store["note"] = note;
    doc["store"] = std::move(store);
    return doc;
}

} // namespace kyr
