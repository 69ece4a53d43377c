// What the Linux core's run costs as the disks grow: the whole document over a made-up /sys
// of 10, 100 and 1000 SATA disks, each with its temperature sensor; and what the disk history
// adds to a run of ten disks with a year of samples each. Prints figures and the goals, asserts
// nothing.
#include "Document.h"
#include "FakeSysTree.h"
#include "HistoryStore.h"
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

constexpr kyr::UnixTime HOUR = 3600, DAY = 86400;

kyr::Json runCore(const std::string& root, std::shared_ptr<kyr::RunHistory> history) {
    kyr::ReportQueries queries =
        kyr::linuxQueries(root, [](const std::string&) { return kyr::Probe{}; });
    queries.history = std::move(history);
    return kyr::assembleDocument(std::move(queries), std::chrono::steady_clock::now() +
                                                         std::chrono::milliseconds(1700));
}

// A year of hourly runs of the ten disks, as the store keeps them: thirty attributes a sample, the
// first `changing` of them counting up every hour and the rest the same all year.
void fillYear(const std::string& store, const kyr::Json& document, kyr::UnixTime end,
              int changing) {
    for (kyr::UnixTime day = end - 365 * DAY; day < end; day += DAY) {
        const auto history = kyr::openHistory(store, day + 23 * HOUR, kyr::HistoryMode::Record);
        for (kyr::UnixTime now = day; now < day + DAY; now += HOUR)
            for (const auto& disk : document["disks"]) {
                kyr::DiskSample sample;
                sample.time = now;
                sample.verdict = "good";
                sample.temperature = 35;
                for (int a = 1; a <= 30; ++a)
                    sample.ata.push_back(
                        {a, 100, static_cast<std::uint64_t>(a <= changing ? now / HOUR + a : a)});
                history->add(*kyr::diskIdentity(disk), sample);
            }
        history->finish();
    }
}

// The median of five runs with the history against five without, each history run an hour after
// the last (so each writes its samples); then of five runs within the hour, which read what the
// hour's run kept. Of a real disk's thirty attributes a handful change in a year (power-on hours,
// temperature, data written, power cycles): the first line is the worst case, where all do.
void historyCost(const std::string& folder, int changing) {
    using Clock = std::chrono::steady_clock;
    const std::string root = folder + "/history-" + std::to_string(changing),
                      store = root + "/history.sqlite";
    kyr::test::writeFakeSys(root, 10);
    const kyr::UnixTime start = 1798000000;
    fillYear(store, runCore(root, nullptr), start, changing);
    std::vector<double> with, without;
    size_t changes = 0;
    for (int run = 0; run < 5; ++run) {
        auto t = Clock::now();
        runCore(root, nullptr);
        without.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        t = Clock::now();
        const kyr::Json doc =
            runCore(root, kyr::openHistory(store, start + run * HOUR, kyr::HistoryMode::Record));
        with.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        changes = 0;
        for (const auto& disk : doc["disks"])
            if (disk.contains("changes")) ++changes;
    }
    // Then five more within the last run's hour, as refreshes are: they take no sample.
    std::vector<double> within;
    for (int run = 0; run < 5; ++run) {
        const auto t = Clock::now();
        runCore(root, kyr::openHistory(store, start + 4 * HOUR + 60 * (run + 1),
                                       kyr::HistoryMode::Record));
        within.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    std::sort(within.begin(), within.end());
    std::printf("core, 10 disks with a year of samples each, %d of 30 attributes changing: %.1f "
                "ms with the history, %.1f ms without (median of 5), %+.1f ms; %zu disks with "
                "changes; store %.1f MB (goal: the history adds at most 5 ms)\n",
                changing, with[2], without[2], with[2] - without[2], changes,
                static_cast<double>(std::filesystem::file_size(store)) / 1e6);
    std::printf("core, the same within the hour (no sample taken): %.1f ms, %+.1f ms (median of "
                "5)\n",
                within[2], within[2] - without[2]);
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
    historyCost(folder, 30);
    historyCost(folder, 4);
    std::filesystem::remove_all(folder);
    return 0;
}
