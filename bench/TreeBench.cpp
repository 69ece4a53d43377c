// The tree on a generated core output: one section of 20,000 array items with four
// attributes each, one of them calibrated. Reports building against parsing alone, and
// listing plus resolving every item against building, and the tree's heap.
#include "RunnerDouble.h"
#include "support/JsonDocument.h"
#include "tree/DataStorage.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

using namespace talvix;
using namespace talvix::tree;

namespace {

constexpr int ITEMS = 20000;

// The third value entry reads the member "value" inside "raw", which is also what "display" names.
// The generated raw values run from 1000000 to 1139993, so the digits-only pattern matches each of
// them.
const char* CONFIG = R"({"lists": [{"id": "Disks", "cmd": ["d"], "timelimit": 1000,
  "contents": [{"path": ["disks"], "primary": ["id", "name"], "display": "value",
    "calibration": [{"pattern": "^[0-9]+$", "expression": "$VALUE/1024"}],
    "values": [{"id": "id"}, {"id": "name"}, {"id": "value", "path": ["raw"]}, {"id": "bus"}]}]}]})";

// Built on the first call and kept, so parsing and building work on the same text.
const std::string& document() {
    static const std::string doc = [] {
        std::string d = "{\"disks\": [";
        for (int i = 0; i < ITEMS; ++i) {
            if (i) d += ",";
            // Names repeat every 97 items, so the id is what tells items apart: items 1 and 98 are
            // both "Disk 1", with raw values 1000007 and 1000686.
            d += "{\"id\": " + std::to_string(i) + ", \"name\": \"Disk " + std::to_string(i % 97) +
                 "\", \"raw\": {\"value\": " + std::to_string(1000000 + i * 7) +
                 "}, \"bus\": \"NVMe\"}";
        }
        return d + "]}";
    }();
    return doc;
}

const std::string& configPath() {
    static const std::string path = [] {
        const std::string p = "/tmp/talvix-tree-bench.json";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is handed out.
        std::ofstream(p, std::ios::binary) << CONFIG;
        return p;
    }();
    return path;
}

// The double is set up anew for each tree, so a build does not depend on what an earlier one left
// there.
std::unique_ptr<tdtDriveInfoList> buildTree() {
    test::runnerDouble().reset();
    test::runnerDouble().always(document());
    return tdtDriveInfoList::dtGetDriveInfoList("core", configPath());
}

void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(support::JsonDocument::parse(document()));
}

void BM_BuildTree(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(buildTree());
}

void BM_ListAndResolve(benchmark::State& state) {
    // Built outside the timed loop, so an iteration measures one walk over the folder and nothing
    // of the build.
    auto tree = buildTree();
    size_t seen = 0;
    for (auto _ : state) {
        tree->gotoPath("\\Local\\Disks");
        TPathLevel level;
        bool command;
        StringList sl, params;
        for (bool more = tree->findFirst(level, command); more;
             more = tree->findNext(level, command)) {
            // Each item is resolved from its full path, not from the position the walk has
            // reached.
            const std::string path = "\\Local\\Disks\\" + tree->getCurrentPositionString();
            bool canUpdate = false, tryExec = false, isCmd = false;
            std::string value;
            tree->getPath(path, sl, canUpdate, tryExec, params, value, isCmd);
            ++seen;
        }
    }
    benchmark::DoNotOptimize(seen);
}

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAndResolve)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time under its name for the ratios in main, while the usual console table
// is still printed.
class Collect : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The keys must equal the reported names. A lookup that finds nothing yields 0, and options
    // such as arguments or a minimum time would lengthen the name.
    const double parse = reporter.ms["BM_ParseOnly"], build = reporter.ms["BM_BuildTree"],
                 list = reporter.ms["BM_ListAndResolve"];
    const size_t before = mallinfo2().uordblks;
    // The tree must still be alive at the second reading, as its heap is the difference between
    // the two.
    auto tree = buildTree();
    const size_t after = mallinfo2().uordblks;
    std::printf("tree of %d items: build/parse %.2f (goal <= 3), list+resolve/build %.2f "
                "(goal < 1), tree heap %.1f MiB, document %.1f MiB\n",
                ITEMS, build / parse, list / build, (after - before) / 1048576.0,
                document().size() / 1048576.0);
    benchmark::Shutdown();
    return 0;
}
