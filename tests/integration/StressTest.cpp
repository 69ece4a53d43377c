// Several host threads calling every export at random, with cores that deliver, die, hang and
// crawl by turns. What must hold whatever the interleaving: a listing that opens runs to the
// end of its folder (a panel's with its refresh entry, a copy's without), each folder lists the
// whole of one tree or none of it, the refresh entry always refreshes, copies out always work,
// and nothing crashes. Built natively with ThreadSanitizer too (the tsan preset), where any
// data race ends the run. TALVIX_STRESS_SECONDS sets how long it runs (a few seconds by default).
#include "PluginFolder.h"
#include "Session.h"

#include "plugin/PLUGIN_Types.h"
#include "support/WideText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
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

const std::string CONFIG = talvix::test::twoListsConfig(1500);
const char* const DOCUMENT = talvix::test::TWO_LISTS_DOCUMENT;

// The cores a run may meet.
const char* const BEHAVIOURS[] = {
    "connect\nwritefile doc.json 4096\n",         // delivers
    "connect\nwritefile doc.json 4096\n",         // (mostly)
    "exit 3\n",                                   // dies before connecting
    "connect\nwrite {\"k\":\nexit 1\n",           // dies half-way
    "connect\nsleep 2500\n",                      // hangs past the limit
    "sleep 100\nconnect\nwritefile doc.json 7\n", // crawls
};

using Names = std::vector<std::string>;

// What a listing that cannot open leaves as the last error: the host takes it for an empty
// folder.
#ifdef _WIN32
constexpr int NO_MORE_FILES = 18;
#else
constexpr int NO_MORE_FILES = ENOENT;
#endif

int stressSeconds() {
    const char* s = std::getenv("TALVIX_STRESS_SECONDS");
    const int n = s != nullptr ? std::atoi(s) : 0;
    return n > 0 ? n : 3;
}

class Stress {
  public:
    Stress(host::Plugin& p, PluginFolder& f, std::string out)
        : p_(p), f_(f), out_(std::move(out)) {}

    void run(unsigned seed) {
        std::mt19937 rng(seed);
        const std::string mine = out_ + std::to_string(seed) + "-"; // one thread's files
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(stressSeconds());
        while (std::chrono::steady_clock::now() < until && !failed_) {
            switch (rng() % 12) {
            case 0:
            case 1:
            case 2:
                panel(rng);
                break;
            case 3:
            case 4:
                copy(rng, mine);
                break;
            case 5:
                refresh(rng);
                break;
            case 6:
            case 7:
                values(rng);
                break;
            case 8:
                f_.setBehaviour(BEHAVIOURS[rng() % std::size(BEHAVIOURS)]);
                break;
            default:
                others(rng);
                break;
            }
            ++calls_;
        }
    }

    long calls() const { return calls_; }
    std::string failure() {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

  private:
    host::Plugin& p_;
    PluginFolder& f_;
    const std::string out_;
    std::atomic<long> calls_{0};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::string failure_;

    void fail(const std::string& what) {
        const std::lock_guard lock(mutex_);
        if (failure_.empty()) failure_ = what;
        failed_ = true;
    }

    static std::string joined(const Names& n) {
        std::string s;
        for (const std::string& x : n)
            s += (s.empty() ? "" : ",") + x;
        return s;
    }

    // Every entry of a folder, or none when it cannot be opened (with error 18).
    std::optional<Names> list(const std::string& folder) {
        WIN32_FIND_DATAW fd;
        WideString path = hostPath(folder);
        const HANDLE h = p_.FsFindFirstW(path.data(), &fd);
        if (h == INVALID_HANDLE_VALUE) {
            if (host::lastError() != NO_MORE_FILES)
                fail(folder + ": failed with error " + std::to_string(host::lastError()));
            return std::nullopt;
        }
        Names n = {utf8(fd.cFileName)};
        while (p_.FsFindNextW(h, &fd))
            n.push_back(utf8(fd.cFileName));
        p_.FsFindClose(h);
        return n;
    }

    // What a folder lists: the whole of a tree with data, or of one without.
    void expectOneOf(const std::string& folder, const std::optional<Names>& got,
                     const std::vector<std::optional<Names>>& allowed) {
        for (const auto& a : allowed)
            if (a == got) return;
        fail(folder + " listed " + (got ? joined(*got) : "(nothing)"));
    }

    void panel(std::mt19937& rng) {
        switch (rng() % 3) {
        case 0:
            expectOneOf("\\", list("\\"), {Names{"Local", "~UPDATE~"}});
            break;
        case 1:
            expectOneOf("\\Local", list("\\Local"),
                        {Names{"Vol", "Plain", "~UPDATE~"}, Names{"~UPDATE~"}});
            break;
        default:
            // A drive without sections keeps the refresh entry in the folder.
            expectOneOf("\\Local\\Vol", list("\\Local\\Vol"),
                        {Names{"A", "B", "~UPDATE~"}, Names{"~UPDATE~"}});
        }
    }

    void status(const std::string& folder, int startEnd) {
        WideString f = hostPath(folder);
        p_.FsStatusInfoW(f.data(), startEnd, plugin::FS_STATUS_OP_GET_MULTI);
    }

    // A copy of the drive: its folders' items only, each copied out.
    void copy(std::mt19937& rng, const std::string& out) {
        status("\\Local\\", plugin::FS_STATUS_START);
        const std::optional<Names> drive = list("\\Local");
        expectOneOf("copied \\Local", drive, {Names{"Vol", "Plain"}, std::nullopt});
        if (drive) {
            for (const std::string& section : *drive) {
                const std::optional<Names> items = list("\\Local\\" + section);
                if (!items) continue; // a refresh meanwhile: the next tree may lack it
                for (const std::string& item : *items) {
                    if (item == "~UPDATE~") fail("a copy listed a command entry");
                    WideString remote = hostPath("\\Local\\" + section + "\\" + item);
                    WideString local = wide(out + std::to_string(rng() % 8) + ".txt");
                    const int r = p_.FsGetFileW(remote.data(), local.data(),
                                                plugin::FS_COPYFLAGS_OVERWRITE, nullptr);
                    // Not found: a refresh came between the listing and the copy.
                    if (r != plugin::FS_FILE_OK && r != plugin::FS_FILE_NOTFOUND)
                        fail("copying " + item + " gave " + std::to_string(r));
                }
            }
        }
        status("\\Local\\", plugin::FS_STATUS_END);
    }

    void refresh(std::mt19937& rng) {
        const char* const where[] = {"\\~UPDATE~", "\\Local\\~UPDATE~", "\\Local\\Vol\\~UPDATE~",
                                     "\\Local\\Gone\\~UPDATE~"};
        WCHAR remote[MAX_PATH] = {};
        hostPath(where[rng() % std::size(where)]).copy(remote, MAX_PATH - 1);
        WideString verb = wide("open");
        const int r = p_.FsExecuteFileW(nullptr, remote, verb.data());
        if (r != plugin::FS_EXEC_SYMLINK) fail("a refresh gave " + std::to_string(r));
    }

    void values(std::mt19937& rng) {
        const char* const items[] = {"\\Local\\Vol\\A", "\\Local\\Vol\\B", "\\Local\\Vol",
                                     "\\Local\\Nothing", "\\Local\\Vol\\~UPDATE~"};
        WideString file = hostPath(items[rng() % std::size(items)]);
        char buffer[1024];
        for (int field = 0; field < 8; ++field)
            p_.FsContentGetValueW(file.data(), field, 0, buffer, sizeof buffer, 0);
    }

    void others(std::mt19937& rng) {
        char name[260], units[260], a[260], b[260], c[260], d[260];
        for (int field = 0; p_.FsContentGetSupportedField(field, name, units, sizeof name) != 0;
             ++field) {
        }
        p_.FsContentGetDefaultView(a, b, c, d, sizeof a);
        p_.FsGetDefRootName(name, static_cast<int>(rng() % 10));
        if (p_.FsGetBackgroundFlags() != 0) fail("background flags");
        WideString x = hostPath("\\Local\\Vol\\A"), y = wide(out_ + "put.txt");
        if (p_.FsPutFileW(y.data(), x.data(), 0) != plugin::FS_FILE_NOTSUPPORTED) fail("put");
        if (p_.FsDeleteFileW(x.data())) fail("delete");
        std::string ansi = "\\Local";
        WIN32_FIND_DATAA fda;
        if (p_.FsFindFirst(ansi.data(), &fda) != INVALID_HANDLE_VALUE) fail("8-bit listing");
        p_.FsContentGetValue(ansi.data(), 0, 0, name, sizeof name, 0);
        p_.FsStatusInfo(ansi.data(), 0, 1);
    }
};

} // namespace

TEST(Stress, HostThreadsCallEveryExportAtRandom) {
    PluginFolder folder;
    folder.writeFile("talvix.json", CONFIG);
    folder.writeFile("core/doc.json", DOCUMENT);
    folder.installFakeCore(BEHAVIOURS[0]);
    host::setRequestEcho(false);
    host::Plugin& p = folder.load();
    const std::string out = folder.path("out-");
    Stress stress(p, folder, out);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < 6; ++i)
        threads.emplace_back([&stress, i] { stress.run(1000 + i); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(stress.failure(), "");
    EXPECT_GT(stress.calls(), 0);
    std::printf("stress: %ld calls on 6 threads, %d core runs\n", stress.calls(),
                folder.coreStarts());
}
