// What a tree construction costs as the work grows: many data lists sharing one run against one
// list, and the peak memory of a construction against the size of the core's document. Each
// memory figure is taken in a child process of its own, before any timing, so that no earlier
// build's heap hides the peak. Prints figures and their goals, asserts nothing.
#include "RunnerDouble.h"
#include "tree/DataStorage.h"

#include "BenchDocument.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace talvix;
using namespace talvix::tree;

namespace {

using talvix::bench::benchDocument;

// lists data lists, all with the same command (one run): the first fills a section from every
// item, each other one reads one small object of the same document.
std::string config(int lists) {
    std::string c = R"({"lists": [{"id": "Disks", "cmd": ["d"], "timelimit": 1000,
  "contents": [{"path": ["disks"], "primary": ["id", "name"], "display": "value",
    "calibration": [{"pattern": "^[0-9]+$", "expression": "$VALUE/1024"}],
    "values": [{"id": "id"}, {"id": "name"}, {"id": "value", "path": ["raw"]}, {"id": "bus"}]}]})";
    for (int i = 1; i < lists; ++i)
        c += R"(, {"id": "Summary)" + std::to_string(i) + R"(", "cmd": ["d"], "timelimit": 1000,
  "contents": [{"id": "summary", "display": "count", "values": [{"id": "count"}, {"id": "bus"}]}]})";
    return c + "]}";
}

std::string writeConfig(int lists) {
    const std::string path = "/tmp/talvix-construction-bench-" + std::to_string(getpid()) + "-" +
                             std::to_string(lists) + ".json";
    std::ofstream(path, std::ios::binary) << config(lists);
    return path;
}

// Every run answers with doc; the double's own copy of it stands for the core's.
void answerWith(const std::string& doc) {
    test::runnerDouble().reset();
    test::runnerDouble().always(doc);
}

std::unique_ptr<tdtDriveInfoList> build(const std::string& configPath) {
    return tdtDriveInfoList::dtGetDriveInfoList("core", configPath);
}

double medianMs(const std::string& doc, const std::string& configPath, int runs) {
    answerWith(doc);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto tree = build(configPath);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// The construction's peak memory above what the process held before it, in a child process.
double peakMiB(const std::string& doc, const std::string& configPath) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    answerWith(doc);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // Heap that earlier builds freed goes back to the system, and the high-water mark
        // restarts at the present use.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        auto tree = build(configPath);
        const double mib = static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
        (void)!write(pipeFds[1], &mib, sizeof mib);
        _exit(0);
    }
    close(pipeFds[1]);
    double mib = -1;
    (void)!read(pipeFds[0], &mib, sizeof mib);
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return mib;
}

} // namespace

int main() {
    const std::string one = writeConfig(1), hundred = writeConfig(100);
    for (const int items : {10000, 100000}) {
        const std::string doc = benchDocument(items);
        const double docMiB = static_cast<double>(doc.size()) / 1048576.0;
        const double peak = peakMiB(doc, one);
        std::printf("construction, %dk items: document %.1f MiB, peak memory %.1f MiB: %.1fx the "
                    "document (goal <= 10x)\n",
                    items / 1000, docMiB, peak, peak / docMiB);
    }
    {
        const std::string doc = benchDocument(10000);
        const double single = medianMs(doc, one, 15), many = medianMs(doc, hundred, 7);
        std::printf("construction, 10k items: 1 data list %.1f ms, 100 data lists sharing one run "
                    "%.1f ms: %.1fx (goal <= 3x)\n",
                    single, many, many / single);
    }
    std::remove(one.c_str());
    std::remove(hundred.c_str());
    return 0;
}
