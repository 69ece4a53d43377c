// The stand-in file manager: loads a plugin module and plays the host for one command.
#include "Commands.h"
#include "CrashReport.h"
#include "Output.h"
#include "Session.h"

#include "support/FpuMode.h"
#include "support/WideText.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace talvix;
using namespace talvix::host;

namespace {

constexpr int PLUGIN_NR = 7;

void usage() {
    print("usage: wfxhost MODULE COMMAND [ARGS] [--answer TEXT | --cancel] [--hold MS] [--nested]");
    print("       [--overwrite yes|no] [--hang MS] [--unmask-fpu]");
    print("commands:");
    print("  info               root name and the exported functions");
    print("  tree               every entry: path, folder or file, size, the Value column;");
    print("                     --nested walks into each folder while its parent's listing");
    print("                     is still open, as a copy of a folder or a search does");
    print("  list PATH          one folder's entries");
    print("  interleave PATH... the folders' listings open at once, one entry of each in turn");
    print("  value PATH         the Value column of an entry");
    print("  props PATH         the properties window's lines (\\: the about box);");
    print("                     --hold MS keeps the window up that long");
    print("  open PATH          opens an entry; --answer TEXT or --cancel for the dialog;");
    print("                     --hang MS: the host then handles no message and lets the");
    print("                     plugin go, and says when the module left the process");
    print("  get PATH FILE      copies an entry out as a text file; when FILE exists the");
    print("                     overwrite question is answered by --overwrite yes|no (no)");
    print("options:");
    print("  --unmask-fpu       invalid operation, division by zero and overflow trap, as in");
    print("                     a Pascal host (x87 control word and MXCSR), from before loading");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args;
    RequestAnswer answer;
    unsigned holdMs = 0;
    unsigned hangMs = 0;
    bool nested = false;
    bool overwrite = false;
    bool unmaskFpu = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--unmask-fpu") {
            unmaskFpu = true;
        } else if (a == L"--cancel") {
            answer.confirm = false;
        } else if (a == L"--overwrite" && i + 1 < argc) {
            overwrite = std::wstring(argv[++i]) == L"yes";
        } else if (a == L"--hang" && i + 1 < argc) {
            hangMs = static_cast<unsigned>(_wtoi(argv[++i]));
        } else if (a == L"--nested") {
            nested = true;
        } else if (a == L"--hold" && i + 1 < argc) {
            holdMs = static_cast<unsigned>(_wtoi(argv[++i]));
        } else if (a == L"--answer" && i + 1 < argc) {
            answer.text = argv[++i];
        } else {
            args.push_back(a);
        }
    }
    if (args.size() < 2) {
        usage();
        return 2;
    }
    setRequestAnswer(answer);
    reportCrashes();
    if (unmaskFpu)
        support::unmaskFpuExceptions(support::FPU_INVALID | support::FPU_ZERO_DIVIDE |
                                     support::FPU_OVERFLOW);

    Session session;
    if (!session.plugin.load(args[0])) {
        printWide(L"error: cannot load " + args[0] + L" (error " + std::to_wstring(GetLastError()) +
                  L")");
        return 1;
    }
    initPlugin(session.plugin, PLUGIN_NR);

    const std::wstring& command = args[1];
    const std::wstring arg = args.size() > 2 ? args[2] : L"\\";
    int rc = 2;
    if (command == L"info") {
        rc = commandInfo(session);
    } else if (command == L"tree") {
        rc = commandTree(session, nested);
    } else if (command == L"list") {
        rc = commandList(session, arg);
    } else if (command == L"interleave" && args.size() > 2) {
        rc = commandInterleave(session, std::vector<std::wstring>(args.begin() + 2, args.end()));
    } else if (command == L"value") {
        rc = commandValue(session, arg);
    } else if (command == L"props") {
        rc = commandProps(session, arg, holdMs);
    } else if (command == L"open") {
        rc = commandOpen(session, arg, hangMs);
    } else if (command == L"get" && args.size() > 3) {
        rc = commandGet(session, arg, args[3], overwrite);
    } else {
        printWide(L"error: unknown command " + command);
        usage();
    }
    session.plugin.unload();
    return rc;
}
