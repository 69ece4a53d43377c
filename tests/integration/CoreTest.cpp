// Our real core program, through the real runner and on its own command line.
#include "PluginFolder.h"

#include "runner/PipeRunner.h"
#include "support/JsonDocument.h"
#include "support/WideText.h"

#include <gtest/gtest.h>

using namespace talvix;
using talvix::test::PluginFolder;

namespace {

DWORD runCore(const std::wstring& arguments) {
    std::wstring command = L"\"" + support::widen(test::binDirectory()) + L"kyr.exe\" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi))
        return 9999;
    WaitForSingleObject(pi.hProcess, 10000);
    DWORD code = 9999;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

} // namespace

TEST(Core, DeliversItsDocumentThroughThePipe) {
    PluginFolder folder;
    folder.copyIn(test::binDirectory() + "kyr.exe", "core/kyr.exe");
    std::string text;
    const ULONGLONG start = GetTickCount64();
    runner::RunCommand(folder.corePath(), text, 10000, 50);
    EXPECT_LT(GetTickCount64() - start, 4000u) << "the core bounds its own run";

    const auto doc = support::JsonDocument::parse(text);
    ASSERT_TRUE(doc) << text;
    const support::JsonValue root = doc->root();
    ASSERT_TRUE(root.isObject());
    ASSERT_TRUE(root.find("computer") && root.find("computer")->isObject());
    const auto volumes = root.find("volumes");
    ASSERT_TRUE(volumes && volumes->isArray());
    EXPECT_GT(volumes->size(), 0u) << "Wine has at least C: and Z:";
    for (support::JsonValue v : *volumes) {
        ASSERT_TRUE(v.isObject());
        ASSERT_TRUE(v.find("root") && v.find("letter"));
        EXPECT_EQ(v.find("root")->text().substr(1), ":\\");
        if (const auto total = v.find("total")) {
            EXPECT_TRUE(total->isNumber());
            EXPECT_TRUE(v.find("free") && v.find("used"));
        }
    }
    const auto disks = root.find("disks");
    ASSERT_TRUE(disks && disks->isArray());
    for (support::JsonValue d : *disks) {
        ASSERT_TRUE(d.isObject());
        EXPECT_TRUE(d.find("index") && d.find("index")->isNumber());
    }
    const auto health = root.find("health");
    ASSERT_TRUE(health && health->isArray());
    for (support::JsonValue a : *health)
        EXPECT_TRUE(a.find("disk") && a.find("id") && a.find("name") && a.find("raw"));
}

TEST(Core, CommandLine) {
    EXPECT_EQ(runCore(L"--version"), 0u);
    EXPECT_EQ(runCore(L"--print"), 0u);
    EXPECT_EQ(runCore(L""), 2u);
    EXPECT_EQ(runCore(L"PIPE"), 2u);
    EXPECT_EQ(runCore(L"PIPE ..\\..\\somewhere"), 2u) << "only a pipe name of ours";
    EXPECT_EQ(runCore(L"PIPE kyr_abc"), 2u);
    EXPECT_EQ(runCore(L"PIPE kyr_FFFF0001"), 3u) << "no such pipe";
}
