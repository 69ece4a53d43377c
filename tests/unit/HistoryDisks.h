// Recorded disks whose figures change from run to run (tests/fixtures/disks/history-*.disk.in,
// each @NAME@ filled in), as the disk history's tests run the core over them.
#pragma once

#include "RecordedDisk.h"
#include "decode/DeviceDisk.h"
#include "document/RunQueries.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace talvix::test {

using Figures = std::map<std::string, std::string>;

// A recorded disk of the template `kind` ("ata", "nvme") with these figures.
struct Disk {
    std::string kind;
    Figures figures;
};

inline Disk ata(Figures f = {}) {
    return {"ata", std::move(f)};
}

inline Disk nvme(Figures f = {}) {
    return {"nvme", std::move(f)};
}

// The queries of a run over the recorded disks, whose filled-in fixtures are written to
// `folder`.
inline kyr::ReportQueries historyQueries(const std::string& folder,
                                         const std::vector<Disk>& disks) {
    kyr::ReportQueries queries;
    queries.computer = [] { return kyr::Json::object(); };
    for (size_t i = 0; i < disks.size(); ++i) {
        std::ifstream in(std::string(TALVIX_SOURCE_DIR) + "/tests/fixtures/disks/history-" +
                         disks[i].kind + ".disk.in");
        std::stringstream s;
        s << in.rdbuf();
        std::string fixture = s.str();
        Figures figures = {{"SERIAL", "SER-1"},    {"REALLOCATED", "0"}, {"PENDING", "0"},
                           {"TEMPERATURE", "36"},  {"LBAS", "1000"},     {"USED", "3"},
                           {"WRITTEN", "1000000"}, {"UNSAFE", "10"},     {"KELVIN", "311"},
                           {"HOURS", "10457"}};
        for (const auto& [k, v] : disks[i].figures)
            figures[k] = v;
        for (const auto& [k, v] : figures)
            for (size_t at; (at = fixture.find("@" + k + "@")) != std::string::npos;)
                fixture.replace(at, k.size() + 2, v);
        const std::string path = folder + "/disk" + std::to_string(i) + ".disk";
        std::ofstream(path, std::ios::binary) << fixture;
        const auto disk = std::make_shared<RecordedDisk>(RecordedDisk::load(path));
        const int index = static_cast<int>(i);
        queries.disks.push_back(
            {[disk, index] { return kyr::diskReport(*disk, index); }, std::to_string(i), nullptr});
    }
    return queries;
}

} // namespace talvix::test
