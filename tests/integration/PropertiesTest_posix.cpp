// The properties window in Double Commander: a form through the host's extension interface,
// read back from what the stand-in's DialogBoxLFM and SendDlgMsg received; a message box
// through the request callback where that interface is missing or its record is not one the
// module knows.
#include "Listing.h"
#include "PluginFolder.h"
#include "PropertiesProbe.h"
#include "Session.h"
#include "StandInExtension.h"

#include <gtest/gtest.h>

using namespace talvix;
using talvix::test::hostPath;
using talvix::test::PluginFolder;
using talvix::test::utf8;

namespace {

// One list, "Vol", whose records come from the array under "v". "n" is the primary value, so it
// names the entry in the path, as in \Local\Vol\C, and "free" is what the "Value:" line shows. The
// ids must match the keys in the JSON that the fake core writes.
const char* CONFIG = R"({"lists": [{"id": "Vol", "cmd": ["r"], "timelimit": 10000,
  "waittimer": 20, "contents": [{"path": ["v"], "primary": ["n"], "display": "free",
  "values": [{"id": "n"}, {"id": "free"}]}]}]})";

// Expected for record C whichever way it is shown. The last, empty entry stands for the line after
// the final line break.
const std::vector<std::string> LINES = {
    "Item: C", "Value: 42", "Attributes:", "n = C", "free = 42", ""};

struct Shown {
    host::PropertiesView view;
    host::DialogRecord dialogs;
    std::vector<host::RequestRecord> requests;
};

// Runs one whole session in a fresh plugin folder and returns the results by value, so they can be
// checked after the folder object is gone.
Shown showProperties(host::ExtensionOffer offer, const std::string& path) {
    PluginFolder folder;
    folder.writeFile("talvix.json", CONFIG);
    // The doubled backslashes keep the zero and the line break as JSON escapes, so each write
    // command stays on one line of the behaviour script.
    folder.installFakeCore("connect\nwrite {\"v\": [{\"n\": \"C\", \"free\": 42}, {\"n\": "
                           "\"Odd\", \"free\": \"a\\u0000b\\r\\nc\"}]}\n");
    // The offer must be set before the load; it goes back to packed right after, so a test's
    // choice doesn't carry over to later loads.
    host::setExtensionOffer(offer);
    host::Plugin& p = folder.load();
    host::setExtensionOffer(host::ExtensionOffer::packed);
    host::setRequestEcho(false);
    host::setRequestAnswer({});
    // Cleared before the listing, so a test that expects no requests covers the listing too.
    host::requests().clear();
    host::listFolder(p, hostPath("\\Local\\Vol"));
    Shown s;
    s.view = host::showProperties(p, nullptr, hostPath(path));
    s.dialogs = host::dialogs();
    s.requests = host::requests();
    return s;
}

std::vector<std::string> linesOf(const host::PropertiesView& v) {
    std::vector<std::string> lines;
    for (const auto& line : v.lines)
        lines.push_back(support::narrow(line));
    return lines;
}

} // namespace

TEST(Properties, AFormThroughTheExtensionInterface) {
    for (const auto offer : {host::ExtensionOffer::packed, host::ExtensionOffer::aligned}) {
        const Shown s = showProperties(offer, "\\Local\\Vol\\C");
        const host::PropertiesView& v = s.view;
        EXPECT_EQ(v.result, 0);
        ASSERT_TRUE(v.shown);
        EXPECT_EQ(s.dialogs.shown, 1);
        EXPECT_EQ(support::narrow(v.caption), "Vescara");
        EXPECT_EQ(support::narrow(v.className), "TDialogBox");
        EXPECT_EQ(v.clientWidth, 418);
        EXPECT_EQ(v.clientHeight, 281);
        EXPECT_EQ(v.position, "poScreenCenter");
        EXPECT_TRUE(v.readOnly && v.multiLine && v.verticalScroll);
        EXPECT_FALSE(v.horizontalScroll);
        EXPECT_EQ(linesOf(v), LINES) << "set through DM_SETTEXT when the dialog starts";
        EXPECT_TRUE(s.requests.empty());
    }
}

TEST(Properties, AMessageBoxWithoutAUsableExtensionInterface) {
    // No interface and a record of the wrong size must end the same way: result 0 and exactly one
    // request.
    for (const auto offer : {host::ExtensionOffer::none, host::ExtensionOffer::wrongSize}) {
        const Shown s = showProperties(offer, "\\Local\\Vol\\C");
        EXPECT_EQ(s.view.result, 0);
        EXPECT_FALSE(s.view.shown);
        EXPECT_EQ(s.dialogs.shown, 0) << "no form for a record the module does not know";
        ASSERT_EQ(s.requests.size(), 1u);
        const host::RequestRecord& r = s.requests[0];
        EXPECT_EQ(r.type, 8);
        EXPECT_EQ(r.title, "Vescara");
        std::string text;
        // Each entry gets a line break, the empty one too, so the text ends in "free = 42\n\n".
        for (const auto& line : LINES)
            text += line + "\n";
        EXPECT_EQ(r.text, text);
        EXPECT_FALSE(r.hadBuffer);
    }
}

// A zero or a line break inside a value shows as a space; every content line stays one line.
TEST(Properties, EachContentLineIsOneMemoLine) {
    const Shown s = showProperties(host::ExtensionOffer::packed, "\\Local\\Vol\\Odd");
    ASSERT_TRUE(s.view.shown);
    // Replaced one for one: the zero gives one space, CR and LF give two, hence "a b  c".
    EXPECT_EQ(linesOf(s.view),
              (std::vector<std::string>{"Item: Odd", "Value: a b  c", "Attributes:", "n = Odd",
                                        "free = a b  c", ""}));
}

TEST(Properties, NoneForACommandEntry) {
    // The usable packed offer shows that the entry, not a missing interface, keeps the form away.
    // The result is 1 here, against 0 when something was shown.
    const Shown s = showProperties(host::ExtensionOffer::packed, "\\Local\\Vol\\~UPDATE~");
    EXPECT_EQ(s.view.result, 1);
    EXPECT_FALSE(s.view.shown);
    EXPECT_EQ(s.dialogs.shown, 0);
    EXPECT_TRUE(s.requests.empty());
}
