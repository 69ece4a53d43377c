// The stand-in file manager: loads a plugin module and plays the host for one command.
#include "Output.h"
#include "PeExports.h"
#include "Session.h"

#include "support/WideText.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace talvix;
using namespace talvix::host;

namespace {

constexpr int PLUGIN_NR = 7;

void usage() {
    print("usage: wfxhost MODULE COMMAND [ARGS] [--answer TEXT | --cancel]");
    print("commands:");
    print("  info            root name and the exported functions");
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out.empty() ? "none" : out;
}

int commandInfo(Session& s) {
    if (s.plugin.FsGetDefRootName != nullptr) {
        char root[MAX_PATH] = {};
        s.plugin.FsGetDefRootName(root, MAX_PATH);
        print(std::string("root: ") + root);
    }
    print("exports: " + joined(exportedNames(s.plugin.module)));
    print("missing: " + joined(s.plugin.missing));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args;
    RequestAnswer answer;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--cancel") {
            answer.confirm = false;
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

    Session session;
    if (!session.plugin.load(args[0])) {
        printWide(L"error: cannot load " + args[0] + L" (error " + std::to_wstring(GetLastError()) +
                  L")");
        return 1;
    }
    initPlugin(session.plugin, PLUGIN_NR);

    const std::wstring& command = args[1];
    int rc = 2;
    if (command == L"info") {
        rc = commandInfo(session);
    } else {
        printWide(L"error: unknown command " + command);
        usage();
    }
    session.plugin.unload();
    return rc;
}
