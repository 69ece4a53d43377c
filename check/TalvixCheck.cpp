// talvix-check: says why a section is empty. Reads a talvix.json as the plugin reads it,
// reports what the plugin would silently ignore or default, and with a core document (saved,
// or from a real run) follows the plugin's own tree construction list by list.
//   talvix-check [CONFIG] [--document FILE | --core PROGRAM] | --help | --version
// Exit code: 0 the configuration gives a section, 1 it gives none, 2 no configuration.
#include "CheckRunner.h"
#include "Lint.h"
#include "Trace.h"
#include "Version.h"

#include "config/ConfigFile.h"
#include "runner/PipeRunner.h"
#include "support/FileCreate.h"
#include "support/FileRead.h"
#include "support/ModulePath.h"
#include "support/NumberFormat.h"
#include "watch/Schedule.h"

#ifdef _WIN32
#include "support/WideText.h"
#include <windows.h>
#endif

#include <cstdio>
#include <vector>

using namespace talvix;
using namespace talvix::check;

namespace {

std::string toolDirectory() {
    const std::string dir = support::ownModuleDirectory();
    return dir.empty() ? "./" : dir;
}

// What the plugin would read: talvix.json beside the tool, or in the plugin folder next to the
// tool's folder (out/host, out/Talvix); where only the sample lies, the plugin's first listing
// makes talvix.json from it, so the sample is what it would read.
struct DefaultConfig {
    std::string path;
    std::string folder; // the plugin folder it lies in
    bool onlySample = false;
};

DefaultConfig defaultConfig() {
    const std::string dir = toolDirectory();
    for (const std::string& folder : {dir, dir + "../Talvix/"}) {
        if (support::readFileShared(folder + config::CONFIG_FILE))
            return {folder + config::CONFIG_FILE, folder};
        if (support::readFileShared(folder + config::SAMPLE_FILE))
            return {folder + config::SAMPLE_FILE, folder, true};
    }
    return {dir + config::CONFIG_FILE, dir};
}

// The core the plugin in that folder runs; else the one beside the tool, or in the plugin folder
// next to the tool's folder. None there: the first, to be reported as not found.
std::string defaultCore(const std::string& pluginFolder) {
    const std::string dir = toolDirectory();
    for (const std::string& folder : {pluginFolder, dir, dir + "../Talvix/"})
        if (support::fileExists(folder + config::CORE_PROGRAM))
            return folder + config::CORE_PROGRAM;
    return pluginFolder + config::CORE_PROGRAM;
}

constexpr char USAGE[] = "usage: talvix-check [CONFIG] [--document FILE | --core PROGRAM]\n"
                         "       talvix-check --help | --version\n";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

int help() {
    std::fputs(USAGE, stdout);
    std::fputs(
        "\n"
        "Says why the plugin shows an empty drive or section. Reads CONFIG as the plugin reads\n"
        "it and reports what the plugin would ignore or take a default for; then builds the\n"
        "tree with the plugin's own code and tells, list by list, what became of it.\n"
        "\n"
        "  CONFIG            the configuration; without it the file the plugin would read: the\n"
        "                    talvix.json beside this program (or in ../Talvix/), or the sample\n"
        "                    the plugin's first listing would make it from\n"
        "  --document FILE   the core's document saved by \"kyr --print\", instead of a run\n"
        "  --core PROGRAM    the core program to run, with each list's own limits; without\n"
        "                    this and --document, the plugin's own core program (in core/)\n"
        "                    beside the file the plugin would read, or beside this program\n"
        "  --help            this text\n"
        "  --version         the version\n"
        "\n"
        "Exit code: 0 at least one section, 1 none, 2 no configuration.\n",
        stdout);
    return 0;
}

int run(const std::vector<std::string>& args) {
    std::string config, document, core;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help") return help();
        if (args[i] == "--version") {
            std::fputs("talvix-check " TALVIX_VERSION_TEXT "\n", stdout);
            return 0;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--document" && i + 1 < args.size())
            document = args[++i];
        else if (args[i] == "--core" && i + 1 < args.size())
            core = args[++i];
        else if (config.empty() && args[i].rfind("--", 0) != 0)
            config = args[i];
        else
            return usage();
    }
    if (!document.empty() && !core.empty()) return usage();
    bool onlySample = false;
    std::string pluginFolder = toolDirectory();
    if (config.empty()) {
        const DefaultConfig found = defaultConfig();
        config = found.path;
        pluginFolder = found.folder;
        onlySample = found.onlySample;
    }
    if (document.empty() && core.empty()) core = defaultCore(pluginFolder);
    // The numbers as the plugin writes them: with the user's decimal separator.
    support::loadDefaultNumberFormat();

    Report report;
    report.line("talvix-check " TALVIX_VERSION_TEXT);
    report.line("configuration: " + config);
    // The core's hourly watch, where it is on (kyr watch on).
    if (const std::string watch = kyr::watchScheduleState(); watch != "off")
        report.line("watch: " + watch);
    // Where the plugin may not write, its first listing cannot make the file, and the drive
    // stays without configuration.
    const bool copyRefused = onlySample && !support::folderTakesNewFiles(pluginFolder);
    if (copyRefused) {
        report.line(std::string("only the sample exists, and the plugin cannot make ") +
                    config::CONFIG_FILE + " from it: the folder " + pluginFolder +
                    " may not be written to");
        report.line(std::string("what to do: copy ") + config::SAMPLE_FILE + " to " +
                        config::CONFIG_FILE + " there (as a user who may write there), or " +
                        "install the plugin in a folder you may write to",
                    1);
    } else if (onlySample) {
        report.line(
            std::string("only the sample exists: the plugin's first listing copies it to ") +
            config::CONFIG_FILE + " and reads that");
    }
    const auto bytes = support::readFileShared(config);
    if (!bytes) {
        report.line("problems:");
        report.problem("the file cannot be opened or read");
        report.line("no configuration: the plugin shows the local drive with only its ~UPDATE~ "
                    "entry");
        report.print();
        return 2;
    }
    const FileVerdict verdict = lintConfiguration(*bytes, report);
    if (verdict == FileVerdict::NoConfiguration) {
        report.print();
        return 2;
    }
    if (copyRefused) {
        report.line("no configuration: the plugin shows the local drive with only its ~UPDATE~ "
                    "entry");
        report.print();
        return 2;
    }

    if (!document.empty()) {
        const auto doc = support::readFileShared(document);
        if (!doc) {
            report.line("the document " + document + " cannot be read");
            report.print();
            return 1;
        }
        savedDocument() = *doc;
        report.line("core document: " + document);
        if (doc->size() > runner::MAX_OUTPUT_BYTES)
            report.line("  " + std::to_string(doc->size()) + " bytes, more than the " +
                        std::to_string(runner::MAX_OUTPUT_BYTES >> 20) +
                        " MiB the plugin takes from its core: read as the plugin reads it");
    } else if (!support::fileExists(core)) {
        report.line("core program: " + core + " not found: the plugin shows no section (give " +
                    "the core with --core PROGRAM, or its saved document with --document FILE)");
        report.print();
        return 1;
    } else {
        report.line("core program: " + core + ", run with each list's own limits");
    }

    Trace trace(report);
    const auto built = tree::tdtDriveInfoList::dtGetDriveInfoList(core, config, &trace);
    std::vector<std::string> sections;
    for (const auto& drive : built->items) {
        if (drive->isCommand) continue;
        for (const auto& s : drive->sectionList)
            if (!s->isCommand) sections.push_back(s->name);
    }
    std::string names;
    for (const auto& s : sections)
        names += (names.empty() ? "" : ", ") + quoted(s);
    report.line("result: " + std::to_string(sections.size()) + " sections" +
                (names.empty() ? std::string() : " (" + names + ")"));
    report.print();
    return sections.empty() ? 1 : 0;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(support::narrow(argv[i]));
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
#endif
    int code = 2;
    try {
        code = run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvix-check: %s\n", e.what());
    }
    awaitAbandonedRuns();
    return code;
}
