// The module's own exports: load, root name, background flags, the 8-bit entry points and
// the export table itself.
#include "ModuleExports.h"
#include "PluginFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

using namespace talvix;
using talvix::test::PluginFolder;

namespace {

// The last-error codes the module leaves for its host.
#ifdef _WIN32
constexpr int INVALID_FUNCTION = ERROR_INVALID_FUNCTION;
constexpr int NOT_SUPPORTED = ERROR_NOT_SUPPORTED;
#else
// Elsewhere the last error is compared with errno values, so the same two names let the tests
// below stay free of platform branches.
constexpr int INVALID_FUNCTION = ENOSYS;
constexpr int NOT_SUPPORTED = ENOTSUP;
#endif

} // namespace

TEST(Module, ExportsExactlyTheInterfaceNames) {
    PluginFolder folder;
    host::Plugin& p = folder.load();
    // Kept as a list as well as a set: the set comparison hides a name that appears twice, and the
    // size check at the end finds it.
    const std::vector<std::string> names = host::exportedNames(p.module);
    std::set<std::string> expected(std::begin(plugin::INTERFACE_NAMES),
                                   std::end(plugin::INTERFACE_NAMES));
    // Pins the shared list itself, since a name dropped from it and from the module alike would
    // otherwise go unseen.
    EXPECT_EQ(expected.size(), 23u);
#ifndef _WIN32
    // Double Commander's extension interface, for its dialogs.
    expected.insert(plugin::EXTENSION_INITIALIZE_NAME);
#else
    expected.insert(std::begin(plugin::WINDOWS_INTERFACE_NAMES),
                    std::end(plugin::WINDOWS_INTERFACE_NAMES));
#endif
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
    // maxlen counts the terminator: 7 holds all of "Talvix", 6 leaves room for "Talvi", and 1 for
    // the terminator alone.
    for (const Case c :
         {Case{260, "Talvix"}, Case{7, "Talvix"}, Case{6, "Talvi"}, Case{4, "Tal"}, Case{1, ""}}) {
        char buffer[300];
        // The filler shows how far the call wrote. For maxlen 4 the text is "Tal" with its
        // terminator at index 3, so index 4 must still be 'x'; padding the rest with zeros would
        // fail too.
        std::memset(buffer, 'x', sizeof buffer);
        p.FsGetDefRootName(buffer, c.maxlen);
        EXPECT_STREQ(buffer, c.expected) << "maxlen " << c.maxlen;
        EXPECT_EQ(buffer[std::strlen(c.expected) + 1], 'x') << "wrote past the text";
    }
    // With a length of 0 not even a terminator may be written.
    char untouched = 'x';
    p.FsGetDefRootName(&untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(Module, InitAndModuleFlags) {
    PluginFolder folder;
    host::Plugin& p = folder.load();
    EXPECT_EQ(p.FsInitW(11, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(p.FsGetBackgroundFlags(), 0);
    // An arbitrary value that the call must leave in place, as a host may still want to read its
    // own last error.
    host::setLastError(1234);
    support::WideString root = host::rootPath();
    p.FsStatusInfoW(root.data(), 0, 0);
    EXPECT_EQ(host::lastError(), 1234) << "FsStatusInfoW does nothing";
}

TEST(Module, EightBitEntryPointsRefuse) {
    PluginFolder folder;
    host::Plugin& p = folder.load();
    char path[] = "\\";
    char local[] = "C:\\x.txt";
    WIN32_FIND_DATAA fd = {};
    // Clears the code before the call, so what it returns was set by that call and not left by an
    // earlier one.
    const auto lastErrorAfter = [](auto call) {
        host::setLastError(0);
        call();
        return host::lastError();
    };

    // FsInit is the exception among these entry points: it reports success, so a code set
    // beforehand has to survive it.
    host::setLastError(777);
    EXPECT_EQ(p.FsInit(1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(host::lastError(), 777) << "FsInit sets no error code";

    EXPECT_EQ(lastErrorAfter([&] { EXPECT_EQ(p.FsFindFirst(path, &fd), INVALID_HANDLE_VALUE); }),
              INVALID_FUNCTION);
    EXPECT_EQ(lastErrorAfter([&] { EXPECT_FALSE(p.FsFindNext(INVALID_HANDLE_VALUE, &fd)); }),
              INVALID_FUNCTION);
    EXPECT_EQ(lastErrorAfter([&] { EXPECT_EQ(p.FsGetFile(path, local, 0, nullptr), 6); }),
              INVALID_FUNCTION);
    EXPECT_EQ(lastErrorAfter([&] { EXPECT_EQ(p.FsPutFile(local, path, 0), 6); }), INVALID_FUNCTION);
    EXPECT_EQ(lastErrorAfter([&] { EXPECT_FALSE(p.FsDeleteFile(path)); }), INVALID_FUNCTION);
    char value[64];
    EXPECT_EQ(lastErrorAfter(
                  [&] { EXPECT_EQ(p.FsContentGetValue(path, 0, 0, value, sizeof value, 0), -1); }),
              INVALID_FUNCTION);
    // FsStatusInfo returns nothing, so the error code is the only sign of its refusal, and it
    // differs from the others'.
    EXPECT_EQ(lastErrorAfter([&] { p.FsStatusInfo(path, 0, 0); }), NOT_SUPPORTED);
}

TEST(Module, LoadsAndUnloadsRepeatedly) {
    for (int i = 0; i < 20; ++i) {
        // Declared inside the loop, so each pass destroys its folder before the next one loads the
        // module again.
        PluginFolder folder;
        host::Plugin& p = folder.load();
        ASSERT_NE(p.module, nullptr);
    }
}
