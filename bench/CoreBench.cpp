// What the Linux core's run costs as the disks grow: the whole document over a made-up /sys
// of 10, 100 and 1000 SATA disks, each with its temperature sensor. Prints figures and the
// goal, asserts nothing.
#include "Document.h"
#include "FakeSysTree.h"
#include "Queries_linux.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double processorMs() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    const std::string folder = kyr::test::scratchFolder("kyr-core-bench");
    if (folder.empty()) return 1;
    for (const int disks : {10, 100, 1000}) {
        const std::string root = folder + "/" + std::to_string(disks);
        kyr::test::writeFakeSys(root, disks);
        std::vector<double> wall;
        double processor = 0;
        size_t shown = 0, withSensor = 0;
        for (int run = 0; run < 5; ++run) {
            const double cpuBefore = processorMs();
            const auto start = Clock::now();
            // The core's own budget.
            const kyr::Json doc = kyr::assembleDocument(
                kyr::linuxQueries(root, [](const std::string&) { return kyr::Probe{}; }),
                start + std::chrono::milliseconds(1700));
            wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            processor += processorMs() - cpuBefore;
            shown = 0;
            for (const auto& disk : doc["disks"])
                if (disk.contains("temperature")) ++shown;
            withSensor = doc["health"].size();
        }
        std::sort(wall.begin(), wall.end());
        std::printf("core, %d disks with sensors: %.1f ms wall (median of 5), %.1f ms processor; "
                    "%zu disks read whole, %zu sensors (goal 1000 disks < 500 ms)\n",
                    disks, wall[2], processor / 5, shown, withSensor);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
