// A fixed configuration and any core output: the tree builds, and every entry it lists
// resolves through getPath.
#include "RunnerDouble.h"
#include "tree/DataStorage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace talvix;
using namespace talvix::tree;

namespace {

// Volumes and Disks give a "primary" pair where Summary gives a fixed id. Only Volumes has
// calibrations: one divides by 1024 twice, so 3145728 becomes 3, the other keeps one decimal, so
// 2.34 goes through 23.4 and 23 to 2.3.
const char* CONFIG = R"({"lists": [
  {"id": "Volumes", "cmd": ["v"], "timelimit": 1000, "contents": [
    {"path": ["volumes"], "primary": ["letter", "label"], "display": "free",
     "exec": ["x"], "exec-params": ["a"],
     "calibration": [{"pattern": "^free", "expression": "$VALUE/1024/1024"},
                     {"pattern": "", "expression": "ROUND($VALUE*10)/10"}],
     "values": [{"id": "letter"}, {"id": "label"}, {"id": "free"}, {"id": "id"},
                {"id": "value", "path": ["raw", "v"]}]}]},
  {"id": "Summary", "cmd": ["v"], "contents": [
    {"id": "Computer", "path": ["computer"], "display": "name",
     "values": [{"id": "name"}, {"id": "os", "path": ["version"]}]}]},
  {"id": "Disks", "cmd": ["d"], "contents": [
    {"path": ["disks"], "primary": ["index", "model"], "display": "size",
     "values": [{"id": "index"}, {"id": "model"}, {"id": "size"}]}]}]})";

// Writes the file on the first call only. The process id in the name keeps fuzzers running side by
// side apart, and the temporary stream is closed, hence flushed, before the path is returned.
const std::string& configPath() {
    static const std::string path = [] {
        std::string p = "/tmp/talvix-fuzz-tree-" + std::to_string(::getpid()) + ".json";
        std::ofstream(p, std::ios::binary) << CONFIG;
        return p;
    }();
    return path;
}

// Collects the names before resolving any, because getPath and the recursive gotoPath work on the
// same object whose position findFirst and findNext step through.
void walk(tdtDriveInfoList& t, const std::string& folder, int depth) {
    if (!t.gotoPath(folder)) return;
    std::vector<std::string> names;
    TPathLevel level;
    bool command;
    for (bool more = t.findFirst(level, command); more; more = t.findNext(level, command)) {
        names.push_back(t.getCurrentPositionString());
        (void)t.getCurrentPositionValue();
    }
    for (const std::string& name : names) {
        const std::string path = folder + "\\" + name;
        StringList sl, params;
        bool canUpdate = false, tryExec = false, isCmd = false;
        std::string value;
        t.getPath(path, sl, canUpdate, tryExec, params, value, isCmd);
        // The root is depth 0, so folders are entered down to depth 2 and the recursion ends
        // whatever the input.
        if (depth < 2 && !isCmd) walk(t, path, depth + 1);
    }
}

} // namespace

// The explicit size keeps zero bytes of the input in the answer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::runnerDouble().reset();
    test::runnerDouble().always(std::string(reinterpret_cast<const char*>(data), size));
    auto t = tdtDriveInfoList::dtGetDriveInfoList("core", configPath());
    walk(*t, "", 0);
    return 0;
}
