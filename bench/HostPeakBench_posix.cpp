// The whole host's peak memory for the tree of a large document: the Linux stand-in, beside
// this program, loads the module from a plugin folder of its own whose core is the fake core
// writing a generated document, runs `tree` (every listing and every Value column read) and
// ends; its maximum resident set comes from wait4. The stand-in's own peak, with an empty
// document, is taken the same way and counted apart. Prints figures and their goal, asserts
// nothing.
#include "BenchDocument.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using talvix::bench::benchDocument;

const char* CONFIG = R"({"lists": [{"id": "Disks", "cmd": ["d"], "timelimit": 30000,
  "contents": [{"path": ["disks"], "primary": ["id", "name"], "display": "value",
    "calibration": [{"pattern": "^[0-9]+$", "expression": "$VALUE/1024"}],
    "values": [{"id": "id"}, {"id": "name"}, {"id": "value", "path": ["raw"]}, {"id": "bus"}]}]}]})";

struct Run {
    long peakKiB = -1;
    double ms = 0;
    bool ok = false;
};

// The stand-in's `tree` on the module of the folder, its output thrown away.
Run runTree(const fs::path& host, const fs::path& plugin) {
    std::string program = host.string(), module = (plugin / "Talvix.wfx").string(),
                command = "tree";
    char* argv[] = {program.data(), module.data(), command.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage = {};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The least of a few runs: what the host needs, without what a busy machine adds.
Run bestOf(int runs, const fs::path& host, const fs::path& plugin) {
    Run best;
    for (int i = 0; i < runs; ++i) {
        const Run r = runTree(host, plugin);
        if (!r.ok) return r;
        if (!best.ok || r.peakKiB < best.peakKiB) best.peakKiB = r.peakKiB;
        best.ms = best.ok ? std::min(best.ms, r.ms) : r.ms;
        best.ok = true;
    }
    return best;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main() {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path host = bin / "wfxhost";
    const fs::path work =
        fs::temp_directory_path() / ("talvix-host-peak-" + std::to_string(getpid()));
    const fs::path plugin = work / "plugin", core = plugin / "core";
    fs::create_directories(core);
    fs::copy_file(bin / "Talvix.wfx", plugin / "Talvix.wfx");
    fs::copy_file(bin / "fakecore", core / "kyr");
    writeFile(plugin / "talvix.json", CONFIG);
    writeFile(core / "behaviour.txt", "connect\nwritefile doc.json 65536\n");

    writeFile(core / "doc.json", "{}");
    const Run own = bestOf(3, host, plugin);
    if (!own.ok) {
        std::printf("host peak: the stand-in did not run (%s)\n", host.c_str());
        fs::remove_all(work);
        return 0;
    }
    std::printf("host peak, the stand-in alone: %.1f MiB\n", own.peakKiB / 1024.0);
    for (const int items : {10000, 100000}) {
        const std::string doc = benchDocument(items);
        writeFile(core / "doc.json", doc);
        const Run r = bestOf(3, host, plugin);
        const double docMiB = static_cast<double>(doc.size()) / 1048576.0;
        const double above = (r.peakKiB - own.peakKiB) / 1024.0;
        if (!r.ok) {
            std::printf("host peak, %dk items: the stand-in failed\n", items / 1000);
            continue;
        }
        std::printf("host peak, %dk items: document %.1f MiB, peak %.1f MiB, %.1f MiB above the "
                    "stand-in's own: %.1fx the document (goal <= 10x), %.0f bytes per item; "
                    "tree listed and read in %.0f ms\n",
                    items / 1000, docMiB, r.peakKiB / 1024.0, above, above / docMiB,
                    above * 1048576.0 / items, r.ms);
    }
    fs::remove_all(work);
    return 0;
}
