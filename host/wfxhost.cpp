// The stand-in file manager: loads a plugin module and plays the host for one command.
#include "Commands.h"
#include "CrashReport.h"
#include "Output.h"
#include "Session.h"
#include "StandInExtension.h"
#include "ValueReader.h"

#include "support/FpuMode.h"
#include "support/WideText.h"

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace talvix;
using namespace talvix::host;

namespace {

constexpr int PLUGIN_NR = 7;

void usage() {
    print("usage: wfxhost MODULE COMMAND [ARGS] [--answer TEXT | --cancel] [--hold MS] [--nested]");
    print("       [--overwrite yes|no] [--hang MS] [--unmask-fpu | --unmask-overflow]");
    print("       [--c-locale] [--extension packed|aligned|wrong-size|none] [--value-thread]");
    print("commands:");
    print("  info               root name and the exported functions");
    print("  icons              each entry's icon at 16 and 32 pixels (Windows modules)");
    print("  fields             the content fields, the default view and each entry's fields");
    print("  tree               every entry: path, folder or file, size, the Value column;");
    print("                     --nested walks into each folder while its parent's listing");
    print("                     is still open, as a copy of a folder or a search does");
    print("  list PATH          one folder's entries");
    print("  interleave PATH... the folders' listings open at once, one entry of each in turn");
    print("  value PATH         the Value column of an entry");
    print("  props PATH         the properties window's lines (the root: the about box);");
    print("                     --hold MS keeps the window up that long");
    print("  open PATH          opens an entry; --answer TEXT or --cancel for the dialog;");
    print("                     --hang MS: the host then handles no message and lets the");
    print("                     plugin go, and says when the module left the process");
    print("  get PATH FILE      copies an entry out as a text file; when FILE exists the");
    print("                     overwrite question is answered by --overwrite yes|no (no)");
    print("  copy PATH DIR      copies an entry into the folder DIR, a folder with every file");
    print("                     in it, as one copy operation; names each file and its result");
    print("  refresh N          lists every folder and opens the root's ~UPDATE~, N times");
    print("options:");
    print("  --unmask-fpu       invalid operation, division by zero and overflow trap, as in");
    print("                     a Pascal host (x87 control word and MXCSR), from before loading");
    print("  --unmask-overflow  only overflow traps, as on Double Commander for Windows' UI");
    print("                     thread");
    print("  --c-locale         keeps the C library's \"C\" locale; without it the stand-in");
    print("                     calls setlocale(LC_ALL, \"\") at start, as real hosts do");
    print("  --extension RECORD what the Linux stand-in hands to ExtensionInitialize: packed");
    print("                     (as Double Commander lays it out; the default), aligned,");
    print("                     wrong-size or none");
    print("  --value-thread     while the command runs, a second thread reads the Value column");
    print("                     of every entry in a loop (as Double Commander's worker thread");
    print("                     does); says how often, and every read that was neither the");
    print("                     value listed before nor empty");
}

// Compares the whole word, letter case included. On an unknown word `offer` keeps its value and
// the result is false, which the caller turns into the usage text and exit code 2.
bool extensionOffer(const std::string& name, ExtensionOffer& offer) {
    const std::pair<const char*, ExtensionOffer> names[] = {
        {"packed", ExtensionOffer::packed},
        {"aligned", ExtensionOffer::aligned},
        {"wrong-size", ExtensionOffer::wrongSize},
        {"none", ExtensionOffer::none}};
    for (const auto& [n, o] : names)
        if (name == n) {
            offer = o;
            return true;
        }
    return false;
}

} // namespace

// Called by the platform's entry point with the arguments in UTF-8.
int wfxhostMain(const std::vector<std::string>& argv) {
    // Everything that is not an option, in order: args[0] is the module, args[1] the command, and
    // the command's own arguments start at args[2]. Options may therefore stand anywhere on the
    // line: `--nested MODULE tree` and `MODULE tree --nested` give the same args.
    std::vector<std::string> args;
    RequestAnswer answer;
    unsigned holdMs = 0;
    unsigned hangMs = 0;
    bool nested = false;
    bool overwrite = false;
    unsigned unmasked = 0; // the floating-point exceptions that trap
    bool cLocale = false;
    bool valueThread = false;
    ExtensionOffer offer = ExtensionOffer::packed;
    // An option that takes a value is recognised only when another argument follows; as the last
    // word it lands in args like a plain argument. The `++i` consumes the value, so it is not
    // itself looked at as an option: `--answer --nested` makes "--nested" the answer and leaves
    // nested false.
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a == "--unmask-fpu") {
            // Assigned, not added to: when both unmask options are given, the later one decides.
            // `--unmask-fpu --unmask-overflow` leaves only overflow trapping.
            unmasked = support::FPU_INVALID | support::FPU_ZERO_DIVIDE | support::FPU_OVERFLOW;
        } else if (a == "--unmask-overflow") {
            unmasked = support::FPU_OVERFLOW;
        } else if (a == "--c-locale") {
            cLocale = true;
        } else if (a == "--value-thread") {
            valueThread = true;
        } else if (a == "--cancel") {
            answer.confirm = false;
        } else if (a == "--overwrite" && i + 1 < argv.size()) {
            // Any word but exactly "yes" counts as no.
            overwrite = argv[++i] == "yes";
        } else if (a == "--hang" && i + 1 < argv.size()) {
            hangMs = static_cast<unsigned>(std::atoi(argv[++i].c_str()));
        } else if (a == "--nested") {
            nested = true;
        } else if (a == "--hold" && i + 1 < argv.size()) {
            holdMs = static_cast<unsigned>(std::atoi(argv[++i].c_str()));
        } else if (a == "--answer" && i + 1 < argv.size()) {
            answer.text = argv[++i];
        } else if (a == "--extension" && i + 1 < argv.size()) {
            // A wrong record name ends the run here, before the module is loaded.
            if (!extensionOffer(argv[++i], offer)) {
                usage();
                return 2;
            }
        } else {
            args.push_back(a);
        }
    }
    if (args.size() < 2) {
        usage();
        return 2;
    }
    // The user's locale for the whole C library, numbers included (Windows: the CRT's).
    if (!cLocale) std::setlocale(LC_ALL, "");
    // The answer and the offer must be in place before initPlugin below, because the offer set
    // here is what that call hands to the module.
    setRequestAnswer(answer);
    setExtensionOffer(offer);
    reportCrashes();
    // Set before the load, so that the module's own start-up code already runs with these traps
    // on.
    if (unmasked != 0) support::unmaskFpuExceptions(unmasked);

    Session session;
    if (!session.plugin.load(args[0])) {
        print("error: cannot load " + args[0] + " (" + loadError() + ")");
        return 1;
    }
    initPlugin(session.plugin, PLUGIN_NR);

    const std::string& command = args[1];
    // Without a path the commands that use `arg` work on the root: `list` alone lists the top
    // folder, and `props` alone asks for the root's properties.
    const support::WideString arg = args.size() > 2 ? support::widen(args[2]) : rootPath();
    // Declared after the session, so that on any way out of this function the reader is destroyed,
    // and its thread joined, before the plugin it refers to.
    std::optional<ValueReader> reader;
    // The argument is evaluated first: the whole tree is listed and each value noted before the
    // thread starts, and the command begins only after that. The values noted here are what later
    // reads are compared with.
    if (valueThread) reader.emplace(session.plugin, listedValues(session.plugin));
    // Stays 2 when no branch below takes the command. The branches that need more arguments test
    // the count in their condition, so `get PATH` without FILE has three args, fails `size() > 3`
    // and ends in the last branch with this code.
    int rc = 2;
    if (command == "info") {
        rc = commandInfo(session);
    } else if (command == "tree") {
        rc = commandTree(session, nested);
    } else if (command == "icons") {
        rc = commandIcons(session);
    } else if (command == "fields") {
        rc = commandFields(session);
    } else if (command == "list") {
        rc = commandList(session, arg);
    } else if (command == "interleave" && args.size() > 2) {
        // Takes all the paths, not just `arg`: with MODULE interleave A B the loop runs over
        // args[2] and args[3].
        std::vector<support::WideString> paths;
        for (size_t i = 2; i < args.size(); ++i)
            paths.push_back(support::widen(args[i]));
        rc = commandInterleave(session, paths);
    } else if (command == "value") {
        rc = commandValue(session, arg);
    } else if (command == "props") {
        rc = commandProps(session, arg, holdMs);
    } else if (command == "open") {
        rc = commandOpen(session, arg, hangMs);
    } else if (command == "get" && args.size() > 3) {
        rc = commandGet(session, arg, support::widen(args[3]), overwrite);
    } else if (command == "copy" && args.size() > 3) {
        rc = commandCopy(session, arg, support::widen(args[3]));
    } else if (command == "refresh" && args.size() > 2) {
        rc = commandRefresh(session, std::atoi(args[2].c_str()));
    } else {
        print("error: unknown command " + command);
        usage();
    }
    if (reader) {
        // Must come before the counts are read, since the thread changes them without a lock until
        // it is joined.
        reader->stop();
        print("value thread: " + std::to_string(reader->reads()) + " reads, " +
              std::to_string(reader->wrongReads()) + " wrong");
        for (const std::string& w : reader->firstWrong())
            print("value thread: " + w);
        // A wrong read turns a successful command into exit code 1, but a command that already
        // failed keeps its own code.
        if (reader->wrongReads() > 0 && rc == 0) rc = 1;
        reader.reset();
    }
    // Comes after the reader is gone, because its thread calls functions inside the module and
    // would otherwise run into unloaded code.
    session.plugin.unload();
    return rc;
}
