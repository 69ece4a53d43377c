// The real module in a temporary plugin folder with the fake core and fixture configurations,
// called as the file manager calls it. Paths are written with "\\" and sent in the host's
// style ("/" to the Linux module, as Double Commander sends them).
#include "CopyOut.h"
#include "CoreFolder.h"
#include "IconProbe.h"
#include "Listing.h"
#include "PluginFolder.h"
#include "Session.h"

#include "Version.h"

#include "support/WideText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <langinfo.h>
#endif

using namespace talvix;
using support::WideString;
using talvix::test::hostPath;
using talvix::test::PluginFolder;
using talvix::test::utf8;
using talvix::test::wide;

namespace {

const char* CONFIG = R"({"lists": [
  {"id": "Vol", "cmd": ["r"], "timelimit": 10000, "waittimer": 20, "contents": [
    {"path": ["v"], "primary": ["n"], "display": "shown",
     "exec": ["eject"], "exec-params": ["one", "two words", "three"], "exec-separator": " ",
     "values": [{"id": "n"}, {"id": "shown"}]}]},
  {"id": "Plain", "cmd": ["r"], "timelimit": 10000, "waittimer": 20, "contents": [
    {"id": "Caf\u00e9", "values": [{"id": "k"}]}]}]})";

// Each item of "v" is a case for the size and the Value column: a plain number, a negative one, a
// fraction, hexadecimal as "$1F" and "0x10", and E without the displayed value. The name of 300
// letters is longer than a find record holds, so it also shows the cut. A change here moves the
// counts of entries that many tests expect.
std::string document() {
    std::string longName(300, 'L');
    return R"({"k": "v\u00e9", "v": [{"n": "A", "shown": 42}, {"n": "B", "shown": -1},
             {"n": "C", "shown": 3.5}, {"n": "D", "shown": "$1F"}, {"n": "E", "k": 1},
             {"n": ")" +
           longName + R"(", "shown": "0x10"}]})";
}

#ifdef _WIN32
// The last error the host must see after a listing that failed, as Windows' own code here and as
// an errno value in the other branch.
constexpr int NO_MORE_FILES = ERROR_NO_MORE_FILES;
// Between the lines of the texts the module hands out.
constexpr char LINE_END[] = "\r\n";
// What copying out \\Local\\Plain\\Café writes: CR LF, the ANSI code page.
const std::string ITEM_FILE = "Item: Caf\xE9\r\nAttributes:\r\nk = v\xE9\r\n\r\n";
#else
constexpr int NO_MORE_FILES = ENOENT;
constexpr char LINE_END[] = "\n";
// ... LF, UTF-8.
const std::string ITEM_FILE = "Item: Caf\xC3\xA9\nAttributes:\nk = v\xC3\xA9\n\n";
#endif

// Binary mode keeps CR LF as it was written, so the tests can compare line ends byte for byte. A
// missing file gives "(no file)" rather than an empty string, because the refresh entry copies out
// as an empty file and the two must stay apart.
std::string fileBytes(const std::string& path) {
    std::ifstream in(test::fsPath(path), std::ios::binary);
    if (!in) return "(no file)";
    std::stringstream bytes;
    // For an empty file this sets the fail bit of bytes, as nothing was inserted; str() still
    // gives the empty string, so the state needs no check.
    bytes << in.rdbuf();
    return bytes.str();
}

// One entry as list() read it. The size is the low half only, so a value of -1 shows as 4294967295
// and a number from 4 GiB up would lose its upper bits; NumbersUnitsVerdictsAndIcons reads both
// halves itself.
struct Listed {
    std::string name;
    DWORD attributes;
    DWORD size;
};

// Each test gets a new fixture object, so a new folder, a freshly loaded module without a tree,
// and a count of core starts that begins at zero. The helpers turn test paths into the host's
// style and call one entry point each. No tree exists until a test lists something, which is why
// most tests begin with list().
class PluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeFile("talvix.json", CONFIG);
        folder.writeFile("core/doc.json", document());
        folder.installFakeCore("connect\nwritefile doc.json 4096\n");
        p = &folder.load();
        host::setRequestEcho(false);
        host::requests().clear();
        host::setRequestAnswer({});
    }

    // Reads a folder to its end, as a host does. A listing that cannot start gives an empty
    // vector, which differs from an empty folder's, since that still holds the refresh entry. The
    // handle handed back through first is already closed when the function returns, so it serves
    // for looking at its value only.
    std::vector<Listed> list(const std::string& path, HANDLE* first = nullptr) {
        std::vector<Listed> out;
        WIN32_FIND_DATAW fd;
        // The entry point takes a pointer to non-const characters, so the path needs a named copy
        // that lives through the call.
        WideString mutablePath = hostPath(path);
        HANDLE h = p->FsFindFirstW(mutablePath.data(), &fd);
        if (first != nullptr) *first = h;
        if (h == INVALID_HANDLE_VALUE) return out;
        // FsFindFirstW has already filled fd with the first entry, so the record is stored before
        // the next one is asked for.
        do {
            out.push_back({utf8(fd.cFileName), fd.dwFileAttributes, fd.nFileSizeLow});
        } while (p->FsFindNextW(h, &fd));
        EXPECT_EQ(p->FsFindClose(h), 0);
        return out;
    }

    // Calls the module with a writable path buffer, because opening a refresh entry writes the
    // folder to show into it. remoteAfter gives that buffer's text after the call, changed or not.
    int execute(const std::string& path, const char* verb, WideString* remoteAfter = nullptr) {
        WCHAR remote[MAX_PATH] = {};
        // copy() writes no terminating zero; the zeroed buffer supplies it, and the limit of
        // MAX_PATH - 1 leaves the last element alone. A longer path would be cut.
        hostPath(path).copy(remote, MAX_PATH - 1);
        WideString v = wide(verb);
        const int r = p->FsExecuteFileW(nullptr, remote, v.data());
        if (remoteAfter != nullptr) *remoteAfter = remote;
        return r;
    }

    // maxlen counts bytes, not characters: the default 2048 is exactly the buffer's 1024 two-byte
    // units, and a larger value would let the module write past it. A result other than 11 gives
    // the text "(none)", also for the Number field, whose buffer starts with a double.
    int value(const std::string& path, std::string* text, int maxlen = 2048, int field = 0) {
        WCHAR buffer[1024];
        // The filler makes a missing terminator visible: "42" without its zero would come back as
        // "42" followed by "#" signs.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        WideString mutablePath = hostPath(path);
        const int r = p->FsContentGetValueW(mutablePath.data(), field, 0, buffer, maxlen, 0);
        if (text != nullptr) *text = r == 11 ? utf8(buffer) : "(none)";
        return r;
    }

    // flags 0 lets the module refuse an existing target with result 1, and flags 1 lets it replace
    // the file.
    int getFile(const std::string& remote, const std::string& local, int flags = 0) {
        WideString r = hostPath(remote), l = wide(local);
        return p->FsGetFileW(r.data(), l.data(), flags, nullptr);
    }

    PluginFolder folder;
    host::Plugin* p = nullptr;
};

} // namespace

namespace talvix::host {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// Entry. Without it, a failed comparison of listings would print raw bytes.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << support::narrow(e.name) << (e.folder ? " folder" : " file") << " size " << e.size;
}
// Prints the path, the error and then each entry, so that a failed comparison of two walks tells
// which folder and which entry differ.
void PrintTo(const Listing& l, std::ostream* os) {
    *os << support::narrow(l.path) << " (error " << l.error << "):";
    for (const Entry& e : l.entries) {
        *os << " [";
        PrintTo(e, os);
        *os << "]";
    }
}
} // namespace talvix::host

namespace {

// A find record's time as a point in time (100 ns units since 1601).
[[maybe_unused]] std::chrono::system_clock::time_point timeOf(const FILETIME& t) {
    // FILETIME splits the 64-bit count into two halves; the upper one has to be widened before the
    // shift, or its bits would be lost.
    const uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    constexpr uint64_t TICKS_OF_1970 = 116444736000000000ull;
    // The division by 10 turns 100 ns units into microseconds and drops the rest: 25 ticks after
    // 1970 become 2 microseconds. The result can thus lie up to 0.9 microseconds before the true
    // time. Both counts are made signed first, so that a time before 1970 gives a negative number
    // instead of a huge one.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(
            (static_cast<int64_t>(ticks) - static_cast<int64_t>(TICKS_OF_1970)) / 10)));
}

} // namespace

TEST_F(PluginTest, ListsTheRootDrivesAndSections) {
    WIN32_FIND_DATAW fd;
    // Filling the record with a pattern shows which fields the module sets: a field it left alone
    // would hold 0xAB bytes, and the checks for zero below would fail.
    std::memset(&fd, 0xAB, sizeof fd);
    WideString root = hostPath("\\");
    // The two clock readings enclose the call that builds the tree, so the time in the entry must
    // lie between them. Only the branch for systems other than Windows compares them.
    [[maybe_unused]] const auto before = std::chrono::system_clock::now();
    HANDLE h = p->FsFindFirstW(root.data(), &fd);
    [[maybe_unused]] const auto after = std::chrono::system_clock::now();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(utf8(fd.cFileName), "Local");
    EXPECT_EQ(fd.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(fd.nFileSizeLow, 0u);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    for (const FILETIME& t : {fd.ftCreationTime, fd.ftLastAccessTime, fd.ftLastWriteTime}) {
#ifdef _WIN32
        // The two halves form the marker for an unknown time, which the comment in the other
        // branch refers to.
        EXPECT_EQ(t.dwLowDateTime, 0xFFFFFFFEu);
        EXPECT_EQ(t.dwHighDateTime, 0xFFFFFFFFu);
#else
        // Double Commander cannot copy an entry with the unknown-time marker: the time the
        // tree was built.
        EXPECT_GE(timeOf(t), before - std::chrono::microseconds(1));
        // The upper end needs no allowance, as the rounding in timeOf only moves a time of today
        // back; the lower end has one microsecond for it.
        EXPECT_LE(timeOf(t), after);
#endif
    }
    EXPECT_EQ(fd.dwReserved0, 0u);
    EXPECT_EQ(fd.dwReserved1, 0u);
    EXPECT_EQ(fd.cAlternateFileName[0], 0);
    // The first and the last of the 14 characters are checked, so a field that was only terminated
    // at its start would still fail here.
    EXPECT_EQ(fd.cAlternateFileName[13], 0);
    // The next call overwrites fd, so the time is kept aside for the comparison.
    const FILETIME listed = fd.ftLastWriteTime;
    ASSERT_TRUE(p->FsFindNextW(h, &fd));
    EXPECT_EQ(utf8(fd.cFileName), "~UPDATE~");
    EXPECT_EQ(fd.dwFileAttributes, 0u) << "a command entry is a file";
    EXPECT_EQ(std::memcmp(&fd.ftLastWriteTime, &listed, sizeof listed), 0) << "one time per tree";
    EXPECT_FALSE(p->FsFindNextW(h, &fd));

    const auto drive = list("\\Local");
    ASSERT_EQ(drive.size(), 3u);
    EXPECT_EQ(drive[0].name, "Vol");
    EXPECT_EQ(drive[0].attributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(drive[1].name, "Plain");
    EXPECT_EQ(drive[2].name, "~UPDATE~");
    EXPECT_EQ(drive[2].attributes, 0u);
    EXPECT_EQ(folder.coreStarts(), 1) << "one tree, one run for both lists";
}

TEST_F(PluginTest, SectionItemsAreFilesSizedByTheirValue) {
    const auto items = list("\\Local\\Vol");
    // Six items of the document and the refresh entry, which comes last.
    ASSERT_EQ(items.size(), 7u);
    // The expected low halves: -1 has all 32 bits set, which is 4294967295; "$1F" is 1 * 16 + 15 =
    // 31. A fraction such as 3.5 and a value that is not there give 0.
    const std::pair<const char*, DWORD> expected[] = {
        {"A", 42}, {"B", 4294967295u}, {"C", 0}, {"D", 31}, {"E", 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].name, expected[i].first);
        EXPECT_EQ(items[i].size, expected[i].second) << i;
        EXPECT_EQ(items[i].attributes, 0u);
    }
    // cFileName has room for MAX_PATH = 260 characters with the zero, so 259 of the 300 remain.
    EXPECT_EQ(items[5].name, std::string(259, 'L')) << "cut to 259 characters";
    // The long name's value is "0x10", hexadecimal for 16; cutting the name leaves the value
    // alone.
    EXPECT_EQ(items[5].size, 16u);
    EXPECT_EQ(items[6].name, "~UPDATE~");
}

// Double Commander sends "/" between names; "\" is taken there too. Total Commander sends "\".
TEST_F(PluginTest, TheHostsSeparators) {
    struct Case {
        const char* path;
        size_t entries;
    };
    // Plain has its one item and the refresh entry, the root has the drive and its own, and the
    // drive has two sections and its own. A separator at the end changes nothing.
    const Case cases[] = {
        {"\\Local\\Vol", 7}, {"\\Local\\Vol\\", 7}, {"\\Local", 3},
#ifndef _WIN32
        {"/Local/Vol", 7},   {"\\Local/Vol", 7},    {"/Local\\Plain", 2}, {"/", 2},
#endif
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATAW fd;
        WideString path = wide(c.path);
        std::replace(path.begin(), path.end(), static_cast<support::WideChar>('\\'),
                     static_cast<support::WideChar>(host::HOST_STYLE.separator));
        const HANDLE h = p->FsFindFirstW(path.data(), &fd);
        // A valid handle already brought one entry, so the count starts at 1; a failed call counts
        // 0.
        size_t n = h == INVALID_HANDLE_VALUE ? 0 : 1;
        while (h != INVALID_HANDLE_VALUE && p->FsFindNextW(h, &fd))
            ++n;
        if (h != INVALID_HANDLE_VALUE) p->FsFindClose(h);
        EXPECT_EQ(n, c.entries) << c.path;
    }
#ifndef _WIN32
    std::string text;
    // This path goes to the module as it stands, without the replacement made above, so both
    // separators meet in one path.
    WideString mixed = wide("/Local\\Vol/A");
    WCHAR buffer[64] = {};
    EXPECT_EQ(p->FsContentGetValueW(mixed.data(), 0, 0, buffer, sizeof buffer, 0), 11);
    EXPECT_EQ(utf8(buffer), "42");
#endif
}

TEST_F(PluginTest, FailedListingsAndHandles) {
    // Cleared first, so that the code read below can only come from the listing that fails.
    host::setLastError(0);
    WideString missing = hostPath("\\Nowhere");
    WIN32_FIND_DATAW fd;
    EXPECT_EQ(p->FsFindFirstW(missing.data(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(host::lastError(), NO_MORE_FILES);
    EXPECT_EQ(folder.coreStarts(), 1);
    // The first attempt ran the core and kept no tree, so the same request has to run it again. A
    // kept tree would leave the count at 1.
    EXPECT_EQ(p->FsFindFirstW(missing.data(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(folder.coreStarts(), 2) << "a failed first listing keeps no tree";

    HANDLE first = nullptr, second = nullptr;
    list("\\", &first);
    list("\\Local", &second);
    EXPECT_EQ(folder.coreStarts(), 3) << "later listings use the tree in use";
    // The upper bound leaves out 0xFFFFFFFF as well, which is what INVALID_HANDLE_VALUE looks like
    // when cut to 32 bits.
    for (const HANDLE h : {first, second})
        EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFEu) << "a handle within 32 bits";
    WideString root = hostPath("\\");
    // This listing stays open on purpose: its second and last entry is read now, and the handle is
    // used again after the refresh and after the new tree.
    HANDLE again = p->FsFindFirstW(root.data(), &fd);
    EXPECT_TRUE(p->FsFindNextW(again, &fd)) << "the tree's handle stays accepted";
    // A number the module never gave out, and the invalid handle, must be answered as an ended
    // listing.
    EXPECT_FALSE(p->FsFindNextW(reinterpret_cast<HANDLE>(0x1234), &fd));
    EXPECT_FALSE(p->FsFindNextW(INVALID_HANDLE_VALUE, &fd));

    EXPECT_EQ(execute("\\~UPDATE~", "open"), -2);
    // A listing open across the refresh goes on to its folder's end (the root's two entries),
    // and no further.
    EXPECT_FALSE(p->FsFindNextW(again, &fd)) << "past the end of its folder";
    list("\\");
    EXPECT_EQ(folder.coreStarts(), 4) << "the next listing builds a new tree";
    EXPECT_FALSE(p->FsFindNextW(again, &fd)) << "still at its end after the new tree";
}

// Hosts list a sub-folder before they finish the parent (a copy of a folder, a search) and
// keep several listings open; each listing keeps its own place.
TEST_F(PluginTest, NestedListingsKeepTheirOwnPlace) {
    // Finished listings of both folders serve as the standard that the nested and the recursive
    // ones are compared with.
    const host::Listing drive = host::listFolder(*p, hostPath("\\Local"));
    const host::Listing section = host::listFolder(*p, hostPath("\\Local\\Vol"));
    ASSERT_EQ(drive.entries.size(), 3u);
    ASSERT_EQ(section.entries.size(), 7u);

    WIN32_FIND_DATAW fd;
    WideString path = hostPath("\\Local");
    const HANDLE outer = p->FsFindFirstW(path.data(), &fd);
    ASSERT_NE(outer, INVALID_HANDLE_VALUE);
    std::vector<std::string> names = {utf8(fd.cFileName)};
    // The inner folder is read from start to end while the outer listing stands after its first
    // entry. A position shared between listings would make the loop below miss or repeat entries.
    EXPECT_EQ(host::listFolder(*p, hostPath("\\Local\\Vol")), section) << "the inner listing";
    while (p->FsFindNextW(outer, &fd))
        names.push_back(utf8(fd.cFileName));
    p->FsFindClose(outer);
    EXPECT_EQ(names, (std::vector<std::string>{"Vol", "Plain", "~UPDATE~"}));

    // The stand-in's recursive walk with every parent still open finds what a walk of
    // finished listings finds.
    const std::vector<host::Listing> walked = host::walkFolders(*p, hostPath("\\"), true);
    EXPECT_EQ(walked, host::walkFolders(*p, hostPath("\\"), false));
    // The root, the drive and its two sections. Each folder comes before its sub-folders, so index
    // 1 is the drive and index 2 its first section.
    ASSERT_EQ(walked.size(), 4u);
    EXPECT_EQ(walked[1], drive);
    EXPECT_EQ(walked[2], section);
    EXPECT_EQ(folder.coreStarts(), 1);
}

TEST_F(PluginTest, InterleavedListingsAndAFailedOneBetween) {
    const host::Listing vol = host::listFolder(*p, hostPath("\\Local\\Vol"));
    const host::Listing plain = host::listFolder(*p, hostPath("\\Local\\Plain"));
    std::vector<size_t> steps;
    // Two of the four paths do not exist and lie between the good ones, so a failed start could
    // disturb a listing on either side of it.
    const std::vector<host::Listing> listed =
        host::listInterleaved(*p,
                              {hostPath("\\Local\\Vol"), hostPath("\\Local\\Nope"),
                               hostPath("\\Local\\Plain"), hostPath("\\Nowhere")},
                              &steps);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], vol);
    EXPECT_EQ(listed[2], plain);
    for (const size_t failed : {1u, 3u}) {
        EXPECT_TRUE(listed[failed].entries.empty());
        EXPECT_EQ(listed[failed].error, NO_MORE_FILES);
    }
    // steps holds the index of the listing that gave each entry. Vol's 7 and Plain's 2 make 9, and
    // the failed listings add none. After index 0 comes 2, because index 1 has nothing to give.
    EXPECT_EQ(steps.size(), vol.entries.size() + plain.entries.size());
    EXPECT_EQ(steps[0], 0u);
    EXPECT_EQ(steps[1], 2u) << "the second listing started before the first went on";

    // A failed first listing while one is open, and after one entry of it.
    WIN32_FIND_DATAW fd;
    WideString path = hostPath("\\Local\\Vol");
    const HANDLE h = p->FsFindFirstW(path.data(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The first entry is stored before the failing calls, as they are handed the same record. It
    // is entered as a file without a look at the attributes, since a section holds files only.
    std::vector<host::Entry> entries = {{fd.cFileName, false, fd.nFileSizeLow}};
    for (WideString missing : {hostPath("\\Local\\Nope"), hostPath("\\Nowhere")})
        EXPECT_EQ(p->FsFindFirstW(missing.data(), &fd), INVALID_HANDLE_VALUE);
    while (p->FsFindNextW(h, &fd))
        entries.push_back(
            {fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, fd.nFileSizeLow});
    EXPECT_EQ(entries, vol.entries);
    p->FsFindClose(h);
    // The handle was accepted a moment ago, so this shows that FsFindClose ends it and that it is
    // not just a number out of range.
    EXPECT_FALSE(p->FsFindNextW(h, &fd)) << "a closed listing";
}

TEST_F(PluginTest, AMissingConfigurationShowsTheDriveAndItsCommand) {
    // The module is loaded by now, so the test rests on the configuration being read when a tree
    // is built, not at loading. The first listing below is that moment.
    std::filesystem::remove(test::fsPath(folder.path("talvix.json")));
    const auto root = list("\\");
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].name, "Local");
    const auto drive = list("\\Local");
    ASSERT_EQ(drive.size(), 1u);
    EXPECT_EQ(drive[0].name, "~UPDATE~");

    // Why, in the drive's details and in the about box: the file, its folder.
    const std::string why = "talvix.json is missing in " + folder.dir();
    const std::string file = folder.path("local.txt");
    // Copying out a drive writes its details to the file, which lets the test read what the
    // properties would say without a window.
    ASSERT_EQ(getFile("\\Local", file), 0);
    const std::string details = fileBytes(file);
    // The line end in front makes sure that the entry begins a line of its own.
    EXPECT_NE(details.find(std::string(LINE_END) + "configuration = none: " + why),
              std::string::npos)
        << details;
    EXPECT_EQ(execute("\\", "properties"), 0);
    ASSERT_EQ(host::requests().size(), 1u);
    EXPECT_NE(host::requests()[0].text.find("No configuration: " + why), std::string::npos)
        << host::requests()[0].text;
}

// Each cause of an empty drive says itself in the drive's copied-out file (its properties), in
// one line: the lists that share the failed run named.
TEST_F(PluginTest, AnEmptyDriveSaysHowTheCoreProgramsRunEnded) {
#ifdef _WIN32
    const std::string crashed = "crashed (access violation, 0xC0000005) before it answered";
#else
    const std::string crashed = "was killed by signal SIGSEGV (11) before it answered";
#endif
    // Replaces the first "10000", which is Vol's; Plain keeps its own limit. The expected line
    // still names 1000 ms for both lists, as they share the run.
    const std::string shortLimit =
        std::string(CONFIG).replace(std::string(CONFIG).find("10000"), 5, "1000");
    struct Case {
        const char* name;
        std::string behaviour;
        std::string line;        // after "Vol, Plain = not shown: the core program "
        bool shortLimit = false; // Vol's limit of 1000 ms instead of 10000
    };
    // The broken document is {"v": [1, which is 9 bytes without the newline that ends the command.
    // It is right as far as it goes, so the error lies at byte 10, just after its end. The two
    // sleeps of 30000 ms outlast the limit of 1000 ms, and whether connect comes before the sleep
    // decides which of the two messages is due.
    const Case cases[] = {
        {"ends with a code", "exit 3\n",
         "ended with code 3 before it wrote its document: run it by hand with --print to see "
         "why"},
        {"crashes", "connect\ncrash\n", crashed},
        {"writes no JSON", "connect\nwrite {\"v\": [1,\n",
         "wrote 9 bytes that are no JSON document: the first error is at byte 10"},
        {"floods the channel", "connect\nflood 0\n",
         "wrote more than 64 MiB, more than the plugin takes: run it by hand with --print to see "
         "what it writes"},
        {"gives no answer in time", "connect\nsleep 30000\n",
         "gave no answer within 1000 ms: raise the list's timelimit, or run it by hand with "
         "--print",
         true},
        {"does not connect in time", "sleep 30000\n",
         "did not connect to the plugin within 1000 ms: raise the list's timelimit, or run it by "
         "hand with --print",
         true},
    };
    const std::string file = folder.path("local.txt");
    // Refreshes, lists and copies out, in this order: the refresh drops the tree of the case
    // before, and the listing then runs the core with the present behaviour. Without the refresh
    // each case would read the first one's result. The old file is removed because, without the
    // overwrite flag, an existing target is refused.
    const auto drivesLine = [&](const char* name) {
        WideString remote;
        EXPECT_EQ(execute("\\Local\\~UPDATE~", "open", &remote), -2) << name;
        EXPECT_EQ(list("\\Local").size(), 1u) << name << ": only the refresh entry";
        std::filesystem::remove(test::fsPath(file));
        EXPECT_EQ(getFile("\\Local", file), 0) << name;
        return fileBytes(file);
    };
    // A file that is no program.
    folder.writeFile(std::string("core/") + test::coreFileName(), "no program\n");
    std::string details = drivesLine("no program");
    // Only the beginning is compared, since the text after the colon is the system's own reason.
    EXPECT_NE(details.find("Vol, Plain = not shown: the core program could not be started: "),
              std::string::npos)
        << details;
    // None at all.
    std::filesystem::remove(test::fsPath(folder.corePath()));
    details = drivesLine("no core");
    EXPECT_NE(details.find("Vol, Plain = not shown: the core program " + folder.corePath() +
                           " is missing: put it back from the package"),
              std::string::npos)
        << details;

    // Puts a real program back after the two cases without one; from here on only its behaviour
    // changes.
    folder.installFakeCore("");
    for (const Case& c : cases) {
        // Written for each case, so that a shortened limit does not stay for the next one.
        folder.writeFile("talvix.json", c.shortLimit ? shortLimit : CONFIG);
        folder.setBehaviour(c.behaviour);
        details = drivesLine(c.name);
        // Line ends on both sides make this a comparison of the whole line: more text after the
        // reason would fail too.
        EXPECT_NE(details.find(LINE_END + std::string("Vol, Plain = not shown: the core program ") +
                               c.line + LINE_END),
                  std::string::npos)
            << c.name << ":\n"
            << details;
    }
}

TEST_F(PluginTest, TheAboutBoxNamesTheVersion) {
    EXPECT_EQ(execute("\\", "properties"), 0);
    ASSERT_EQ(host::requests().size(), 1u);
    const std::string& text = host::requests()[0].text;
    // rfind with position 0 looks at the start only, so the text must begin with this name and
    // version.
    EXPECT_EQ(text.rfind("Talvix " TALVIX_VERSION_TEXT ": ", 0), 0u) << text;
    EXPECT_EQ(text.find("configuration"), std::string::npos) << "the folder has one: " << text;
    list("\\Local");
    const std::string file = folder.path("local.txt");
    ASSERT_EQ(getFile("\\Local", file), 0);
    EXPECT_EQ(fileBytes(file).find("configuration ="), std::string::npos) << fileBytes(file);
}

TEST_F(PluginTest, PropertiesVerbs) {
    EXPECT_EQ(execute("\\", "properties"), 0) << "the about box needs no tree";
    ASSERT_EQ(host::requests().size(), 1u);
    const host::RequestRecord& about = host::requests()[0];
    EXPECT_EQ(about.pluginNr, 3);
    EXPECT_EQ(about.type, 8);
    EXPECT_EQ(about.title, "Talvix");
    EXPECT_NE(about.text.find(LINE_END), std::string::npos) << "two lines";
    // The box only tells something: it passes no buffer for an answer, unlike the parameter
    // dialog, which offers 255 characters.
    EXPECT_FALSE(about.hadBuffer);
    EXPECT_EQ(about.maxlen, 0);

    // The order matters: nothing has been listed yet, and asking for an item's properties must
    // fail rather than build a tree. After the listing the same result 1 stands for the refresh
    // entry and for an unknown item, while a verb the module does not know gives -1.
    EXPECT_EQ(execute("\\Local\\Vol\\A", "properties"), 1) << "no tree in use yet";
    list("\\Local\\Vol");
    EXPECT_EQ(execute("\\Local\\Vol\\~UPDATE~", "properties"), 1);
    EXPECT_EQ(execute("\\Local\\Vol\\Nope", "properties"), 1);
    EXPECT_EQ(execute("\\Local\\Vol\\A", "Properties"), -1) << "verbs are case-sensitive";
    EXPECT_EQ(execute("\\Local\\Vol\\A", "Open"), -1);
    EXPECT_EQ(execute("\\Local\\Vol\\A", "quickview"), -1);
}

TEST_F(PluginTest, OpeningTheCommandEntryRefreshes) {
    list("\\Local");
    WideString remote;
    EXPECT_EQ(execute("\\Local\\~UPDATE~", "open", &remote), -2);
    // The path now names the entry's folder, with a separator at its end, so the host knows what
    // to list next.
    EXPECT_EQ(remote, hostPath("\\Local\\"));
    std::string text;
    // The refresh dropped the tree, and asking for a value does not build one, so the core runs
    // only once the host lists again.
    EXPECT_EQ(value("\\Local\\Vol\\A", &text), -3) << "no tree until the next listing";
    list("\\");
    EXPECT_EQ(execute("\\~UPDATE~", "open", &remote), -2);
    // In the root the folder is the separator alone, not a doubled one.
    EXPECT_EQ(remote, hostPath("\\"));
}

// A quick second press on the refresh entry comes while no tree is held, before the host has
// listed again: it is the same refresh, and builds no tree for it.
TEST_F(PluginTest, TheCommandEntryRefreshesWithoutATree) {
    list("\\Local\\Vol");
    const int starts = folder.coreStarts();
    WideString remote;
    ASSERT_EQ(execute("\\Local\\Vol\\~UPDATE~", "open", &remote), -2);
    // Without a tree the module can go by the path's form only. The entry's name counts in either
    // case of its letters, and in the root, in a drive or in a section. Below an item it is too
    // deep, so it fails and leaves the path as it was.
    const struct {
        const char* path;
        int result;
        const char* remoteAfter;
    } cases[] = {
        {"\\Local\\Vol\\~UPDATE~", -2, "\\Local\\Vol\\"},
        {"\\Local\\Vol\\~update~", -2, "\\Local\\Vol\\"},
        {"\\Local\\~UPDATE~", -2, "\\Local\\"},
        {"\\~UPDATE~", -2, "\\"},
        // Nothing else is known without a tree.
        {"\\Local\\Vol\\A", 1, "\\Local\\Vol\\A"},
        {"\\Local\\Vol\\A\\~UPDATE~", 1, "\\Local\\Vol\\A\\~UPDATE~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(execute(c.path, "open", &remote), c.result) << c.path;
        EXPECT_EQ(remote, hostPath(c.remoteAfter)) << c.path;
    }
    // Four refreshes in a row leave the count alone; the single start comes with the listing at
    // the end.
    EXPECT_EQ(folder.coreStarts(), starts) << "a refresh without a tree runs no core";
    EXPECT_TRUE(host::requests().empty());
    std::string text;
    EXPECT_EQ(value("\\Local\\Vol\\A", &text), -3) << "still no tree until the next listing";
    EXPECT_EQ(list("\\Local\\Vol").size(), 7u) << "the next listing builds the tree afresh";
    EXPECT_EQ(folder.coreStarts(), starts + 1);
}

TEST_F(PluginTest, ActionsBehindTheParameterDialog) {
    list("\\Local\\Vol");
    EXPECT_EQ(execute("\\Local\\Plain\\Caf\xC3\xA9", "open"), 1) << "an item without an action";
    EXPECT_TRUE(host::requests().empty());

    // This answers the dialog as a user who cancels. Neither an action nor a refresh may follow,
    // which the unchanged count of starts shows.
    host::setRequestAnswer({false, std::nullopt});
    EXPECT_EQ(execute("\\Local\\Vol\\A", "open"), -1) << "cancelled";
    ASSERT_EQ(host::requests().size(), 1u);
    const host::RequestRecord& dialog = host::requests()[0];
    EXPECT_EQ(dialog.type, 0);
    EXPECT_EQ(dialog.title, "Refresh routine");
    EXPECT_EQ(dialog.text, "Select param");
    // The three exec-params arrive as one line, joined by commas; the one with a space in it
    // stands in quotes.
    EXPECT_EQ(dialog.prefilled, "one,\"two words\",three");
    EXPECT_EQ(dialog.maxlen, 255);
    EXPECT_EQ(folder.coreStarts(), 1) << "cancelling runs nothing";

    // The answer need not be one of the offered parameters, and may itself hold a comma.
    host::setRequestAnswer({true, "chosen, with a comma"});
    EXPECT_EQ(execute("\\Local\\Vol\\A", "open"), 0);
    EXPECT_EQ(folder.coreStarts(), 2) << "the action ran the core once";
    std::string text;
    // An action keeps the tree, unlike a refresh, so the value can still be read without another
    // listing.
    EXPECT_EQ(value("\\Local\\Vol\\A", &text), 11) << "the tree stays in use";
    EXPECT_EQ(text, "42");
}

TEST_F(PluginTest, CopyingAnItemOut) {
    list("\\Local\\Plain");
    const std::string target = folder.path("copy.txt");
    const std::string item = "\\Local\\Plain\\Caf\xC3\xA9";
    EXPECT_EQ(getFile(item, target), 0);
    EXPECT_EQ(fileBytes(target), ITEM_FILE)
        << "content lines with the system's line end, in its own text encoding";

    // Result 2 is for a source that cannot be copied, be it the refresh entry outside a host's
    // copy or an unknown path. Result 4 is for a target that cannot be written, here because its
    // folder does not exist.
    EXPECT_EQ(getFile("\\Local\\Plain\\~UPDATE~", target), 2);
    EXPECT_EQ(getFile("\\Local\\Nope", target), 2);
    EXPECT_EQ(getFile(item, folder.path("no/such/folder/x.txt")), 4);

    WideString any = wide("x");
    // An arbitrary number is set first, to show that the refused upload and deletion leave the
    // host's last error as it was.
    host::setLastError(77);
    EXPECT_EQ(p->FsPutFileW(any.data(), any.data(), 0), 6);
    EXPECT_FALSE(p->FsDeleteFileW(any.data()));
    EXPECT_EQ(host::lastError(), 77);
}

// Select all, then copy: the refresh entry comes along, and inside the host's copy it copies as
// the empty file it is listed as, so that no error box stops the copy of the others. Outside a
// copy it is no file.
TEST_F(PluginTest, CopyingTheRefreshEntryWithTheItems) {
    list("\\Local\\Plain");
    const std::string target = folder.path("update.txt");
    WideString folderPath = hostPath("\\Local\\Plain\\");
    for (const int operation : {2, 3}) { // one file, several files
        SCOPED_TRACE("operation " + std::to_string(operation));
        std::filesystem::remove(test::fsPath(target));
        // The host announces a copy with 0 before it and 1 after it. Only between the two calls
        // does the refresh entry count as a file.
        p->FsStatusInfoW(folderPath.data(), 0, operation);
        // The overwrite flag is needed because item.txt is still there in the second round.
        EXPECT_EQ(getFile("\\Local\\Plain\\Caf\xC3\xA9", folder.path("item.txt"), 1), 0);
        EXPECT_EQ(getFile("\\Local\\Plain\\~UPDATE~", target), 0);
        EXPECT_EQ(fileBytes(target), "");
        // The target exists since the copy just before, so the ordinary rule for existing files
        // holds for the refresh entry as well.
        EXPECT_EQ(getFile("\\Local\\~UPDATE~", target), 1) << "an existing file: the host asks";
        EXPECT_EQ(getFile("\\Local\\Plain\\Nope", target), 2);
        p->FsStatusInfoW(folderPath.data(), 1, operation);
    }
    // The target still exists here, yet the result is 2 and not 1: outside a copy the source is
    // refused before the target matters.
    EXPECT_EQ(getFile("\\Local\\Plain\\~UPDATE~", target), 2) << "outside a copy";
}

// With the core gone, a refresh leaves the drive without sections; the folder the host still
// shows then holds the refresh entry, so that the user refreshes again there once the core is
// back, without going up a level.
TEST_F(PluginTest, TheRefreshEntryStaysInAFolderOfADriveWithoutSections) {
    ASSERT_EQ(list("\\Local\\Vol").size(), 7u);
    // The tree in use still has its sections; only the refresh that follows drops it, so that the
    // next listing meets the missing program.
    std::filesystem::remove(test::fsPath(folder.corePath()));
    ASSERT_EQ(execute("\\Local\\Vol\\~UPDATE~", "open"), -2);
    std::vector<Listed> listed = list("\\Local\\Vol");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "~UPDATE~");
    EXPECT_EQ(listed[0].attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The drive has no sections to compare a name with, so a folder that never existed is treated
    // like Vol.
    EXPECT_EQ(list("\\Local\\Elsewhere").size(), 1u) << "any folder of the empty drive";
    EXPECT_TRUE(list("\\Local\\Vol\\A").empty()) << "no deeper";
    EXPECT_TRUE(list("\\Nowhere\\Vol").empty()) << "no other drive";
    WideString folderPath = hostPath("\\Local\\Vol\\");
    p->FsStatusInfoW(folderPath.data(), 0, 3);
    // During a copy the folder must look empty, or the host would take the refresh entry along as
    // one of the files.
    EXPECT_TRUE(list("\\Local\\Vol").empty()) << "inside a copy: no file in it";
    p->FsStatusInfoW(folderPath.data(), 1, 3);

    folder.installFakeCore("connect\nwritefile doc.json 4096\n");
    // The core alone changes nothing, as the tree of the empty drive is still in use; the refresh
    // is what drops it.
    ASSERT_EQ(execute("\\Local\\Vol\\~UPDATE~", "open"), -2);
    EXPECT_EQ(list("\\Local\\Vol").size(), 7u) << "the core back: the items again";
    EXPECT_TRUE(list("\\Local\\Elsewhere").empty()) << "a drive with sections: no such folder";
}

// The file holds what the properties window shows: no zero, the name the item is listed by.
TEST_F(PluginTest, CopyingOutAnItemWithControlCharacters) {
    folder.writeFile("core/doc.json", R"({"v": [{"n": "Z\u0000q", "shown": "s\u0000t"}]})");
    const std::vector<Listed> items = list("\\Local\\Vol");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Z q");
    const std::string target = folder.path("copy.txt");
    ASSERT_EQ(getFile("\\Local\\Vol\\Z q", target), 0);
    // The empty string at the end of the list stands for the blank line that closes the file.
    std::string expected;
    for (const char* line :
         {"Item: Z q", "Value: s t", "Attributes:", "n = Z q", "shown = s t", ""})
        expected += std::string(line) + LINE_END;
    EXPECT_EQ(fileBytes(target), expected);
}

// An existing file is replaced only with the overwrite flag, which the host sets after it
// asked the user.
TEST_F(PluginTest, CopyingOutOverAnExistingFile) {
    list("\\Local\\Plain");
    // Longer than the new content, so a file that was written over but not shortened would keep a
    // visible tail.
    const std::string older = "an older and much longer file that must stay or go entirely";
    const std::string target = folder.path("copy.txt");
    struct Case {
        const char* what;
        bool exists;
        DWORD attributes; // Windows file attributes
    };
#ifdef _WIN32
    const std::wstring targetName = support::widen(target);
    constexpr DWORD PROTECTING =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const Case cases[] = {
        {"missing", false, 0},
        {"normal", true, FILE_ATTRIBUTE_NORMAL},
        {"read-only", true, FILE_ATTRIBUTE_READONLY},
        {"hidden", true, FILE_ATTRIBUTE_HIDDEN},
        {"system", true, FILE_ATTRIBUTE_SYSTEM},
        {"all three", true,
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    const auto setAttributes = [&](DWORD a) {
        return SetFileAttributesW(targetName.c_str(), a) != FALSE;
    };
    // Only the three protecting attributes are compared; others that the system may set on a new
    // file are masked out.
    const auto protection = [&] { return GetFileAttributesW(targetName.c_str()) & PROTECTING; };
#else
    constexpr DWORD PROTECTING = 0;
    const Case cases[] = {{"missing", false, 0}, {"normal", true, 0}};
    const auto setAttributes = [](DWORD) { return true; };
    const auto protection = [] { return DWORD{0}; };
#endif
    const auto prepare = [&](const Case& c) {
        // The protection of the round before has to go first, because Windows does not delete a
        // read-only file. On the first round there is no file yet, so the result is not checked.
        setAttributes(0x80);
        std::filesystem::remove(test::fsPath(target));
        if (!c.exists) return;
        folder.writeFile("copy.txt", older);
        ASSERT_TRUE(setAttributes(c.attributes));
    };
    const std::string remote = "\\Local\\Plain\\Caf\xC3\xA9";
    for (const Case& c : cases) {
        for (const int flags : {0, 1}) {
            prepare(c);
            // Only an existing file without the overwrite flag is refused. In that case both the
            // old bytes and the old attributes must remain; in the others the new file has the
            // item's text and none of the three attributes.
            const int expected = c.exists && flags == 0 ? 1 : 0;
            EXPECT_EQ(getFile(remote, target, flags), expected) << c.what << ", flags " << flags;
            EXPECT_EQ(fileBytes(target), expected == 1 ? older : ITEM_FILE)
                << c.what << ", flags " << flags;
            EXPECT_EQ(protection(), expected == 1 ? c.attributes & PROTECTING : 0u)
                << c.what << ", flags " << flags << ": attributes";
        }
    }

    // The stand-in asks as a host does: no keeps the file, yes calls again with the flag.
    prepare(cases[1]);
    host::CopyOut no = host::copyOut(*p, hostPath(remote), wide(target), false);
    EXPECT_TRUE(no.asked);
    EXPECT_EQ(no.results, std::vector<int>{1});
    EXPECT_EQ(fileBytes(target), older);
    host::CopyOut yes = host::copyOut(*p, hostPath(remote), wide(target), true);
    // The first call is refused with 1 and the second, with the flag, gives 0. An answer of no
    // ends after the 1.
    EXPECT_EQ(yes.results, (std::vector<int>{1, 0}));
    EXPECT_EQ(fileBytes(target), ITEM_FILE);
    host::CopyOut fresh =
        host::copyOut(*p, hostPath(remote), wide(folder.path("fresh.txt")), false);
    EXPECT_FALSE(fresh.asked) << "nothing to ask for a new file";
    EXPECT_EQ(fresh.results, std::vector<int>{0});
    setAttributes(0x80);
}

TEST_F(PluginTest, TheValueColumn) {
    char name[16];
    EXPECT_EQ(p->FsContentGetSupportedField(0, name, nullptr, sizeof name), 11);
    EXPECT_STREQ(name, "Value");
    // The limit includes the terminating zero, so 4 bytes hold three letters.
    EXPECT_EQ(p->FsContentGetSupportedField(0, name, nullptr, 4), 11);
    EXPECT_STREQ(name, "Val");
    const struct {
        const char* name;
        int type;
    } fields[] = {{"Value", 11}, {"Number", 3}, {"Unit", 11}, {"Verdict", 11}, {"Where", 11}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p->FsContentGetSupportedField(i, name, nullptr, sizeof name), fields[i].type);
        EXPECT_STREQ(name, fields[i].name);
    }
    // The index after the last field gives 0, which is how a host finds the end of the fields.
    EXPECT_EQ(p->FsContentGetSupportedField(5, name, nullptr, sizeof name), 0);

    char contents[128], headers[128], widths[128], options[128];
    EXPECT_TRUE(p->FsContentGetDefaultView(contents, headers, widths, options, 128));
    // The doubled backslash in the source means that the module sends a backslash and the letter
    // n, not a line feed.
    EXPECT_STREQ(contents, "[=<fs>.Value]\\n[=<fs>.Number]\\n[=<fs>.Where]");
    EXPECT_STREQ(headers, "Value\\nNumber\\nWhere");
    // Half of a 1280-pixel screen beside a scroll bar: Number holds a disk's 14 digits; no
    // Verdict beside the Value that leads with it, and no Unit that the Value carries.
    EXPECT_STREQ(widths, "175,30,200,135,70");
    EXPECT_STREQ(options, "-1|0");
    // The wide form, which Double Commander prefers, gives the same texts, and cuts them as the
    // narrow one does.
    ASSERT_NE(p->FsContentGetDefaultViewW, nullptr);
    // 64 holds all four texts whole. 12 cuts the contents, headers and widths, which have 44, 20
    // and 17 characters, and leaves the four characters of the options as they are.
    for (const int maxlen : {64, 12}) {
        WCHAR wide[4][128];
        char narrow[4][128];
        ASSERT_TRUE(p->FsContentGetDefaultViewW(wide[0], wide[1], wide[2], wide[3], maxlen));
        ASSERT_TRUE(p->FsContentGetDefaultView(narrow[0], narrow[1], narrow[2], narrow[3], maxlen));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(utf8(wide[i]), narrow[i]) << "text " << i << ", maxlen " << maxlen;
    }

    std::string text;
    EXPECT_EQ(value("\\Local\\Vol\\A", &text), -3) << "no tree yet";
    list("\\Local\\Vol");
    // A field number that does not exist gives -1, while a known field without a value gives -3.
    EXPECT_EQ(value("\\Local\\Vol\\A", &text, 2048, 5), -1);
    for (int field = 1; field < 5; ++field)
        EXPECT_EQ(value("\\Local\\Vol\\A", &text, 2048, field), -3)
            << "a configuration without units gives no number, unit or verdict";
    EXPECT_EQ(value("\\Local\\Vol\\A", &text), 11);
    EXPECT_EQ(text, "42");
    EXPECT_EQ(value("\\Local\\Vol\\C", &text), 11);
    EXPECT_EQ(text, "3.5");
    EXPECT_EQ(value("\\Local\\Vol\\B", &text, 6), 11) << "6 bytes: two characters and a zero";
    EXPECT_EQ(text, "-1");
    // Here the same 6 bytes do cut: "$1F" loses its last character, and the result is still 11.
    EXPECT_EQ(value("\\Local\\Vol\\D", &text, 6), 11);
    EXPECT_EQ(text, "$1");
    EXPECT_EQ(value("\\Local\\Vol", &text), 11) << "a section has an empty value";
    EXPECT_EQ(text, "");
    EXPECT_EQ(value("\\Local\\Vol\\~UPDATE~", &text), -3);
    EXPECT_EQ(value("\\Local\\Vol\\Nope", &text), -3);
}

// A configuration with units, a template and a number: the size column takes all 64 bits of the
// number, the numeric field its GiB with the text after the double, and a disk its verdict and
// the verdict's icon.
TEST_F(PluginTest, NumbersUnitsVerdictsAndIcons) {
    // Replaces the configuration before the first listing. The square brackets in the template
    // enclose a part that goes with its value: sda has a Health and shows "Bad, " before the size.
    folder.writeFile("talvix.json", R"({"lists": [{"id": "Disks", "cmd": ["r"],
      "timelimit": 10000, "waittimer": 20, "contents": [{"path": ["d"], "primary": ["n"],
        "text": "[{Health}, ]{Size}", "number": "Size",
        "values": [{"id": "n", "hidden": true}, {"id": "v", "name": "Health", "unit": "verdict"},
                   {"id": "s", "name": "Size", "unit": "bytes"}]}]}]})");
    folder.writeFile("core/doc.json", R"({"d": [{"n": "sda", "v": "bad", "s": 5000000000000},
                                              {"n": "sdb", "s": 1024}]})");
    WIN32_FIND_DATAW fd;
    WideString path = hostPath("\\Local\\Disks");
    const HANDLE h = p->FsFindFirstW(path.data(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(utf8(fd.cFileName), "sda");
    // 5000000000000 does not fit into 32 bits: the upper half is 1164 and the lower 658067456,
    // since 1164 * 4294967296 + 658067456 gives the number again.
    EXPECT_EQ((static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow, 5000000000000u);
    ASSERT_TRUE(p->FsFindNextW(h, &fd));
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    EXPECT_EQ(fd.nFileSizeLow, 1024u);
    p->FsFindClose(h);

    std::string text;
    EXPECT_EQ(value("\\Local\\Disks\\sda", &text), 11);
    // 5000000000000 divided by 2^40, which is 1099511627776, is about 4.547, shown with one
    // decimal.
    EXPECT_EQ(text, "Bad, 4.5 TiB");
    // The Number field fills the buffer with a double and, directly after its 8 bytes, the
    // zero-terminated wide text, so the buffer is aligned for a double.
    alignas(double) unsigned char buffer[256];
    WideString sda = hostPath("\\Local\\Disks\\sda");
    ASSERT_EQ(p->FsContentGetValueW(sda.data(), 1, 0, buffer, sizeof buffer, 0), 3);
    double number = 0;
    std::memcpy(&number, buffer, sizeof number);
    EXPECT_DOUBLE_EQ(number, 5000000000000.0) << "bytes";
    EXPECT_EQ(utf8(reinterpret_cast<const WCHAR*>(buffer + sizeof number)), "4.5 TiB")
        << "the text Total Commander shows";
    // A number cannot be cut like a text: 4 bytes are fewer than a double's 8, so no value is
    // given.
    EXPECT_EQ(p->FsContentGetValueW(sda.data(), 1, 0, buffer, 4, 0), -3)
        << "no room for the double";
    EXPECT_EQ(value("\\Local\\Disks\\sda", &text, 2048, 2), 11);
    EXPECT_EQ(text, "bytes");
    EXPECT_EQ(value("\\Local\\Disks\\sda", &text, 2048, 3), 11);
    EXPECT_EQ(text, "Bad");
    EXPECT_EQ(value("\\Local\\Disks\\sdb", &text, 2048, 3), -3) << "no verdict";
    EXPECT_EQ(value("\\Local\\Disks", &text, 2048, 1), -3) << "a section has no number";

#ifdef _WIN32
    const struct {
        const char* path;
        const char* icon;
    } icons[] = {
        {"\\Local", "DRIVE"},
        {"\\Local\\Disks", "SECTION"},
        {"\\Local\\Disks\\sda", "DISK_BAD"},
        {"\\Local\\Disks\\sdb", "ITEM"},
        {"\\Local\\Disks\\~UPDATE~", "UPDATE"},
        {"\\~UPDATE~", "UPDATE"},
        {"\\", ""},
        {"\\Local\\Nothing", ""},
    };
    for (const auto& c : icons)
        for (const bool small : {true, false}) {
            host::IconAnswer answer;
            ASSERT_TRUE(host::extractIcon(*p, hostPath(c.path), small, answer));
            EXPECT_EQ(answer.name, c.icon) << c.path << (small ? " at 16" : " at 32");
            // An empty name in the table stands for a path without an icon, the root or an unknown
            // one, and then the result must be 0 as well.
            EXPECT_EQ(answer.result, *c.icon != 0 ? 1 : 0) << c.path;
        }
#endif
}

// Buffers too small for any text: nothing is written past them, and the result is the one
// for a value that is cut to fit.
TEST_F(PluginTest, TheValueColumnNeverWritesPastTheBuffer) {
    list("\\Local\\Vol");
    struct Case {
        int maxlen;
        size_t written; // bytes the text and its zero take
        const char* fieldName;
        const char* value;
    };
    // The field's name takes one byte a character and the value two. With 3 bytes the name is "Va"
    // and its zero, but the value has room for its two-byte zero only, and the third byte stays
    // untouched. With 1 byte not even that zero fits, so nothing is written. A null text means
    // there is nothing to compare.
    const Case cases[] = {{0, 0, nullptr, nullptr},
                          {1, 0, "", nullptr},
                          {2, 2, "V", ""},
                          {3, 2, "Va", ""},
                          {4, 4, "Val", "4"}};
    for (const Case& c : cases) {
        unsigned char name[16];
        std::memset(name, 0xAB, sizeof name);
        EXPECT_EQ(
            p->FsContentGetSupportedField(0, reinterpret_cast<char*>(name), nullptr, c.maxlen), 11)
            << "maxlen " << c.maxlen;
        const size_t nameBytes = c.fieldName != nullptr ? std::strlen(c.fieldName) + 1 : 0;
        if (c.fieldName != nullptr) {
            EXPECT_STREQ(reinterpret_cast<char*>(name), c.fieldName) << "maxlen " << c.maxlen;
        }
        // The bytes after the text's zero must still hold the filler, also those within maxlen
        // that the text did not need.
        for (size_t i = nameBytes; i < sizeof name; ++i)
            ASSERT_EQ(name[i], 0xAB) << "field name, maxlen " << c.maxlen << ", byte " << i;

        unsigned char value[16];
        std::memset(value, 0xAB, sizeof value);
        WideString path = hostPath("\\Local\\Vol\\A");
        EXPECT_EQ(p->FsContentGetValueW(path.data(), 0, 0, value, c.maxlen, 0), 11)
            << "maxlen " << c.maxlen;
        if (c.value != nullptr) {
            // The count leaves out the zero: 4 written bytes are one character, 2 are none. With 0
            // written the subtraction would wrap around, so cases without a value do not come
            // here.
            WideString text(c.written / 2 - 1, 0);
            std::memcpy(text.data(), value, text.size() * 2);
            EXPECT_EQ(support::narrow(text), c.value) << "maxlen " << c.maxlen;
            EXPECT_EQ(value[c.written - 1], 0) << "maxlen " << c.maxlen;
            EXPECT_EQ(value[c.written - 2], 0) << "maxlen " << c.maxlen;
        }
        for (size_t i = c.written; i < sizeof value; ++i)
            ASSERT_EQ(value[i], 0xAB) << "value, maxlen " << c.maxlen << ", byte " << i;
    }
}

namespace {

// The user's decimal separator as the system tells it: the regional settings, or LC_NUMERIC.
std::string systemDecimalSeparator() {
#ifdef _WIN32
    wchar_t separator[8] = {};
    // The returned length counts the terminating zero, so 1 is an empty separator and 0 a failure;
    // both give an empty string, which the tests report.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return {};
    return support::narrow(separator);
#else
    // The empty name takes the user's locale from the environment without changing the process's
    // own, which a test further down checks. A null result means that this locale is not
    // installed.
    const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return {};
    // Copied into a string before freelocale, as the returned text belongs to the locale object.
    const std::string separator = nl_langinfo_l(RADIXCHAR, user);
    freelocale(user);
    return separator;
#endif
}

} // namespace

// The module reads the user's decimal separator when it loads; the test layers run this once
// more under a German locale, where it is ",".
TEST_F(PluginTest, TheUsersDecimalSeparator) {
    const std::string separator = systemDecimalSeparator();
    ASSERT_FALSE(separator.empty()) << "the user's locale is not installed";
    // Set where a certain locale is wanted. Without this check, a locale that did not take effect
    // would leave "." on both sides and the test would pass without testing anything.
    if (const char* expected = std::getenv("TALVIX_EXPECT_SEPARATOR")) {
        ASSERT_EQ(separator, expected) << "the locale did not take effect";
    }
    list("\\Local\\Vol");
    std::string text;
    EXPECT_EQ(value("\\Local\\Vol\\C", &text), 11);
    EXPECT_EQ(text, "3" + separator + "5");
#ifndef _WIN32
    // Asks for the locale without changing it. Loading the module and reading a value must not
    // have touched this setting, which the whole process shares.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << "the host's own locale is its own";
#endif
}

// A real host calls setlocale(LC_ALL, "") at start (Windows: the C runtime's); the module's
// numbers follow the user's settings, never the C locale the host set: the same texts as
// without it. The locale test layers run this under a German locale, where "3.5" once became
// "3" because the C locale's decimal point was ",".
TEST_F(PluginTest, TheUsersDecimalSeparatorUnderTheHostsLocale) {
    const std::string separator = systemDecimalSeparator();
    ASSERT_FALSE(separator.empty()) << "the user's locale is not installed";
    // Copied, because a later setlocale call may overwrite the text its pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The module was loaded in SetUp, so the host's locale changes after the module has read the
    // separator and before the first value is shown.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    if (const char* expected = std::getenv("TALVIX_EXPECT_SEPARATOR")) {
        // An EXPECT lets the test go on after a failure, down to the call that restores the
        // locale; leaving here would hand the changed locale to the tests that follow.
        EXPECT_STREQ(std::localeconv()->decimal_point, expected)
            << "the host's locale did not take effect";
    }
    list("\\Local\\Vol");
    std::string text;
    EXPECT_EQ(value("\\Local\\Vol\\C", &text), 11);
    EXPECT_EQ(text, "3" + separator + "5");
    std::setlocale(LC_ALL, saved.c_str());
}

namespace {

// A file beside the tests (tests/integration/CMakeLists.txt puts them there).
std::string besideTests(const std::string& name) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(test::testProgramDirectory() / "fixtures" / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

#ifdef _WIN32
// Each platform has its own configuration and document, and the disk names must be the ones the
// module builds from that document. The wearing disk is the one whose value tells its remaining
// life, the growing one the one whose reallocated sectors increased.
const char* const DEFAULT_CONFIG = "talvix.json";
const char* const HISTORY_DOCUMENT = "kyr-history.json";
const char* const WEARING_DISK = "0 NVMe Samsung SSD 970 EVO 500GB";
const char* const GROWING_DISK = "1 WDC WD20EZRZ-00Z5HB0";
#else
const char* const DEFAULT_CONFIG = "talvix-linux.json";
const char* const HISTORY_DOCUMENT = "kyr-linux-history.json";
const char* const WEARING_DISK = "nvme0n1 Samsung SSD 970 EVO Plus 1TB";
const char* const GROWING_DISK = "sda Samsung SSD 860";
#endif

} // namespace

// The shipped configuration on a document of disks with a history: the disk says what changed,
// and its history, read from the same run, copies out as a CSV file, byte for byte.
TEST_F(PluginTest, TheDefaultConfigurationShowsADisksHistoryAndCopiesItOut) {
    std::string config = besideTests(DEFAULT_CONFIG);
    ASSERT_FALSE(config.empty());
    // Room for the fake core on a loaded machine; what is shown is the subject here.
    for (size_t at; (at = config.find("\"timelimit\": 5000")) != std::string::npos;)
        config.replace(at, 17, "\"timelimit\": 60000");
    folder.writeFile("talvix.json", config);
    folder.writeFile("core/doc.json", besideTests(HISTORY_DOCUMENT));

    const std::vector<Listed> disks = list("\\Local\\Disks");
    ASSERT_FALSE(disks.empty());
    std::string text;
    EXPECT_EQ(value(std::string("\\Local\\Disks\\") + WEARING_DISK, &text), 11);
    EXPECT_NE(text.find(", life about 6 years at this rate"), std::string::npos) << text;
    const std::string diskFile = folder.path("disk.txt");
    ASSERT_EQ(getFile(std::string("\\Local\\Disks\\") + GROWING_DISK, diskFile), 0);
    const std::string diskLines = fileBytes(diskFile);
    for (const char* line : {"Change 1 = +16 reallocated sectors in 12 days",
                             "History = 160 samples since 14 Dec 2026, 09:00 UTC"})
        EXPECT_NE(diskLines.find(std::string(line) + LINE_END), std::string::npos) << line;
#ifdef _WIN32
    // The arrow of the reason, which code page 1252 lacks, in a form it holds.
    EXPECT_NE(diskLines.find("Why = Reallocated Sectors Count (05) 8 -> 24 in 12 days; "),
              std::string::npos)
        << diskLines;
#endif

    const std::vector<Listed> files = list("\\Local\\History");
    // Two disks with two files each make 4, and the refresh entry is the fifth.
    ASSERT_EQ(files.size(), 5u) << "a CSV file and a chart for each disk with a history";
    const std::string csvName = std::string(GROWING_DISK) + ".csv";
    EXPECT_EQ(files[1].name, csvName);
    const std::string csv = "time,verdict,temperature,05 value,05 raw,C5 raw\r\n"
                            "2026-12-14T09:00:00Z,caution,36,100,8,1\r\n"
                            "2026-12-20T09:00:00Z,caution,41,100,17,2\r\n"
                            "2026-12-26T04:00:00Z,caution,32,99,24,3\r\n";
    // The size comes from the listing, before anything is copied, so the file's content must be
    // known by then.
    EXPECT_EQ(files[1].size, csv.size()) << "its size is the file's";
    EXPECT_EQ(files[1].attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(folder.coreStarts(), 1) << "the History list reads the Disks list's run";

    const std::string remote = "\\Local\\History\\" + csvName;
    const std::string target = folder.path("history.csv");
    ASSERT_EQ(getFile(remote, target), 0);
    // Unlike an item's text, which gets the system's line ends, these bytes go out unchanged.
    EXPECT_EQ(fileBytes(target), csv) << "the lines as they are, CR LF on every edition";
    host::CopyOut no = host::copyOut(*p, hostPath(remote), wide(target), false);
    EXPECT_TRUE(no.asked) << "an existing file is replaced only when the user says so";
    EXPECT_EQ(no.results, std::vector<int>{1});
    host::CopyOut yes = host::copyOut(*p, hostPath(remote), wide(target), true);
    EXPECT_EQ(yes.results, (std::vector<int>{1, 0}));
    EXPECT_EQ(fileBytes(target), csv);

    // Its properties describe the file in a few lines; they are not its samples.
    EXPECT_EQ(value(remote, &text), 11);
    EXPECT_EQ(text, "160 samples since 14 Dec 2026, 09:00 UTC");
}
