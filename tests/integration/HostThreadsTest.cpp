// The module in a host like Double Commander: its worker thread reads the Value column while
// the UI thread lists and refreshes, and it brackets every operation with FsStatusInfoW. A
// copy or a search lists no command entries, which are no files; a panel's listing does.
#include "Listing.h"
#include "PluginFolder.h"
#include "Session.h"
#include "StandInProcess.h"
#include "ValueReader.h"

#include "plugin/PLUGIN_Types.h"
#include "support/WideText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace talvix;
using support::WideString;
using talvix::test::hostPath;
using talvix::test::PluginFolder;
using talvix::test::utf8;
using talvix::test::wide;

namespace {

const std::string CONFIG = talvix::test::twoListsConfig(10000);
const char* const DOCUMENT = talvix::test::TWO_LISTS_DOCUMENT;

class HostThreadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeFile("talvix.json", CONFIG);
        folder.writeFile("core/doc.json", DOCUMENT);
        folder.installFakeCore("connect\nwritefile doc.json 4096\n");
        p = &folder.load();
        host::setRequestEcho(false);
    }

    // The names a folder lists.
    std::vector<std::string> names(const std::string& path) {
        std::vector<std::string> out;
        for (const host::Entry& e : host::listFolder(*p, hostPath(path)).entries)
            out.push_back(support::narrow(e.name));
        return out;
    }

    void status(const std::string& folderPath, int startEnd, int operation) {
        WideString f = hostPath(folderPath);
        p->FsStatusInfoW(f.data(), startEnd, operation);
    }

    int refresh() {
        WCHAR remote[MAX_PATH] = {};
        hostPath("\\~UPDATE~").copy(remote, MAX_PATH - 1);
        WideString verb = wide("open");
        return p->FsExecuteFileW(nullptr, remote, verb.data());
    }

    PluginFolder folder;
    host::Plugin* p = nullptr;
};

using Names = std::vector<std::string>;
const Names DRIVE = {"Vol", "Plain", "~UPDATE~"};
const Names SECTION = {"A", "B", "~UPDATE~"};

} // namespace

TEST_F(HostThreadsTest, TheValueColumnReadOnAnotherThreadWhileTheHostListsAndRefreshes) {
    std::vector<host::ValueReader::Item> items = host::listedValues(*p);
    ASSERT_EQ(items.size(), 10u) << "every entry of the four folders, commands too";
    long reads = 0;
    {
        host::ValueReader reader(*p, items);
        for (int round = 0; round < 40; ++round) {
            EXPECT_EQ(host::walkFolders(*p, hostPath("\\"), false).size(), 4u);
            ASSERT_EQ(refresh(), plugin::FS_EXEC_SYMLINK);
        }
        reader.stop();
        reads = reader.reads();
        EXPECT_EQ(reader.wrongReads(), 0)
            << (reader.firstWrong().empty() ? std::string() : reader.firstWrong().front());
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(names("\\Local\\Vol"), SECTION) << "and the module still lists";
}

TEST_F(HostThreadsTest, CopiesAndSearchesListNoCommandEntries) {
    struct Case {
        int operation;
        bool commands; // whether listings inside it show the command entries
    };
    const Case cases[] = {
        {plugin::FS_STATUS_OP_LIST, true},
        {plugin::FS_STATUS_OP_GET_SINGLE, false}, // Double Commander's copy of one folder
        {plugin::FS_STATUS_OP_GET_MULTI, false},
        {plugin::FS_STATUS_OP_GET_MULTI_THREAD, false},
        {plugin::FS_STATUS_OP_SYNC_GET, false},
        {plugin::FS_STATUS_OP_SEARCH, false},
        {plugin::FS_STATUS_OP_SEARCH_TEXT, false},
        {plugin::FS_STATUS_OP_SYNC_SEARCH, false},
        {4, true},  // putting files in: refused anyway
        {8, true},  // deleting
        {11, true}, // executing
        {12, true}, // calculating sizes
    };
    const Names driveItems = {"Vol", "Plain"};
    const Names sectionItems = {"A", "B"};
    for (const Case& c : cases) {
        SCOPED_TRACE("operation " + std::to_string(c.operation));
        status("\\Local\\", plugin::FS_STATUS_START, c.operation);
        EXPECT_EQ(names("\\Local"), c.commands ? DRIVE : driveItems);
        EXPECT_EQ(names("\\Local\\Vol"), c.commands ? SECTION : sectionItems);
        status("\\Local\\", plugin::FS_STATUS_END, c.operation);
        EXPECT_EQ(names("\\Local"), DRIVE) << "after the operation";
    }
}

TEST_F(HostThreadsTest, OperationBracketsNestAndStayOnTheirThread) {
    using plugin::FS_STATUS_END;
    using plugin::FS_STATUS_START;
    const Names sectionItems = {"A", "B"};
    // An end without a start changes nothing.
    status("\\Local\\", FS_STATUS_END, plugin::FS_STATUS_OP_GET_SINGLE);
    EXPECT_EQ(names("\\Local\\Vol"), SECTION);

    // A listing opened before the copy began keeps its command entry.
    WIN32_FIND_DATAW fd;
    WideString path = hostPath("\\Local\\Vol");
    const HANDLE before = p->FsFindFirstW(path.data(), &fd);
    ASSERT_NE(before, INVALID_HANDLE_VALUE);
    status("\\Local\\", FS_STATUS_START, plugin::FS_STATUS_OP_GET_SINGLE);
    Names rest;
    while (p->FsFindNextW(before, &fd))
        rest.push_back(utf8(fd.cFileName));
    p->FsFindClose(before);
    EXPECT_EQ(rest, (Names{"B", "~UPDATE~"}));

    // Compare by content fetches the file with its own bracket inside the copy's.
    status("\\Local\\Vol\\", FS_STATUS_START, plugin::FS_STATUS_OP_GET_MULTI_THREAD);
    status("\\Local\\Vol\\", FS_STATUS_END, plugin::FS_STATUS_OP_GET_MULTI_THREAD);
    EXPECT_EQ(names("\\Local\\Vol"), sectionItems) << "the copy still runs";
    // The user's panel, listed on another thread meanwhile, stays as it is.
    EXPECT_EQ(std::async(std::launch::async, [&] { return names("\\Local\\Vol"); }).get(), SECTION);
    status("\\Local\\", FS_STATUS_END, plugin::FS_STATUS_OP_GET_SINGLE);
    EXPECT_EQ(names("\\Local\\Vol"), SECTION);
}

// A copy walking a folder while the user refreshes the panel on another thread: the listing
// open before the refresh ends where its folder ends, with no entry lost.
TEST_F(HostThreadsTest, AListingOpenAcrossARefreshOnAnotherThreadRunsToItsEnd) {
    WIN32_FIND_DATAW fd;
    WideString path = hostPath("\\Local\\Vol");
    const HANDLE h = p->FsFindFirstW(path.data(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Names seen = {utf8(fd.cFileName)};
    EXPECT_EQ(std::async(std::launch::async, [&] { return refresh(); }).get(),
              plugin::FS_EXEC_SYMLINK);
    while (p->FsFindNextW(h, &fd))
        seen.push_back(utf8(fd.cFileName));
    p->FsFindClose(h);
    EXPECT_EQ(seen, SECTION);
    EXPECT_EQ(folder.coreStarts(), 1);
    EXPECT_EQ(names("\\Local\\Vol"), SECTION);
    EXPECT_EQ(folder.coreStarts(), 2) << "the next listing builds afresh";
}

// The user opens the refresh entry while another thread's listing waits for the core: the
// tree that run gives serves that listing, and the next listing runs the core again.
TEST_F(HostThreadsTest, ARefreshWhileATreeIsBuiltIsNotLost) {
    const std::string cue = folder.path("go");
    folder.setBehaviour("waitfile " + cue + " 60000\nconnect\nwritefile doc.json 4096\n");
    auto listing = std::async(std::launch::async, [&] { return names("\\Local"); });
    while (folder.coreStarts() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(refresh(), plugin::FS_EXEC_SYMLINK);
    folder.writeFile("go", "");
    EXPECT_EQ(listing.get(), DRIVE);
    folder.setBehaviour("connect\nwritefile doc.json 4096\n");
    EXPECT_EQ(names("\\Local"), DRIVE);
    EXPECT_EQ(folder.coreStarts(), 2) << "the refresh was lost: the older tree is in use";
}

// The panel still shows a folder of an older tree that the tree in use lacks; its refresh
// entry still refreshes, and sends the host to that folder's parent.
TEST_F(HostThreadsTest, TheRefreshEntryRefreshesInAFolderTheTreeLacks) {
    ASSERT_EQ(names("\\Local"), DRIVE);
    for (const char* gone : {"\\Local\\Gone\\~UPDATE~", "\\Elsewhere\\~UPDATE~"}) {
        SCOPED_TRACE(gone);
        ASSERT_EQ(names("\\Local"), DRIVE);
        WCHAR remote[MAX_PATH] = {};
        hostPath(gone).copy(remote, MAX_PATH - 1);
        WideString verb = wide("open");
        EXPECT_EQ(p->FsExecuteFileW(nullptr, remote, verb.data()), plugin::FS_EXEC_SYMLINK);
        const std::string parent = gone;
        EXPECT_EQ(utf8(remote), utf8(hostPath(parent.substr(0, parent.rfind('\\') + 1)).c_str()));
    }
    EXPECT_EQ(folder.coreStarts(), 2);
}

// Two copies of the plugin in one host (two folders, two names): both list at once, each core
// waiting at its start until the other copy's core has started too, or for a while. Both show
// their data.
TEST(HostTwoCopies, BothShowTheirDataWhenTheyListAtOnce) {
    host::setRequestEcho(false);
    PluginFolder first, second;
    for (PluginFolder* f : {&first, &second}) {
        f->writeFile("talvix.json", CONFIG);
        f->writeFile("core/doc.json", DOCUMENT);
    }
    // Each core waits for the other's start log, so that both runs overlap where they can.
    first.installFakeCore("waitfile " + second.path("core/starts.log") +
                          " 3000\nconnect\nwritefile doc.json 4096\n");
    second.installFakeCore("waitfile " + first.path("core/starts.log") +
                           " 3000\nconnect\nwritefile doc.json 4096\n");
    host::Plugin& a = first.load();
    host::Plugin& b = second.load();
    const auto list = [](host::Plugin& pl) {
        Names out;
        for (const host::Entry& e : host::listFolder(pl, hostPath("\\Local")).entries)
            out.push_back(support::narrow(e.name));
        return out;
    };
    auto listedA = std::async(std::launch::async, [&] { return list(a); });
    while (first.coreStarts() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto listedB = std::async(std::launch::async, [&] { return list(b); });
    EXPECT_EQ(listedA.get(), DRIVE);
    EXPECT_EQ(listedB.get(), DRIVE);
}

// The host ends (it crashed, or was ended) while its listing waits for a core that hangs: no
// core of ours stays running.
TEST(HostEnds, NoCoreOfOursStaysRunning) {
    PluginFolder folder;
    folder.writeFile("talvix.json", R"({"lists": [{"id": "Vol", "cmd": ["r"], "timelimit": 60000,
      "waittimer": 20, "contents": [{"id": "Host", "values": [{"id": "k"}]}]}]})");
    folder.installFakeCore("connect\nsleep 60000\n");
    test::StandInProcess host(
        {folder.path(test::moduleFileName()), "list", utf8(hostPath("\\Local").c_str())});
    ASSERT_TRUE(host.started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string pids;
    while ((pids =
                [&] {
                    std::ifstream in(test::fsPath(folder.path("core/pids.log")));
                    std::string line;
                    std::getline(in, line);
                    return line;
                }())
               .empty() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(pids.empty()) << "the core never started";
    host.kill();
    EXPECT_TRUE(test::programGoneWithin(std::stoul(pids), folder.corePath(), 20000))
        << "the core outlived its host";
}
