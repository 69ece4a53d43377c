#include "document/RunQueries.h"
#include "windows/Readers.h"

namespace kyr {

namespace {

constexpr int MAX_DISKS = 32;

} // namespace

ReportQueries reportQueries() {
    ReportQueries queries;
    queries.computer = [] { return computerInfo(); };
    for (const auto& root : volumeRoots()) {
        Json known = Json::object();
        known[members::root] = utf8(root);
        known[members::letter] = utf8(root.substr(0, 1));
        queries.volumes.push_back({[root] { return volumeInfo(root); }, utf8(root), known});
    }
    // Whether an index that does not answer has a disk is not known: it is left out.
    for (int i = 0; i < MAX_DISKS; ++i)
        queries.disks.push_back({[i] { return diskInfo(i); }, std::to_string(i), nullptr});
    return queries;
}

} // namespace kyr
