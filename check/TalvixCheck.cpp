// talvix-check: says why a section is empty. Reads a talvix.json as the plugin reads it,
// reports what the plugin would silently ignore or default, and with a core document (saved,
// or from a real run) follows the plugin's own tree construction list by list.
//   talvix-check [CONFIG] [--document FILE | --core PROGRAM]
// Exit code: 0 the configuration gives a section, 1 it gives none, 2 no configuration.
#include "CheckRunner.h"
#include "Lint.h"
#include "Trace.h"

#include "config/ConfigFile.h"
#include "support/FileRead.h"
#include "support/ModulePath.h"
#include "support/NumberFormat.h"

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
    bool onlySample = false;
};

DefaultConfig defaultConfig() {
    const std::string dir = toolDirectory();
    for (const std::string& folder : {dir, dir + "../Talvix/"}) {
        if (support::readFileShared(folder + config::CONFIG_FILE))
            return {folder + config::CONFIG_FILE};
        if (support::readFileShared(folder + config::SAMPLE_FILE))
            return {folder + config::SAMPLE_FILE, true};
    }
    return {dir + config::CONFIG_FILE};
}

int usage() {
    std::fputs("usage: talvix-check [CONFIG] [--document FILE | --core PROGRAM]\n", stderr);
    return 2;
}

int run(const std::vector<std::string>& args) {
    std::string config, document, core;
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
    if (config.empty()) {
        const DefaultConfig found = defaultConfig();
        config = found.path;
        onlySample = found.onlySample;
    }
#ifdef _WIN32
    support::loadDefaultNumberFormat();
#endif

    Report report;
    report.line("configuration: " + config);
    if (onlySample)
        report.line(
            std::string("only the sample exists: the plugin's first listing copies it to ") +
            config::CONFIG_FILE + " and reads that");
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

    if (document.empty() && core.empty()) {
        report.line("no core document given (--document FILE or --core PROGRAM): the sections "
                    "are not built");
        report.print();
        return verdict == FileVerdict::Usable ? 0 : 1;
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
    } else {
        report.line("core program: " + core + ", run with each list's own limits");
    }

    Trace trace(report);
    const auto built = tree::tdtDriveInfoList::dtGetDriveInfoList(core, config, &trace);
    trace.renamed(*built);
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
