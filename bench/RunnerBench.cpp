// Runner overhead: the fake core writes 1 MiB in 64 KiB messages and ends. Compares the
// runner's wall time with the core's own (its process lifetime against a bare reader), and a
// run of the real core through the runner with `kyr --print` alone. Medians of many runs;
// prints one line with both figures and their goals, asserts nothing.
#include "RunnerBench.h"

#include "runner/PipeRunner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace talvix::bench {

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timed {
    double ms = 0;
    size_t bytes = 0;
};

struct Pairs {
    std::vector<double> first, second, difference;
    int shortRuns = 0;
    void add(const Timed& a, const Timed& b) {
        first.push_back(a.ms);
        second.push_back(b.ms);
        difference.push_back(a.ms - b.ms);
        if (a.bytes < b.bytes) ++shortRuns;
    }
};

std::string utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

} // namespace

int benchMain(int runs) {
    const std::filesystem::path bin = std::filesystem::u8path(binDirectory());
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("talvix-bench-" + std::to_string(processId()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(bin / fakeCoreFile(), dir / coreFile(),
                               std::filesystem::copy_options::overwrite_existing);
    {
        std::ofstream doc(dir / "doc.json", std::ios::binary);
        doc << std::string(1 << 20, 'x');
        std::ofstream behaviour(dir / "behaviour.txt", std::ios::binary);
        behaviour << "connect\nwritefile doc.json 65536\n";
    }
    const std::string fake = utf8(dir / coreFile());

    // Each pair runs back to back, in alternating order, and the overhead is the median of the
    // pairs' differences: a machine whose load drifts during the run moves both sides alike.
    const auto viaRunner = [](const std::string& program) {
        std::string out;
        const double start = nowMs();
        runner::RunCommand(program, out, 20000, 10);
        return Timed{nowMs() - start, out.size()};
    };
    const auto pairs = [&](const auto& first, const auto& second) {
        Pairs p;
        for (int i = 0; i < runs; ++i) {
            Timed a, b;
            if (i % 2 == 0)
                a = first(), b = second();
            else
                b = second(), a = first();
            p.add(a, b);
        }
        return p;
    };
    const Pairs fakeCore = pairs([&] { return viaRunner(fake); },
                                 [&] {
                                     return Timed{bareRun(fake), 1u << 20};
                                 });
    if (fakeCore.shortRuns != 0) std::printf("%d runs gave less than 1 MiB\n", fakeCore.shortRuns);
    const std::string realCore = utf8(bin / coreFile());
    const Pairs realRuns = pairs([&] { return viaRunner(realCore); },
                                 [&] {
                                     return Timed{printRun(realCore), 0};
                                 });
    std::printf("runner, %s, medians of %d: fake core 1 MiB in 64 KiB messages %.1f ms through "
                "RunCommand, %.1f ms alone: overhead %.1f ms (%.2fx; goal <= 5 ms); real core "
                "%.1f ms through RunCommand, %.1f ms for kyr --print: %+.1f ms (%.2fx; goal "
                "<= 15 ms)\n",
#ifdef _WIN32
                sizeof(void*) == 8 ? "64-bit" : "32-bit",
#else
                "Linux",
#endif
                runs, median(fakeCore.first), median(fakeCore.second), median(fakeCore.difference),
                median(fakeCore.first) / median(fakeCore.second), median(realRuns.first),
                median(realRuns.second), median(realRuns.difference),
                median(realRuns.first) / median(realRuns.second));
    // Runs given up on are done before the folder goes.
    runner::awaitWorkers(20000);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}

} // namespace talvix::bench
