// The listings and the tree in use, shared by the host's threads: a refresh on one thread
// never pulls a tree from under a reader on another, and never brings a dropped tree back.
#include "plugin/ListingHandles.h"
#include "TreeFixture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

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
    handles.clear();
    refreshed.set_value();
    EXPECT_EQ(worker.get(), "42");
    EXPECT_FALSE(handles.inUse()) << "the refresh dropped the tree in use";
}

TEST_F(ListingHandlesTest, ARefreshEndsTheListingsAndDropsTheTree) {
    ListingHandles handles;
    const TreeShare first = built();
    const HANDLE h = open(handles, first, "\\Local\\Vol", true);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(handles.inUse().tree, first.tree);
    const auto second = handles.next(h);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "D");
    EXPECT_EQ(second->value, "7");

    handles.clear();
    EXPECT_FALSE(handles.next(h)) << "a handle from before the refresh";
    EXPECT_FALSE(handles.inUse());
}

// A listing that started on the old tree and opens after a refresh on another thread reads
// the tree it started with, but that tree is not put back in use: the next listing builds.
TEST_F(ListingHandlesTest, AListingOpenedAfterARefreshNeverBringsItsTreeBack) {
    ListingHandles handles;
    const TreeShare old = built();
    ASSERT_NE(open(handles, old, "\\Local", true), INVALID_HANDLE_VALUE);
    const TreeShare taken = handles.inUse();
    handles.clear();
    const HANDLE late = open(handles, taken, "\\Local\\Vol", false);
    ASSERT_NE(late, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(handles.inUse());
    const auto next = handles.next(late);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->name, "D");

    const TreeShare fresh = built();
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
        const TreeShare t = handles.inUse() ? handles.inUse() : built();
        const HANDLE h = open(handles, t, "\\Local\\Vol", true);
        while (handles.next(h)) {
        }
        handles.close(h);
        if (round % 3 == 2) handles.clear();
    }
    done = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reads, 0);
}
