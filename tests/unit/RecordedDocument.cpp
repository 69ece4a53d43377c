/*
 * Builds the core's document from recorded disks and given volumes. recordedDocument fills a
 * ReportQueries with one closure for each volume and disk, has assembleDocument turn them into a
 * document and returns that as text. A disk's place in the fixtures list becomes the number passed
 * to diskReport.
 */
#include "RecordedDocument.h"

#include "RecordedDisk.h"
#include "decode/DeviceDisk.h"
#include "document/Document.h"
#include "document/Space.h"

#include <chrono>

namespace talvix::test {

std::string recordedDiskPath(const std::string& fixture) {
    return std::string(TALVIX_SOURCE_DIR) + "/tests/fixtures/disks/" + fixture + ".disk";
}

std::string recordedDocument(const std::string& os, const std::vector<RecordedVolume>& volumes,
                             const std::vector<std::string>& fixtures) {
    kyr::ReportQueries queries;
    queries.computer = [os] { return kyr::Json{{"os", os}}; };
    for (const RecordedVolume& v : volumes)
        queries.volumes.push_back({[v] {
                                       // The closure holds its own copy of the volume, so it does
                                       // not depend on the loop's reference.
                                       kyr::Json j{{"root", v.letter + ":\\"},
                                                   {"letter", v.letter},
                                                   {"type", "fixed"},
                                                   {"label", v.label},
                                                   {"filesystem", v.filesystem}};
                                       kyr::putSpace(j, v.total, v.free, v.available);
                                       return j;
                                   },
                                   v.letter, nullptr});
    for (std::size_t i = 0; i < fixtures.size(); ++i)
        queries.disks.push_back({[path = recordedDiskPath(fixtures[i]), i] {
                                     // The fixture is loaded when the query runs, not when it is
                                     // queued, so an unreadable one throws only then.
                                     RecordedDisk disk = RecordedDisk::load(path);
                                     return kyr::diskReport(disk, static_cast<int>(i));
                                 },
                                 fixtures[i], nullptr});
    return kyr::documentText(kyr::assembleDocument(
        std::move(queries), std::chrono::steady_clock::now() + std::chrono::minutes(5)));
}

} // namespace talvix::test
