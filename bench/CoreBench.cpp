// What the Linux core's run costs as the disks grow: the whole document over a made-up /sys
// of 10, 100 and 1000 SATA disks, each with its temperature sensor, and this machine's mounts; and
// what the disk history adds to a run of ten SATA disks that answer as real ones do, with a year of
// samples each. Prints figures and the goals, asserts nothing.
#include "BenchSataDisk.h"
#include "FakeSysTree.h"
#include "document/Document.h"
#include "history/HistoryStore.h"
#include "linux/Readers.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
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
constexpr int HISTORY_DISKS = 10;

// A history that only takes the sample a run would: it knows of no past.
class SampleTaker : public kyr::DiskHistory {
  public:
    explicit SampleTaker(kyr::UnixTime now) : now_(now) {}
    std::optional<kyr::DiskPast> past(const kyr::DiskIdentity&, kyr::UnixTime) override {
        return std::nullopt;
    }
    void add(const kyr::DiskIdentity&, const kyr::DiskSample& sample) override { taken = sample; }
    kyr::UnixTime now() const override { return now_; }

    std::optional<kyr::DiskSample> taken;

  private:
    kyr::UnixTime now_;
};

// A year of hourly runs of the ten disks, as the store keeps them: each hour each disk's sample
// exactly as the core takes it, written a day at a time. Gives the seconds it took.
double fillYear(const std::string& store, kyr::UnixTime end, int changing) {
    const auto begin = std::chrono::steady_clock::now();
    for (kyr::UnixTime day = end - 365 * DAY; day < end; day += DAY) {
        const auto history = kyr::openHistory(store, day + 23 * HOUR, kyr::HistoryMode::Record);
        for (kyr::UnixTime now = day; now < day + DAY; now += HOUR)
            for (int d = 0; d < HISTORY_DISKS; ++d) {
                kyr::bench::BenchSataDisk disk(d, now, changing);
                SampleTaker taker(now);
                kyr::Json report;
                {
                    const kyr::HistoryScope scope(&taker);
                    report = kyr::diskReport(disk, d);
                }
                const auto identity = kyr::diskIdentity(report);
                if (!identity || !taker.taken) {
                    std::fprintf(stderr, "the bench disk %d gave no sample\n", d);
                    std::exit(1);
                }
                history->add(*identity, *taker.taken);
            }
        history->finish();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

struct Run {
    double ms = 0, closeMs = 0;
    size_t bytes = 0, changes = 0;
};

// A whole run of the core over the ten disks at `now`, up to the document's text: with the store
// at `store` opened by the run, or without a history where it is empty.
Run runCore(kyr::UnixTime now, int changing, const std::string& store) {
    const auto start = std::chrono::steady_clock::now();
    kyr::ReportQueries queries;
    queries.computer = [] {
        kyr::Json computer = kyr::Json::object();
        computer["name"] = "BENCH";
        return computer;
    };
    for (int d = 0; d < HISTORY_DISKS; ++d) {
        const auto disk = std::make_shared<kyr::bench::BenchSataDisk>(d, now, changing);
        queries.disks.push_back(
            {[disk, d] { return kyr::diskReport(*disk, d); }, std::to_string(d), nullptr});
    }
    // Held, as the core holds it, until the document is out: the store's close comes after.
    std::shared_ptr<kyr::RunHistory> history;
    if (!store.empty()) history = kyr::openHistory(store, now, kyr::HistoryMode::Record);
    queries.history = history;
    const kyr::Json doc =
        kyr::assembleDocument(std::move(queries), start + std::chrono::milliseconds(1700));
    const std::string text = kyr::documentText(doc);
    Run run;
    const auto out = std::chrono::steady_clock::now();
    run.ms = std::chrono::duration<double, std::milli>(out - start).count();
    history.reset();
    run.closeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - out).count();
    run.bytes = text.size();
    for (const auto& disk : doc["disks"])
        if (disk.contains("changes")) ++run.changes;
    return run;
}

double median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The median of five runs with the history against five without, each history run an hour after
// the last (so each writes its samples); then of five runs within the hour, which read what the
// hour's run kept; then of five first runs of a day, a day apart, each of which closes the day
// before and thins the store, and of the runs an hour after them. Of a real disk's thirty
// attributes a handful change in a year (power-on hours, temperature, data written and read): the
// first line is the worst case, where all do every hour.
void historyCost(const std::string& folder, int changing) {
    const std::string root = folder + "/history-" + std::to_string(changing),
                      store = root + "/history.sqlite";
    std::filesystem::create_directories(root);
    const kyr::UnixTime start = 1798000000;
    const double fill = fillYear(store, start, changing);
    const double filled = static_cast<double>(std::filesystem::file_size(store)) / 1e6;
    std::vector<double> with, without, closed;
    Run withRun, withoutRun;
    for (int run = 0; run < 5; ++run) {
        const kyr::UnixTime now = start + run * HOUR;
        withoutRun = runCore(now, changing, {});
        without.push_back(withoutRun.ms);
        withRun = runCore(now, changing, store);
        with.push_back(withRun.ms);
        closed.push_back(withRun.closeMs);
    }
    // Then five more within the last run's hour, as refreshes are: they take no sample.
    std::vector<double> within;
    for (int run = 0; run < 5; ++run)
        within.push_back(runCore(start + 4 * HOUR + 60 * (run + 1), changing, store).ms);
    // Then the first run of each of five days, a day apart: the store is thinned at most once a
    // day, so the first of them is a day after the fill's last thinning. Each with the run of the
    // hour after it, which reads what that run left.
    std::vector<double> newDay, nextHour, newDayClosed;
    const kyr::UnixTime midnight = start / DAY * DAY;
    for (int run = 2; run <= 6; ++run) {
        const kyr::UnixTime now = midnight + run * DAY + 300;
        const Run first = runCore(now, changing, store);
        newDay.push_back(first.ms);
        newDayClosed.push_back(first.closeMs);
        nextHour.push_back(runCore(now + HOUR, changing, store).ms);
    }
    const double base = median(without);
    std::printf("core, 10 disks with a year of samples each, %d of 30 attributes changing: %.1f "
                "ms with the history, %.1f ms without (median of 5, the document's text "
                "included), %+.1f ms; %zu disks with changes; document %zu bytes with, %zu "
                "without; store %.1f MB, filled in %.1f s; then the store's close, once the "
                "document is out, "
                "%.1f ms (goal: the history adds at most 5 ms)\n",
                changing, median(with), base, median(with) - base, withRun.changes, withRun.bytes,
                withoutRun.bytes, filled, fill, median(closed));
    std::printf("core, the same within the hour (no sample taken): %.1f ms, %+.1f ms (median of "
                "5) (goal: the history adds at most 5 ms)\n",
                median(within), median(within) - base);
    std::printf(
        "core, the same at a day's first run (it closes the day before, and thins the store as it "
        "lets it go): "
        "%.1f ms, %+.1f ms, then its close %.1f ms; and the next hour's %.1f ms, %+.1f ms (median "
        "of 5); store %.1f MB (goal: the history adds at most 5 ms)\n",
        median(newDay), median(newDay) - base, median(newDayClosed), median(nextHour),
        median(nextHour) - base, static_cast<double>(std::filesystem::file_size(store)) / 1e6);
}

// The mounts of this machine, as a real root has them: without one the volumes' reader
// returns before it reads anything.
void writeMountinfo(const std::string& root) {
    std::ifstream mine("/proc/self/mountinfo");
    std::ostringstream text;
    text << mine.rdbuf();
    kyr::test::writeFile(root + "/proc/self/mountinfo", text.str());
}

} // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    const std::string folder = kyr::test::scratchFolder("kyr-core-bench");
    if (folder.empty()) return 1;
    for (const int disks : {10, 100, 1000}) {
        const std::string root = folder + "/" + std::to_string(disks);
        kyr::test::writeFakeSys(root, disks);
        writeMountinfo(root);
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
