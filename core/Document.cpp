/*
 * Runs all the report's queries under one deadline and sorts their results into a single document.
 * The queries go into one flat list, volumes first, then disks, then the computer, and only a
 * result's position tells what it belongs to. Volumes and disks without a result, or with null,
 * are left out.
 */
#include "Document.h"

#include "Version.h"

namespace kyr {

Json assembleDocument(ReportQueries queries, std::chrono::steady_clock::time_point deadline) {
    // Counted before the move empties the vector. With 3 volumes and 2 disks, results 0 to 2 are
    // volumes, 3 and 4 disks, and 5 the computer.
    const size_t volumeCount = queries.volumes.size();
    std::vector<std::function<Json()>> tasks = std::move(queries.volumes);
    for (auto& disk : queries.disks)
        tasks.push_back(std::move(disk));
    tasks.push_back(std::move(queries.computer));
    const auto results = runWithDeadline(std::move(tasks), deadline);

    Json doc = Json::object();
    doc["program"] = "kyr";
    doc["version"] = TALVIX_VERSION_TEXT;
    doc["computer"] = results.back().value_or(Json::object());
    Json volumes = Json::array(), disks = Json::array(), health = Json::array(),
         nvme = Json::array(), allVolumes = Json::array(), allDisks = Json::array();
    for (size_t i = 0; i < volumeCount; ++i)
        if (results[i] && !results[i]->is_null()) {
            if (!results[i]->contains("kind")) volumes.push_back(*results[i]);
            allVolumes.push_back(*results[i]);
        }
    for (size_t i = volumeCount; i + 1 < results.size(); ++i) {
        if (!results[i] || results[i]->is_null()) continue;
        Json disk = *results[i];
        if (disk.contains("health")) {
            for (auto& a : disk["health"])
                health.push_back(a);
            disk.erase("health");
        }
        if (disk.contains("nvme")) {
            nvme.push_back(std::move(disk["nvme"]));
            disk.erase("nvme");
        }
        // Copied before the move on the next line, so this order must stay.
        if (!disk.contains("kind")) disks.push_back(disk);
        allDisks.push_back(std::move(disk));
    }
    doc["volumes"] = std::move(volumes);
    doc["disks"] = std::move(disks);
    doc["health"] = std::move(health);
    doc["nvme"] = std::move(nvme);
    // Everything, with what "volumes" and "disks" leave out: each of those names its kind.
    doc["allVolumes"] = std::move(allVolumes);
    doc["allDisks"] = std::move(allDisks);
    return doc;
}

// Invalid UTF-8 is replaced, where the default handler would throw and lose the whole document.
std::string documentText(const Json& document, int indent) {
    return document.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace kyr
