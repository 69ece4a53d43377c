// Resolving paths: content lines, values, commands and actions.
#include "TreeFixture.h"

#include "support/CommaText.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace talvix;
using namespace talvix::tree;
using talvix::test::runnerDouble;
using talvix::test::TreeTest;

namespace {

using Lines = std::vector<std::string>;

// Vol takes its items from the array "v", names them by "n" and shows "free" as their value; its
// "exec" gives them an action. Info's content has no path, so it reads "host" from the top of the
// document, and its item takes the content's id, Host, as its name.
const char* CONFIG = R"({"lists": [
  {"id": "Vol", "cmd": ["v"], "contents": [
     {"path": ["v"], "primary": ["n"], "display": "free", "exec": ["eject"],
      "exec-params": ["now", "a b"], "exec-separator": " ",
      "values": [{"id": "n"}, {"id": "free"}]}]},
  {"id": "Info", "cmd": ["i"], "contents": [{"id": "Host", "values": [{"id": "host"}]}]}]})";

// D has no "free", which gives an item whose value is empty.
const char* DOC = R"({"host": "pc", "v": [{"n": "C", "free": 42}, {"n": "D"}]})";

} // namespace

TEST_F(TreeTest, ContentLinesOfEachLevel) {
    auto t = build(CONFIG, DOC);
    const Lines itemC = {"Item: C", "Value: 42", "Attributes:", "n = C", "free = 42", ""};
    const Lines itemD = {"Item: D", "Attributes:", "n = D", ""};
    const Lines host = {"Item: Host", "Attributes:", "host = pc", ""};
    // The drive's own lines end without a blank one, unlike an item's. The root path shows just
    // these, while the drive's path adds the sections.
    const Lines drive = {"Item: Local", "Attributes:", "name = Local"};

    EXPECT_EQ(lines(*t, "\\"), drive);
    EXPECT_EQ(lines(*t, "\\Local\\Vol\\C"), itemC);
    // A path that goes on below an item still resolves to that item.
    EXPECT_EQ(lines(*t, "\\Local\\Vol\\C\\extra"), itemC);
    EXPECT_EQ(lines(*t, "\\Local\\Vol\\D"), itemD) << "no Value line for an empty display";
    // A section's text is its items' texts one after another, each bringing its own closing blank
    // line.
    Lines section = itemC;
    section.insert(section.end(), itemD.begin(), itemD.end());
    EXPECT_EQ(lines(*t, "\\Local\\Vol"), section);

    // The drive's text sets a blank line before and after each group heading and one more behind
    // the group. With the blank that ends item D, two blank lines therefore stand before "Group:
    // Info".
    Lines whole = drive;
    whole.push_back("");
    whole.push_back("Group: Vol");
    whole.push_back("");
    whole.insert(whole.end(), section.begin(), section.end());
    whole.push_back("");
    whole.push_back("Group: Info");
    whole.push_back("");
    whole.insert(whole.end(), host.begin(), host.end());
    whole.push_back("");
    EXPECT_EQ(lines(*t, "\\Local"), whole);
    EXPECT_EQ(lines(*t, "\\Local\\"), whole);
}

TEST_F(TreeTest, ADriveWithoutSections) {
    {
        // The configuration gives lists, none of which finds data: the drive as it stands.
        auto t = build(R"({"lists": [{"id": "Vol", "contents": [{"path": ["none"]}]}]})");
        EXPECT_EQ(lines(*t, "\\Local"),
                  (Lines{"Item: Local", "Attributes:", "name = Local",
                         "Vol = not shown: the path [none] finds no \"none\" in the core "
                         "program's document",
                         ""}));
    }
    // Both builds work with the same runner double, so what the first one left in it is cleared
    // before the second.
    test::runnerDouble().reset();
    // No configuration: the drive says so, naming the file.
    auto t = build("{}");
    const Lines got = lines(*t, "\\Local");
    // An ASSERT, because the checks below index up to got[4] and must not run on a shorter list.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(Lines(got.begin(), got.begin() + 3),
              (Lines{"Item: Local", "Attributes:", "name = Local"}));
    // rfind with position 0 can match at the start alone, so this is a test for a prefix. The rest
    // of the line, after "in ", depends on where the test runs and is not compared.
    EXPECT_EQ(
        got[3].rfind("configuration = none: talvix-tree-test-ADriveWithoutSections.json in ", 0),
        0u)
        << got[3];
    EXPECT_EQ(got[4], "");
}

TEST_F(TreeTest, CommandEntriesAndUnknownPaths) {
    auto t = build(CONFIG, DOC);
    // The command entry exists at the root, in the drive and in a section. It is found in lower
    // case too, but the value comes back in the one spelling ~UPDATE~.
    for (const char* path : {"\\~UPDATE~", "\\Local\\~update~", "\\Local\\Vol\\~UPDATE~"}) {
        const Resolved r = resolve(*t, path);
        EXPECT_TRUE(r.result && r.isCmd) << path;
        EXPECT_EQ(r.value, "~UPDATE~") << path;
        EXPECT_TRUE(r.sl.empty()) << path;
        EXPECT_FALSE(r.canUpdate) << path;
    }
    for (const char* path : {"\\Nope", "\\Local\\Nope", "\\Local\\Vol\\Nope"}) {
        // Passes tryExec as true to show that a failed lookup leaves it and the parameters
        // untouched. A caller must therefore look at result first: tryExec still being true does
        // not mean that an action ran.
        const Resolved r = resolve(*t, path, true);
        EXPECT_FALSE(r.result) << path;
        EXPECT_TRUE(r.sl.empty() && r.value.empty() && !r.canUpdate && !r.isCmd) << path;
        EXPECT_TRUE(r.tryExec) << path << ": left as passed";
        EXPECT_EQ(r.execParams, Lines{"in"}) << path;
    }
    const Resolved root = resolve(*t, "\\");
    EXPECT_TRUE(root.result && !root.isCmd && root.value.empty());
}

// The Value column reads shownValue: on every kind of path it gives what getPath gives as the
// value, and nothing where getPath finds nothing or a command.
TEST_F(TreeTest, ShownValueIsGetPathsValue) {
    auto t = build(CONFIG, DOC);
    for (const char* path :
         {"\\", "\\Local", "\\local\\", "\\Local\\Vol", "\\Local\\vol\\c", "\\Local\\Vol\\D",
          "\\Local\\Vol\\C\\extra", "\\Local\\Info\\Host", "\\~UPDATE~", "\\Local\\~update~",
          "\\Local\\Vol\\~UPDATE~", "\\Nope", "\\Local\\Nope", "\\Local\\Vol\\Nope"}) {
        const Resolved r = resolve(*t, path);
        const auto shown = t->shownValue(path);
        // shownValue gives an optional so that "found, but empty" differs from "not found". The
        // ASSERT compares that difference before the texts are looked at.
        ASSERT_EQ(shown.has_value(), r.result && !r.isCmd) << path;
        EXPECT_EQ(shown.value_or("(none)"), r.result && !r.isCmd ? r.value : "(none)") << path;
    }
    EXPECT_EQ(t->shownValue("\\Local\\Vol\\C"), "42");
    // A section is found and has no value of its own: the optional holds an empty text.
    EXPECT_EQ(t->shownValue("\\Local\\Vol"), "");
}

TEST_F(TreeTest, Actions) {
    auto t = build(CONFIG, DOC);
    // Drops the calls recorded up to here, so that the counts below concern the action alone.
    runnerDouble().calls.clear();

    // Without tryExec the path is just looked up: canUpdate says that an action exists, execParams
    // receives the parameters from the configuration, and nothing is run.
    const Resolved offer = resolve(*t, "\\Local\\Vol\\C");
    EXPECT_TRUE(offer.canUpdate);
    EXPECT_FALSE(offer.tryExec);
    EXPECT_EQ(offer.execParams, (Lines{"now", "a b"})) << "a copy of the item's parameters";
    EXPECT_EQ(offer.value, "42");
    EXPECT_TRUE(runnerDouble().calls.empty());

    // With tryExec the caller's parameters are used and come back as they were, not replaced by
    // the "now" and "a b" of the configuration. tryExec staying true tells that the item had an
    // action to run.
    const Resolved run = resolve(*t, "\\Local\\Vol\\C", true, {"chosen, with comma"});
    EXPECT_TRUE(run.tryExec);
    EXPECT_EQ(run.execParams, Lines{"chosen, with comma"}) << "unchanged";
    ASSERT_EQ(runnerDouble().calls.size(), 1u);
    EXPECT_EQ(runnerDouble().calls[0].exename, "C:\\plugin\\core\\kyr.exe");
    // CONFIG gives the action no times, so 10000 and 1000 are what it gets by default.
    EXPECT_EQ(runnerDouble().calls[0].timelimit, 10000);
    EXPECT_EQ(runnerDouble().calls[0].waittimer, 1000);

    // Host has no "exec": the tryExec passed as true comes back false, and the parameters stay as
    // passed. This is how a found item without an action differs from an unknown path, which
    // leaves tryExec alone.
    const Resolved none = resolve(*t, "\\Local\\Info\\Host", true);
    EXPECT_FALSE(none.canUpdate);
    EXPECT_FALSE(none.tryExec);
    EXPECT_EQ(none.execParams, Lines{"in"});
    EXPECT_EQ(runnerDouble().calls.size(), 1u) << "no action, no run";
}

TEST(StringListAddDelimiter, EndsInExactlyCountBlankLines) {
    struct Case {
        Lines before;
        int count;
        Lines after;
    };
    // Trailing blank lines are cut or added until the count is met: two become one for count 1,
    // and both go for count 0. A blank line between others is kept, and a negative count adds
    // nothing.
    const Case cases[] = {
        {{}, 2, {"", ""}},  {{"x", "", ""}, 1, {"x", ""}},
        {{"", ""}, 0, {}},  {{"a", "", "b"}, 1, {"a", "", "b", ""}},
        {{"a"}, -3, {"a"}},
    };
    for (const Case& c : cases) {
        Lines sl = c.before;
        tdtDriveInfoList::StringListAddDelimiter(sl, c.count);
        EXPECT_EQ(sl, c.after) << ::testing::PrintToString(c.before) << " " << c.count;
    }
}

TEST(CommaText, QuotesWhatNeedsIt) {
    // A blank, a comma, a quote or a tab makes an entry need quotes, and a quote inside is
    // doubled: say "hi" becomes "say ""hi""".
    EXPECT_EQ(support::commaText({"now", "a b", "x,y", "say \"hi\"", "tab\there"}),
              "now,\"a b\",\"x,y\",\"say \"\"hi\"\"\",\"tab\there\"");
    EXPECT_EQ(support::commaText({}), "");
    // A single empty entry is written as two quotes, because without them it would look like the
    // empty list above. In a longer list the commas already mark the empty place, so there it
    // stays bare.
    EXPECT_EQ(support::commaText({""}), "\"\"");
    EXPECT_EQ(support::commaText({"a", "", "b"}), "a,,b");
}

TEST_F(TreeTest, NoControlCharacterReachesWhatTheHostShows) {
    // NUL, an escape sequence, a tab, a line break and DEL, as a core may report them from a
    // disk's descriptor, and a C1 control in a unit (the core's output loses it to the ANSI
    // code page).
    const std::string dirty = R"(A\u0000B\u001b[31mC\tD\nE\u007fF)";
    // Each control character becomes one blank. Of the escape sequence just the ESC byte is
    // replaced, so its "[31m" remains as ordinary text.
    const std::string clean = "A B [31mC D E F";
    const std::string unit = dirty + R"(\u009bG)";
    const std::string doc = R"({"disks": [{"name": "sda", "model": ")" + dirty +
                            R"(", "temp": 40}], "o": {"model": ")" + dirty + R"("}})";
    // The same dirty text comes in by two ways, as a model from the document and as a unit from
    // the configuration, and is shown through a template, a display field, a label's line and the
    // Number column.
    auto t = build(R"({"lists": [{"id": "S", "contents": [
        {"path": ["disks"], "primary": ["name"], "text": "{model}, {temp}", "number": "temp",
         "values": [{"id": "name"}, {"id": "model", "label": "Model"},
                    {"id": "temp", "unit": ")" +
                       unit + R"("}]},
        {"id": "plain", "path": ["o"], "display": "model", "values": [{"id": "model"}]}]}]})",
                   doc);
    const auto shownClean = [](const std::string& text) {
        return std::none_of(text.begin(), text.end(),
                            [](char c) {
                                // Without the cast, bytes from 0x80 up would be negative where
                                // char is signed, and would count as below 0x20. U+009B is looked
                                // for as the pair C2 9B, since the byte 9B alone may be part of a
                                // harmless character.
                                const auto u = static_cast<unsigned char>(c);
                                return u < 0x20 || u == 0x7F;
                            }) &&
               text.find("\xC2\x9B") == std::string::npos;
    };
    // Besides the two items, the section and the drive are read, because their texts are put
    // together from the items' lines.
    for (const char* path : {"\\Local\\S\\sda", "\\Local\\S\\plain", "\\Local\\S", "\\Local"}) {
        const Resolved r = resolve(*t, path);
        ASSERT_TRUE(r.result) << path;
        for (const std::string& line : r.sl)
            EXPECT_TRUE(shownClean(line)) << path << ": " << line;
        EXPECT_TRUE(shownClean(r.value)) << path;
    }
    EXPECT_EQ(value(*t, "\\Local\\S\\plain"), clean);
    // The unit is none that the tree knows, so it is written behind the number: 40, a blank, then
    // the cleaned unit, whose U+009B has become the blank before G.
    EXPECT_EQ(value(*t, "\\Local\\S\\sda"), clean + ", 40 " + clean + " G");
    const TdtSectionValues* sda = t->findItem("\\Local\\S\\sda");
    ASSERT_NE(sda, nullptr);
    EXPECT_EQ(sda->numberUnit, clean + " G");
    EXPECT_EQ(sda->numberText, "40 " + clean + " G");
}

TEST_F(TreeTest, ElementsWithoutANameOpenThemselves) {
    // The document needs the delimiter x, since the )" after "(no name" would end a plain raw
    // string.
    auto t = build(
        R"({"lists": [{"id": "Volumes", "contents": [{"path": ["v"], "primary": ["name"],
            "display": "free", "values": [{"id": "name"}, {"id": "free"}]}]}]})",
        R"x({"v": [{"free": 1}, {"free": 2}, {"name": "(no name)", "free": 3}]})x");
    // Elements without a name are called "(no name)", and repeats are numbered from _2. The third
    // element really bears that name and is numbered along with them, so each stays reachable by a
    // path of its own.
    EXPECT_EQ(listing(*t, "\\Local\\Volumes"),
              (std::vector<std::string>{"(no name)", "(no name)_2", "(no name)_3", "~UPDATE~"}));
    // The three values prove that each path opens its own element, in document order, and not the
    // first one three times.
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\(no name)"), "1");
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\(no name)_2"), "2");
    EXPECT_EQ(value(*t, "\\Local\\Volumes\\(no name)_3"), "3");
    EXPECT_EQ(t->entryKind("\\Local\\Volumes\\(no name)"), tdtDriveInfoList::EntryKind::Item)
        << "not the section";
}

// An empty drive, or a list that makes no section, says why in the drive's text (its properties
// and its copied-out file), one line a user can act on; lists that fail alike share the line.
TEST_F(TreeTest, EveryEmptyDriveAndSectionSaysWhy) {
    // The first two cases depend on real files: one core path that does not exist and one that may
    // not be executed. The cases with a runnable file get their answers from the runner double, so
    // the script's content does not matter.
    const std::string folder = ::testing::TempDir() + "talvix-why-core";
    std::filesystem::create_directories(folder);
    const std::string runnable = folder + "/kyr", notRunnable = folder + "/kyr-plain";
    std::ofstream(runnable) << "#!/bin/sh\n";
    std::ofstream(notRunnable) << "#!/bin/sh\n";
    std::filesystem::permissions(runnable, std::filesystem::perms::owner_all);
    std::filesystem::permissions(notRunnable, std::filesystem::perms::owner_read);
    // Both lists have the same command and time limit, so a failed run hits them alike and their
    // ids share one line. The case with an empty "volumes" has data for Disks, and there Volumes
    // is named alone.
    const std::string twoLists =
        R"({"lists": [{"id": "Volumes", "cmd": ["report"], "timelimit": 5000, "contents":
                        [{"path": ["volumes"], "primary": ["n"], "values": [{"id": "n", "label": "N"}]}]},
                       {"id": "Disks", "cmd": ["report"], "timelimit": 5000, "contents":
                        [{"path": ["disks"], "primary": ["n"], "values": [{"id": "n"}]}]}]})";
#ifdef _WIN32
    const bool canTellExecutable = false; // every file may run
#else
    const bool canTellExecutable = true;
#endif
    using runner::ProgramEnd;
    using runner::RunOutcome;
    // connected is true by default here and false in failed(). It decides between messages: a
    // program that ended with code 0 either wrote no document or, when it had not connected, may
    // not be the right program.
    const auto ended = [](ProgramEnd end, bool connected = true) {
        RunOutcome o;
        o.kind = RunOutcome::finished;
        o.end = std::move(end);
        o.connected = connected;
        return o;
    };
    const auto failed = [](RunOutcome::Kind kind, std::string reason = {}, bool connected = false) {
        RunOutcome o;
        o.kind = kind;
        o.reason = std::move(reason);
        o.connected = connected;
        return o;
    };
    // Some numbers in the messages are derived. The text cut off after "[1," has 15 bytes, so its
    // error is at byte 16, just past the end; with a wrong "]" behind it, byte 16 is the error
    // itself. Exit code 0xFFFFFFFF is shown as -1, its signed 32-bit reading. The last case sets
    // no timelimit, which counts as 0 ms.
    const struct {
        std::string core, config, output, line;
        std::optional<RunOutcome> outcome = std::nullopt; // none: the double's own
    } cases[] = {
        {folder + "/none", twoLists, "",
         "Volumes, Disks = not shown: the core program " + folder +
             "/none is missing: put it back from the package"},
        {notRunnable, twoLists, "",
         "Volumes, Disks = not shown: the core program " + notRunnable +
             " is not executable: chmod +x it"},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program gave no answer within 5000 ms: raise the "
         "list's timelimit, or run it by hand with --print",
         failed(RunOutcome::timedOut, {}, true)},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program did not connect to the plugin within 5000 "
         "ms: raise the list's timelimit, or run it by hand with --print",
         failed(RunOutcome::timedOut)},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program ended with code 3 before it wrote its "
         "document: run it by hand with --print to see why",
         ended({ProgramEnd::exited, 3, {}}, false)},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program ended with code -1 before it wrote its "
         "document: run it by hand with --print to see why",
         ended({ProgramEnd::exited, 0xFFFFFFFF, {}})},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program ended (code 0) without connecting to the "
         "plugin: is it the plugin's own core program? Run it by hand with --print",
         ended({ProgramEnd::exited, 0, {}}, false)},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program ended (code 0) without writing its "
         "document: run it by hand with --print to see why",
         ended({ProgramEnd::exited, 0, {}})},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program ended before it wrote its document: run "
         "it by hand with --print to see why",
         ended({})},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program was killed by signal SIGSEGV (11) before "
         "it answered",
         ended({ProgramEnd::signalled, 11, "SIGSEGV"})},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program crashed (access violation, 0xC0000005) "
         "before it answered",
         ended({ProgramEnd::crashed, 0xC0000005, "access violation"})},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program crashed (0xC0000123) before it answered",
         ended({ProgramEnd::crashed, 0xC0000123, {}})},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program could not be started: Exec format error",
         failed(RunOutcome::notStarted, "Exec format error")},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the plugin's channel to the core program failed: No space "
         "left on device",
         failed(RunOutcome::channelFailed, "No space left on device")},
        {runnable, twoLists, "",
         "Volumes, Disks = not shown: the core program wrote more than 64 MiB, more than the "
         "plugin takes: run it by hand with --print to see what it writes",
         failed(RunOutcome::flooded)},
        {runnable, twoLists, R"({"volumes": [1,)",
         "Volumes, Disks = not shown: the core program wrote 15 bytes that are no JSON "
         "document: the first error is at byte 16; then it was killed by signal SIGSEGV (11)",
         ended({ProgramEnd::signalled, 11, "SIGSEGV"})},
        {runnable, twoLists, R"({"volumes": [1,])",
         "Volumes, Disks = not shown: the core program wrote 16 bytes that are no JSON "
         "document: the first error is at byte 16"},
        {runnable, twoLists, "[1]",
         "Volumes, Disks = not shown: the core program's document is not a JSON object"},
        {runnable, twoLists, R"({"volumes": [], "disks": [{"n": "sda"}]})",
         "Volumes = not shown: the core program's document lists nothing at [volumes]"},
        {runnable,
         R"({"lists": [{"id": "Volumes", "cmd": ["report"], "contents": [{"path": ["volumes"]}]}]})",
         "",
         "Volumes = not shown: its time limit of 0 ms ends the run before the core program "
         "answers"},
    };
    for (const auto& c : cases) {
        runnerDouble().reset();
        {
            // The inner block closes the stream, so the configuration is fully written before
            // dtGetDriveInfoList reads it.
            std::ofstream out(configPath(), std::ios::binary | std::ios::trunc);
            out << c.config;
        }
        // Output and outcome are set separately, so a case can have a program write part of a
        // document and then be killed; the message then tells both.
        runnerDouble().always(c.output);
        runnerDouble().outcome = c.outcome;
        auto t = tdtDriveInfoList::dtGetDriveInfoList(c.core, configPath());
        // Where file permissions cannot tell an executable, the "not executable" line cannot
        // appear, so that case is skipped.
        if (c.core == notRunnable && !canTellExecutable) continue;
        const auto props = lines(*t, "\\Local");
        // Looks for the line among the others, as the drive's own lines stand there too; on a
        // failure the whole list is printed.
        EXPECT_NE(std::find(props.begin(), props.end(), c.line), props.end())
            << c.line << "\n"
            << testing::PrintToString(props);
    }
    // Windows removes no read-only file.
    std::filesystem::permissions(notRunnable, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder);
}
