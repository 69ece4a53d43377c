// The module's own exports: load, root name, background flags, the 8-bit entry points and
// the export table itself.
#include "PeExports.h"
#include "PluginFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace talvix;
using talvix::test::PluginFolder;

TEST(Module, ExportsExactlyTheInterfaceNames) {
    PluginFolder folder;
    host::Plugin& p = folder.load();
    const std::vector<std::string> names = host::exportedNames(p.module);
    const std::set<std::string> expected(std::begin(plugin::INTERFACE_NAMES),
                                         std::end(plugin::INTERFACE_NAMES));
    EXPECT_EQ(expected.size(), 22u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    EXPECT_EQ(names.size(), expected.size()) << "a name is exported twice";
}

TEST(Module, RootNameIsCutToTheBuffer) {
    PluginFolder folder;
    host::Plugin& p = folder.load();
    struct Case {
        int maxlen;
        const char* expected;
    };
    for (const Case c :
         {Case{260, "Talvix"}, Case{7, "Talvix"}, Case{6, "Talvi"}, Case{4, "Tal"}, Case{1, ""}}) {
        char buffer[300];
        std::memset(buffer, 'x', sizeof buffer);
        p.FsGetDefRootName(buffer, c.maxlen);
        EXPECT_STREQ(buffer, c.expected) << "maxlen " << c.maxlen;
        EXPECT_EQ(buffer[std::strlen(c.expected) + 1], 'x') << "wrote past the text";
    }
    char untouched = 'x';
    p.FsGetDefRootName(&untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(Module, InitAndModuleFlags) {
    PluginFolder folder;
    host::Plugin& p = folder.load();
    EXPECT_EQ(p.FsInitW(11, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(p.FsGetBackgroundFlags(), 0);
    SetLastError(1234);
    p.FsStatusInfoW(const_cast<WCHAR*>(L"\\"), 0, 0);
    EXPECT_EQ(GetLastError(), 1234u) << "FsStatusInfoW does nothing";
}

TEST(Module, EightBitEntryPointsRefuse) {
    PluginFolder folder;
    host::Plugin& p = folder.load();
    char path[] = "\\";
    char local[] = "C:\\x.txt";
    WIN32_FIND_DATAA fd = {};
    const auto lastErrorAfter = [](auto call) {
        SetLastError(0);
        call();
        return GetLastError();
    };

    SetLastError(777);
    EXPECT_EQ(p.FsInit(1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), 777u) << "FsInit sets no error code";

    EXPECT_EQ(lastErrorAfter([&] { EXPECT_EQ(p.FsFindFirst(path, &fd), INVALID_HANDLE_VALUE); }),
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(lastErrorAfter([&] { EXPECT_FALSE(p.FsFindNext(INVALID_HANDLE_VALUE, &fd)); }),
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(lastErrorAfter([&] { EXPECT_EQ(p.FsGetFile(path, local, 0, nullptr), 6); }),
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(lastErrorAfter([&] { EXPECT_EQ(p.FsPutFile(local, path, 0), 6); }),
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(lastErrorAfter([&] { EXPECT_FALSE(p.FsDeleteFile(path)); }),
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    char value[64];
    EXPECT_EQ(lastErrorAfter(
                  [&] { EXPECT_EQ(p.FsContentGetValue(path, 0, 0, value, sizeof value, 0), -1); }),
              static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(lastErrorAfter([&] { p.FsStatusInfo(path, 0, 0); }),
              static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Module, LoadsAndUnloadsRepeatedly) {
    for (int i = 0; i < 20; ++i) {
        PluginFolder folder;
        host::Plugin& p = folder.load();
        ASSERT_NE(p.module, nullptr);
    }
}
