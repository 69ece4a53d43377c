// The listings and the tree in use, shared by the host's threads: a refresh on one thread
// never pulls a tree from under a reader on another, and never brings a dropped tree back.
#include "plugin/ListingHandles.h"
#include "TreeFixture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace talvix;
using namespace talvix::plugin;
using talvix::test::TreeTest;

namespace {

const char* CONFIG = R"({"lists": [{"id": "Vol", "cmd": ["v"], "contents": [
  {"path": ["v"], "primary": ["n"], "display": "free", "values": [{"id": "n"}, {"id": "free"}]}]}]})";

const char* DOC =
    R"({"v": [{"n": "C", "free": 42}, {"n": "D", "free": 7}, {"n": "E", "free": 1}]})";

std::string valueOf(const tree::tdtDriveInfoList& t, const std::string& path) {
    tree::StringList sl, params;
    bool canUpdate = false, tryExec = false, isCmd = false;
    std::string value;
    return t.getPath(path, sl, canUpdate, tryExec, params, value, isCmd) ? value : "(none)";
}

class ListingHandlesTest : public TreeTest {
  protected:
    TreeShare built() { return {build(CONFIG, DOC), std::chrono::system_clock::now()}; }
    // A tree built because none was in use, as FsFindFirstW builds it: with the generation
    // its build began in.
    TreeShare builtFor(const ListingHandles& h) {
        TreeShare share = h.inUse();
        share.tree = build(CONFIG, DOC);
        share.builtAt = std::chrono::system_clock::now();
        return share;
    }

    // Opens a listing of the folder on share, as FsFindFirstW does.
    static HANDLE open(ListingHandles& h, const TreeShare& share, const std::string& folder,
                       bool isNew) {
        tree::Cursor c;
        tree::TPathLevel level;
        bool command = false;
        if (!share->gotoPath(c, folder) || !share->findFirst(c, level, command))
            return INVALID_HANDLE_VALUE;
        return h.append(std::move(c), share, isNew);
    }
};

} // namespace

// The race, forced: the content column takes the tree in use on the host's worker thread, the
// user refreshes on the UI thread, and only then the worker resolves its path.
TEST_F(ListingHandlesTest, AReaderKeepsItsTreeAcrossARefreshOnAnotherThread) {
    ListingHandles handles;
    ASSERT_NE(open(handles, built(), "\\Local\\Vol", true), INVALID_HANDLE_VALUE);

    std::promise<void> taken, refreshed;
    auto worker = std::async(std::launch::async, [&] {
        const TreeShare mine = handles.inUse();
        taken.set_value();
        refreshed.get_future().wait();
        return mine ? valueOf(*mine, "\\Local\\Vol\\C") : "(no tree)";
    });
    taken.get_future().wait();
    handles.dropTree();
    refreshed.set_value();
    EXPECT_EQ(worker.get(), "42");
    EXPECT_FALSE(handles.inUse()) << "the refresh dropped the tree in use";
}

// A copy walking a folder, or a panel being listed, while another thread refreshes: the open
// listing runs to its end on its own tree; only the next listing misses the tree in use.
TEST_F(ListingHandlesTest, ARefreshDropsTheTreeButOpenListingsRunToTheirEnd) {
    ListingHandles handles;
    const TreeShare first = built();
    const HANDLE h = open(handles, first, "\\Local\\Vol", true);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(handles.inUse().tree, first.tree);
    const auto second = handles.next(h);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "D");
    EXPECT_EQ(second->value, "7");

    handles.dropTree();
    EXPECT_FALSE(handles.inUse());
    std::vector<std::string> rest;
    while (const auto e = handles.next(h))
        rest.push_back(e->name);
    EXPECT_EQ(rest, (std::vector<std::string>{"E", "~UPDATE~"}));
    handles.close(h);
    EXPECT_FALSE(handles.next(h)) << "a closed handle";

    const HANDLE unloaded = open(handles, first, "\\Local\\Vol", false);
    handles.clear();
    EXPECT_FALSE(handles.next(unloaded)) << "unloading ends every listing";
}

// The refresh lost, forced: a listing finds no tree and builds one; before it opens, another
// thread refreshes. The tree serves that listing but is not the tree in use: the refresh came
// after its core run began.
TEST_F(ListingHandlesTest, ATreeWhoseBuildBeganBeforeARefreshIsNeverInstalled) {
    ListingHandles handles;
    TreeShare building = handles.inUse();
    ASSERT_FALSE(building);
    handles.dropTree(); // the user opens the refresh entry while the core runs
    building.tree = built().tree;
    const HANDLE h = open(handles, building, "\\Local\\Vol", true);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(handles.inUse()) << "the refresh was lost";
    EXPECT_TRUE(handles.next(h)) << "the listing itself goes on";

    const TreeShare after = builtFor(handles);
    ASSERT_NE(open(handles, after, "\\Local\\Vol", true), INVALID_HANDLE_VALUE);
    EXPECT_EQ(handles.inUse().tree, after.tree) << "a build begun after the refresh is installed";
}

// A listing that started on the old tree and opens after a refresh on another thread reads
// the tree it started with, but that tree is not put back in use: the next listing builds.
TEST_F(ListingHandlesTest, AListingOpenedAfterARefreshNeverBringsItsTreeBack) {
    ListingHandles handles;
    const TreeShare old = built();
    ASSERT_NE(open(handles, old, "\\Local", true), INVALID_HANDLE_VALUE);
    const TreeShare taken = handles.inUse();
    handles.dropTree();
    const HANDLE late = open(handles, taken, "\\Local\\Vol", false);
    ASSERT_NE(late, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(handles.inUse());
    const auto next = handles.next(late);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->name, "D");

    const TreeShare fresh = builtFor(handles);
    ASSERT_NE(open(handles, fresh, "\\Local", true), INVALID_HANDLE_VALUE);
    EXPECT_EQ(handles.inUse().tree, fresh.tree);
}

// As Double Commander: its worker thread reads the Value of every entry in a loop while the UI
// thread lists, refreshes and lists again. Under the address sanitizer a tree freed under the
// reader ends the run.
TEST_F(ListingHandlesTest, ValuesReadWhileAnotherThreadListsAndRefreshes) {
    ListingHandles handles;
    ASSERT_NE(open(handles, built(), "\\Local\\Vol", true), INVALID_HANDLE_VALUE);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, wrong{0};
    std::thread reader([&] {
        const char* const paths[] = {"\\Local\\Vol\\C", "\\Local\\Vol\\D", "\\Local\\Vol\\E"};
        const char* const values[] = {"42", "7", "1"};
        while (!done) {
            for (int i = 0; i < 3; ++i) {
                const TreeShare t = handles.inUse();
                if (!t) continue;
                if (valueOf(*t, paths[i]) != values[i]) ++wrong;
                ++reads;
            }
        }
    });
    for (int round = 0; round < 300; ++round) {
        const TreeShare t = handles.inUse() ? handles.inUse() : builtFor(handles);
        const HANDLE h = open(handles, t, "\\Local\\Vol", true);
        while (handles.next(h)) {
        }
        handles.close(h);
        if (round % 3 == 2) handles.dropTree();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reads, 0);
}
