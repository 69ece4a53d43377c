// The real module in a temporary plugin folder with the fake core and fixture configurations,
// called as the file manager calls it.
#include "CopyOut.h"
#include "Listing.h"
#include "PluginFolder.h"
#include "Session.h"

#include "support/WideText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace talvix;
using talvix::test::PluginFolder;

namespace {

const char* CONFIG = R"({"lists": [
  {"id": "Vol", "cmd": ["r"], "timelimit": 10000, "waittimer": 20, "contents": [
    {"path": ["v"], "primary": ["n"], "display": "shown",
     "exec": ["eject"], "exec-params": ["one", "two words", "three"], "exec-separator": " ",
     "values": [{"id": "n"}, {"id": "shown"}]}]},
  {"id": "Plain", "cmd": ["r"], "timelimit": 10000, "waittimer": 20, "contents": [
    {"id": "Caf\u00e9", "values": [{"id": "k"}]}]}]})";

std::string document() {
    std::string longName(300, 'L');
    return R"({"k": "v\u00e9", "v": [{"n": "A", "shown": 42}, {"n": "B", "shown": -1},
             {"n": "C", "shown": 3.5}, {"n": "D", "shown": "$1F"}, {"n": "E", "k": 1},
             {"n": ")" +
           longName + R"(", "shown": "0x10"}]})";
}

// What copying out \\Local\\Plain\\Café writes.
const std::string ITEM_FILE = "Item: Caf\xE9\r\nAttributes:\r\nk = v\xE9\r\n\r\n";

std::string fileBytes(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) return "(no file)";
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct Listed {
    std::wstring name;
    DWORD attributes;
    DWORD size;
};

class PluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeFile(L"talvix.json", CONFIG);
        folder.writeFile(L"core\\doc.json", document());
        folder.installFakeCore("connect\nwritefile doc.json 4096\n");
        p = &folder.load();
        host::setRequestEcho(false);
        host::requests().clear();
        host::setRequestAnswer({});
    }

    std::vector<Listed> list(const std::wstring& path, HANDLE* first = nullptr) {
        std::vector<Listed> out;
        WIN32_FIND_DATAW fd;
        std::wstring mutablePath = path;
        HANDLE h = p->FsFindFirstW(mutablePath.data(), &fd);
        if (first != nullptr) *first = h;
        if (h == INVALID_HANDLE_VALUE) return out;
        do {
            out.push_back({fd.cFileName, fd.dwFileAttributes, fd.nFileSizeLow});
        } while (p->FsFindNextW(h, &fd));
        EXPECT_EQ(p->FsFindClose(h), 0);
        return out;
    }

    int execute(const std::wstring& path, const wchar_t* verb,
                std::wstring* remoteAfter = nullptr) {
        wchar_t remote[MAX_PATH] = {};
        path.copy(remote, MAX_PATH - 1);
        const int r = p->FsExecuteFileW(nullptr, remote, const_cast<WCHAR*>(verb));
        if (remoteAfter != nullptr) *remoteAfter = remote;
        return r;
    }

    int value(const std::wstring& path, std::wstring* text, int maxlen = 2048, int field = 0) {
        wchar_t buffer[1024];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        std::wstring mutablePath = path;
        const int r = p->FsContentGetValueW(mutablePath.data(), field, 0, buffer, maxlen, 0);
        if (text != nullptr) *text = r == 11 ? std::wstring(buffer) : L"(none)";
        return r;
    }

    PluginFolder folder;
    host::Plugin* p = nullptr;
};

} // namespace

namespace talvix::host {
void PrintTo(const Entry& e, std::ostream* os) {
    *os << support::narrow(e.name) << (e.folder ? " folder" : " file") << " size " << e.size;
}
void PrintTo(const Listing& l, std::ostream* os) {
    *os << support::narrow(l.path) << " (error " << l.error << "):";
    for (const Entry& e : l.entries) {
        *os << " [";
        PrintTo(e, os);
        *os << "]";
    }
}
} // namespace talvix::host

TEST_F(PluginTest, ListsTheRootDrivesAndSections) {
    WIN32_FIND_DATAW fd;
    std::memset(&fd, 0xAB, sizeof fd);
    wchar_t root[] = L"\\";
    HANDLE h = p->FsFindFirstW(root, &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, L"Local");
    EXPECT_EQ(fd.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(fd.nFileSizeLow, 0u);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    for (const FILETIME& t : {fd.ftCreationTime, fd.ftLastAccessTime, fd.ftLastWriteTime}) {
        EXPECT_EQ(t.dwLowDateTime, 0xFFFFFFFEu);
        EXPECT_EQ(t.dwHighDateTime, 0xFFFFFFFFu);
    }
    EXPECT_EQ(fd.dwReserved0, 0u);
    EXPECT_EQ(fd.dwReserved1, 0u);
    EXPECT_EQ(fd.cAlternateFileName[0], L'\0');
    EXPECT_EQ(fd.cAlternateFileName[13], L'\0');
    ASSERT_TRUE(p->FsFindNextW(h, &fd));
    EXPECT_STREQ(fd.cFileName, L"~UPDATE~");
    EXPECT_EQ(fd.dwFileAttributes, 0u) << "a command entry is a file";
    EXPECT_FALSE(p->FsFindNextW(h, &fd));

    const auto drive = list(L"\\Local");
    ASSERT_EQ(drive.size(), 3u);
    EXPECT_EQ(drive[0].name, L"Vol");
    EXPECT_EQ(drive[0].attributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(drive[1].name, L"Plain");
    EXPECT_EQ(drive[2].name, L"~UPDATE~");
    EXPECT_EQ(drive[2].attributes, 0u);
    EXPECT_EQ(folder.coreStarts(), 1) << "one tree, one run for both lists";
}

TEST_F(PluginTest, SectionItemsAreFilesSizedByTheirValue) {
    const auto items = list(L"\\Local\\Vol");
    ASSERT_EQ(items.size(), 7u);
    const std::pair<const wchar_t*, DWORD> expected[] = {
        {L"A", 42}, {L"B", 4294967295u}, {L"C", 0}, {L"D", 31}, {L"E", 0}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].name, expected[i].first);
        EXPECT_EQ(items[i].size, expected[i].second) << i;
        EXPECT_EQ(items[i].attributes, 0u);
    }
    EXPECT_EQ(items[5].name, std::wstring(259, L'L')) << "cut to 259 characters";
    EXPECT_EQ(items[5].size, 16u);
    EXPECT_EQ(items[6].name, L"~UPDATE~");
}

TEST_F(PluginTest, FailedListingsAndHandles) {
    SetLastError(0);
    wchar_t missing[] = L"\\Nowhere";
    WIN32_FIND_DATAW fd;
    EXPECT_EQ(p->FsFindFirstW(missing, &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(folder.coreStarts(), 1);
    EXPECT_EQ(p->FsFindFirstW(missing, &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(folder.coreStarts(), 2) << "a failed first listing keeps no tree";

    HANDLE first = nullptr, second = nullptr;
    list(L"\\", &first);
    list(L"\\Local", &second);
    EXPECT_EQ(folder.coreStarts(), 3) << "later listings use the tree in use";
    wchar_t root[] = L"\\";
    HANDLE again = p->FsFindFirstW(root, &fd);
    EXPECT_TRUE(p->FsFindNextW(again, &fd)) << "the tree's handle stays accepted";
    EXPECT_FALSE(p->FsFindNextW(reinterpret_cast<HANDLE>(0x1234), &fd));
    EXPECT_FALSE(p->FsFindNextW(INVALID_HANDLE_VALUE, &fd));

    EXPECT_EQ(execute(L"\\~UPDATE~", L"open"), -2);
    EXPECT_FALSE(p->FsFindNextW(again, &fd)) << "a handle from before the refresh";
    list(L"\\");
    EXPECT_EQ(folder.coreStarts(), 4) << "the next listing builds a new tree";
    EXPECT_FALSE(p->FsFindNextW(again, &fd)) << "still refused after the new tree";
}

// Hosts list a sub-folder before they finish the parent (a copy of a folder, a search) and
// keep several listings open; each listing keeps its own place.
TEST_F(PluginTest, NestedListingsKeepTheirOwnPlace) {
    const host::Listing drive = host::listFolder(*p, L"\\Local");
    const host::Listing section = host::listFolder(*p, L"\\Local\\Vol");
    ASSERT_EQ(drive.entries.size(), 3u);
    ASSERT_EQ(section.entries.size(), 7u);

    WIN32_FIND_DATAW fd;
    std::wstring path = L"\\Local";
    const HANDLE outer = p->FsFindFirstW(path.data(), &fd);
    ASSERT_NE(outer, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names = {fd.cFileName};
    EXPECT_EQ(host::listFolder(*p, L"\\Local\\Vol"), section) << "the inner listing";
    while (p->FsFindNextW(outer, &fd))
        names.push_back(fd.cFileName);
    p->FsFindClose(outer);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Vol", L"Plain", L"~UPDATE~"}));

    // The stand-in's recursive walk with every parent still open finds what a walk of
    // finished listings finds.
    const std::vector<host::Listing> walked = host::walkFolders(*p, L"\\", true);
    EXPECT_EQ(walked, host::walkFolders(*p, L"\\", false));
    ASSERT_EQ(walked.size(), 4u);
    EXPECT_EQ(walked[1], drive);
    EXPECT_EQ(walked[2], section);
    EXPECT_EQ(folder.coreStarts(), 1);
}

TEST_F(PluginTest, InterleavedListingsAndAFailedOneBetween) {
    const host::Listing vol = host::listFolder(*p, L"\\Local\\Vol");
    const host::Listing plain = host::listFolder(*p, L"\\Local\\Plain");
    std::vector<size_t> steps;
    const std::vector<host::Listing> listed = host::listInterleaved(
        *p, {L"\\Local\\Vol", L"\\Local\\Nope", L"\\Local\\Plain", L"\\Nowhere"}, &steps);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], vol);
    EXPECT_EQ(listed[2], plain);
    for (const size_t failed : {1u, 3u}) {
        EXPECT_TRUE(listed[failed].entries.empty());
        EXPECT_EQ(listed[failed].error, static_cast<DWORD>(ERROR_NO_MORE_FILES));
    }
    EXPECT_EQ(steps.size(), vol.entries.size() + plain.entries.size());
    EXPECT_EQ(steps[0], 0u);
    EXPECT_EQ(steps[1], 2u) << "the second listing started before the first went on";

    // A failed first listing while one is open, and after one entry of it.
    WIN32_FIND_DATAW fd;
    std::wstring path = L"\\Local\\Vol";
    const HANDLE h = p->FsFindFirstW(path.data(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<host::Entry> entries = {{fd.cFileName, false, fd.nFileSizeLow}};
    for (std::wstring missing : {L"\\Local\\Nope", L"\\Nowhere"})
        EXPECT_EQ(p->FsFindFirstW(missing.data(), &fd), INVALID_HANDLE_VALUE);
    while (p->FsFindNextW(h, &fd))
        entries.push_back(
            {fd.cFileName, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, fd.nFileSizeLow});
    EXPECT_EQ(entries, vol.entries);
    p->FsFindClose(h);
    EXPECT_FALSE(p->FsFindNextW(h, &fd)) << "a closed listing";
}

TEST_F(PluginTest, AMissingConfigurationShowsTheDriveAndItsCommand) {
    std::filesystem::remove(folder.dir() + L"talvix.json");
    const auto root = list(L"\\");
    ASSERT_EQ(root.size(), 2u);
    EXPECT_EQ(root[0].name, L"Local");
    const auto drive = list(L"\\Local");
    ASSERT_EQ(drive.size(), 1u);
    EXPECT_EQ(drive[0].name, L"~UPDATE~");
}

TEST_F(PluginTest, PropertiesVerbs) {
    EXPECT_EQ(execute(L"\\", L"properties"), 0) << "the about box needs no tree";
    ASSERT_EQ(host::requests().size(), 1u);
    const host::RequestRecord& about = host::requests()[0];
    EXPECT_EQ(about.pluginNr, 3);
    EXPECT_EQ(about.type, 8);
    EXPECT_EQ(about.title, L"Talvix");
    EXPECT_NE(about.text.find(L"\r\n"), std::wstring::npos) << "two lines";
    EXPECT_FALSE(about.hadBuffer);
    EXPECT_EQ(about.maxlen, 0);

    EXPECT_EQ(execute(L"\\Local\\Vol\\A", L"properties"), 1) << "no tree in use yet";
    list(L"\\Local\\Vol");
    EXPECT_EQ(execute(L"\\Local\\Vol\\~UPDATE~", L"properties"), 1);
    EXPECT_EQ(execute(L"\\Local\\Vol\\Nope", L"properties"), 1);
    EXPECT_EQ(execute(L"\\Local\\Vol\\A", L"Properties"), -1) << "verbs are case-sensitive";
    EXPECT_EQ(execute(L"\\Local\\Vol\\A", L"Open"), -1);
    EXPECT_EQ(execute(L"\\Local\\Vol\\A", L"quickview"), -1);
}

TEST_F(PluginTest, OpeningTheCommandEntryRefreshes) {
    list(L"\\Local");
    std::wstring remote;
    EXPECT_EQ(execute(L"\\Local\\~UPDATE~", L"open", &remote), -2);
    EXPECT_EQ(remote, L"\\Local\\");
    std::wstring text;
    EXPECT_EQ(value(L"\\Local\\Vol\\A", &text), -3) << "no tree until the next listing";
    list(L"\\");
    EXPECT_EQ(execute(L"\\~UPDATE~", L"open", &remote), -2);
    EXPECT_EQ(remote, L"\\");
    EXPECT_EQ(execute(L"\\~UPDATE~", L"open"), 1) << "nothing to open without a tree";
}

TEST_F(PluginTest, ActionsBehindTheParameterDialog) {
    list(L"\\Local\\Vol");
    EXPECT_EQ(execute(L"\\Local\\Plain\\Caf\u00e9", L"open"), 1) << "an item without an action";
    EXPECT_TRUE(host::requests().empty());

    host::setRequestAnswer({false, std::nullopt});
    EXPECT_EQ(execute(L"\\Local\\Vol\\A", L"open"), -1) << "cancelled";
    ASSERT_EQ(host::requests().size(), 1u);
    const host::RequestRecord& dialog = host::requests()[0];
    EXPECT_EQ(dialog.type, 0);
    EXPECT_EQ(dialog.title, L"Refresh routine");
    EXPECT_EQ(dialog.text, L"Select param");
    EXPECT_EQ(dialog.prefilled, L"one,\"two words\",three");
    EXPECT_EQ(dialog.maxlen, 255);
    EXPECT_EQ(folder.coreStarts(), 1) << "cancelling runs nothing";

    host::setRequestAnswer({true, L"chosen, with a comma"});
    EXPECT_EQ(execute(L"\\Local\\Vol\\A", L"open"), 0);
    EXPECT_EQ(folder.coreStarts(), 2) << "the action ran the core once";
    std::wstring text;
    EXPECT_EQ(value(L"\\Local\\Vol\\A", &text), 11) << "the tree stays in use";
    EXPECT_EQ(text, L"42");
}

TEST_F(PluginTest, CopyingAnItemOut) {
    list(L"\\Local\\Plain");
    const std::wstring target = folder.dir() + L"copy.txt";
    std::wstring remote = L"\\Local\\Plain\\Caf\u00e9", local = target;
    EXPECT_EQ(p->FsGetFileW(remote.data(), local.data(), 0, nullptr), 0);
    EXPECT_EQ(fileBytes(target), ITEM_FILE) << "content lines with CR LF, in the ANSI code page";

    std::wstring command = L"\\Local\\Plain\\~UPDATE~", nowhere = L"\\Local\\Nope";
    EXPECT_EQ(p->FsGetFileW(command.data(), local.data(), 0, nullptr), 2);
    EXPECT_EQ(p->FsGetFileW(nowhere.data(), local.data(), 0, nullptr), 2);
    std::wstring unwritable = folder.dir() + L"no\\such\\folder\\x.txt";
    EXPECT_EQ(p->FsGetFileW(remote.data(), unwritable.data(), 0, nullptr), 4);

    wchar_t any[] = L"x";
    SetLastError(77);
    EXPECT_EQ(p->FsPutFileW(any, any, 0), 6);
    EXPECT_FALSE(p->FsDeleteFileW(any));
    EXPECT_EQ(GetLastError(), 77u);
}

// An existing file is replaced only with the overwrite flag, which the host sets after it
// asked the user.
TEST_F(PluginTest, CopyingOutOverAnExistingFile) {
    list(L"\\Local\\Plain");
    const std::string older = "an older and much longer file that must stay or go entirely";
    const std::wstring target = folder.dir() + L"copy.txt";
    constexpr DWORD PROTECTING =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    struct Case {
        const char* what;
        bool exists;
        DWORD attributes;
    };
    const Case cases[] = {
        {"missing", false, 0},
        {"normal", true, FILE_ATTRIBUTE_NORMAL},
        {"read-only", true, FILE_ATTRIBUTE_READONLY},
        {"hidden", true, FILE_ATTRIBUTE_HIDDEN},
        {"system", true, FILE_ATTRIBUTE_SYSTEM},
        {"all three", true,
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
    };
    const auto prepare = [&](const Case& c) {
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove(target);
        if (!c.exists) return;
        folder.writeFile(L"copy.txt", older);
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), c.attributes));
    };
    std::wstring remote = L"\\Local\\Plain\\Caf\u00e9";
    for (const Case& c : cases) {
        for (const int flags : {0, 1}) {
            prepare(c);
            std::wstring local = target;
            const int expected = c.exists && flags == 0 ? 1 : 0;
            EXPECT_EQ(p->FsGetFileW(remote.data(), local.data(), flags, nullptr), expected)
                << c.what << ", flags " << flags;
            EXPECT_EQ(fileBytes(target), expected == 1 ? older : ITEM_FILE)
                << c.what << ", flags " << flags;
            const DWORD after = GetFileAttributesW(target.c_str()) & PROTECTING;
            EXPECT_EQ(after, expected == 1 ? c.attributes & PROTECTING : 0u)
                << c.what << ", flags " << flags << ": attributes";
        }
    }

    // The stand-in asks as a host does: no keeps the file, yes calls again with the flag.
    prepare(cases[2]);
    host::CopyOut no = host::copyOut(*p, remote, target, false);
    EXPECT_TRUE(no.asked);
    EXPECT_EQ(no.results, std::vector<int>{1});
    EXPECT_EQ(fileBytes(target), older);
    host::CopyOut yes = host::copyOut(*p, remote, target, true);
    EXPECT_EQ(yes.results, (std::vector<int>{1, 0}));
    EXPECT_EQ(fileBytes(target), ITEM_FILE);
    host::CopyOut fresh = host::copyOut(*p, remote, folder.dir() + L"fresh.txt", false);
    EXPECT_FALSE(fresh.asked) << "nothing to ask for a new file";
    EXPECT_EQ(fresh.results, std::vector<int>{0});
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(PluginTest, TheValueColumn) {
    char name[16];
    EXPECT_EQ(p->FsContentGetSupportedField(0, name, nullptr, sizeof name), 11);
    EXPECT_STREQ(name, "Value");
    EXPECT_EQ(p->FsContentGetSupportedField(0, name, nullptr, 4), 11);
    EXPECT_STREQ(name, "Val");
    EXPECT_EQ(p->FsContentGetSupportedField(1, name, nullptr, sizeof name), 0);

    char contents[64], headers[64], widths[64], options[64];
    EXPECT_TRUE(p->FsContentGetDefaultView(contents, headers, widths, options, 64));
    EXPECT_STREQ(contents, "[=<fs>.Value]");
    EXPECT_STREQ(headers, "Value");
    EXPECT_STREQ(widths, "150,30,150");
    EXPECT_STREQ(options, "-1|0");

    std::wstring text;
    EXPECT_EQ(value(L"\\Local\\Vol\\A", &text), -3) << "no tree yet";
    list(L"\\Local\\Vol");
    EXPECT_EQ(value(L"\\Local\\Vol\\A", &text, 2048, 1), -1);
    EXPECT_EQ(value(L"\\Local\\Vol\\A", &text), 11);
    EXPECT_EQ(text, L"42");
    EXPECT_EQ(value(L"\\Local\\Vol\\C", &text), 11);
    EXPECT_EQ(text, L"3.5");
    EXPECT_EQ(value(L"\\Local\\Vol\\B", &text, 6), 11) << "6 bytes: two characters and a zero";
    EXPECT_EQ(text, L"-1");
    EXPECT_EQ(value(L"\\Local\\Vol\\D", &text, 6), 11);
    EXPECT_EQ(text, L"$1");
    EXPECT_EQ(value(L"\\Local\\Vol", &text), 11) << "a section has an empty value";
    EXPECT_EQ(text, L"");
    EXPECT_EQ(value(L"\\Local\\Vol\\~UPDATE~", &text), -3);
    EXPECT_EQ(value(L"\\Local\\Vol\\Nope", &text), -3);
}

// Buffers too small for any text: nothing is written past them, and the result is the one
// for a value that is cut to fit.
TEST_F(PluginTest, TheValueColumnNeverWritesPastTheBuffer) {
    list(L"\\Local\\Vol");
    struct Case {
        int maxlen;
        size_t written; // bytes the text and its zero take
        const char* fieldName;
        const wchar_t* value;
    };
    const Case cases[] = {{0, 0, nullptr, nullptr},
                          {1, 0, "", nullptr},
                          {2, 2, "V", L""},
                          {3, 2, "Va", L""},
                          {4, 4, "Val", L"4"}};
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
        for (size_t i = nameBytes; i < sizeof name; ++i)
            ASSERT_EQ(name[i], 0xAB) << "field name, maxlen " << c.maxlen << ", byte " << i;

        unsigned char value[16];
        std::memset(value, 0xAB, sizeof value);
        std::wstring path = L"\\Local\\Vol\\A";
        EXPECT_EQ(p->FsContentGetValueW(path.data(), 0, 0, value, c.maxlen, 0), 11)
            << "maxlen " << c.maxlen;
        if (c.value != nullptr) {
            std::wstring text(c.written / 2 - 1, L'\0');
            std::memcpy(text.data(), value, text.size() * 2);
            EXPECT_EQ(text, c.value) << "maxlen " << c.maxlen;
            EXPECT_EQ(value[c.written - 1], 0) << "maxlen " << c.maxlen;
            EXPECT_EQ(value[c.written - 2], 0) << "maxlen " << c.maxlen;
        }
        for (size_t i = c.written; i < sizeof value; ++i)
            ASSERT_EQ(value[i], 0xAB) << "value, maxlen " << c.maxlen << ", byte " << i;
    }
}

// The module reads the user's decimal separator when it loads; the test layers run this once
// more under a German locale, where it is ",".
TEST_F(PluginTest, TheUsersDecimalSeparator) {
    wchar_t separator[8] = {};
    ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8), 1);
    wchar_t expected[8] = {};
    if (GetEnvironmentVariableW(L"TALVIX_EXPECT_SEPARATOR", expected, 8) > 0) {
        ASSERT_STREQ(separator, expected) << "the locale did not take effect";
    }
    list(L"\\Local\\Vol");
    std::wstring text;
    EXPECT_EQ(value(L"\\Local\\Vol\\C", &text), 11);
    EXPECT_EQ(text, std::wstring(L"3") + separator + L"5");
}
