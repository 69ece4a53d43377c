// Building the tree: the run cache, sections in configuration order, unique names, commands.
#include "TreeFixture.h"

using namespace talvix;
using namespace talvix::tree;
using talvix::test::runnerDouble;
using talvix::test::TreeTest;

namespace {

using Names = std::vector<std::string>;

// The commands are equal while the limits differ, so a recorded call tells which list it was made
// for.
const char* TWO_LISTS_SAME_CMD = R"({"lists": [
  {"id": "A", "cmd": ["info"], "timelimit": 500, "waittimer": 20,
   "contents": [{"id": "a", "values": [{"id": "x"}]}]},
  {"id": "B", "cmd": ["info"], "timelimit": 900, "waittimer": 30,
   "contents": [{"id": "b", "values": [{"id": "x"}]}]}]})";

} // namespace

TEST_F(TreeTest, EqualCommandsShareOneRun) {
    auto t = build(TWO_LISTS_SAME_CMD, R"({"x": 1})");
    // Two lists, one call: the second list takes the output of the first. The assertion also
    // guards the access to calls[0] below. Both lists still get a section of their own.
    ASSERT_EQ(runnerDouble().calls.size(), 1u);
    EXPECT_EQ(runnerDouble().calls[0].exename, "C:\\plugin\\core\\kyr.exe");
    EXPECT_EQ(runnerDouble().calls[0].timelimit, 500) << "the first list's limits";
    EXPECT_EQ(runnerDouble().calls[0].waittimer, 20);
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"A", "B", "~UPDATE~"}));
}

TEST_F(TreeTest, CommandsDifferingInLetterCaseRunTwice) {
    std::string config = TWO_LISTS_SAME_CMD;
    // rfind reaches the second list's command and leaves the first alone. The 6 counts the word
    // with its two quotes. The commands now differ in one letter's case, and that is enough for
    // separate runs.
    config.replace(config.rfind("\"info\""), 6, "\"Info\"");
    auto t = build(config, R"({"x": 1})");
    EXPECT_EQ(runnerDouble().calls.size(), 2u);
}

TEST_F(TreeTest, AFailedRunIsCachedForLaterLists) {
    int runs = 0;
    // The first run fails with empty output, and a second one would succeed. If the failure were
    // not remembered, list B would run again and its section would appear in the listing.
    runnerDouble().respond = [&](const test::RunnerCall&) {
        return ++runs == 1 ? std::string() : std::string(R"({"x": 1})");
    };
    auto t = build(TWO_LISTS_SAME_CMD);
    EXPECT_EQ(runs, 1) << "no second run for the same command";
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"~UPDATE~"}));
}

TEST_F(TreeTest, SectionsFollowTheConfigurationAndEqualIdsAreMadeUnique) {
    // The answer depends on the number of calls recorded so far, the current one included. Command
    // "1" serves two lists but runs once, so the third call is that of "NotObject", which gets an
    // array.
    runnerDouble().respond = [](const test::RunnerCall&) {
        return runnerDouble().calls.size() == 3 ? std::string("[1]") : std::string(R"({"x": 1})");
    };
    auto t = build(R"({"lists": [
        {"id": "S", "cmd": ["1"], "contents": [{"id": "one", "values": [{"id": "x"}]}]},
        {"id": "Empty", "cmd": ["1"], "contents": [{"id": "none", "values": [{"id": "missing"}]}]},
        {"id": "S", "cmd": ["2"], "contents": [{"id": "two", "values": [{"id": "x"}]}]},
        {"id": "NotObject", "cmd": ["3"], "contents": [{"id": "n", "values": [{"id": "x"}]}]}]})",
                   R"({"x": 1})");
    EXPECT_EQ(listing(*t, "\\"), (Names{"Local", "~UPDATE~"}));
    // "Empty" finds none of its values and "NotObject" has no object to search, so neither leaves
    // a section behind. The two lists named "S" keep the order of the configuration, and the later
    // one gets the suffix.
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"S", "S_2", "~UPDATE~"}));
    EXPECT_EQ(listing(*t, "\\Local\\S"), (Names{"one", "~UPDATE~"})) << "the first S";
    EXPECT_EQ(listing(*t, "\\Local\\S_2"), (Names{"two", "~UPDATE~"}));
}

TEST_F(TreeTest, SectionNamesOpenWhatTheyName) {
    // Each list brings one difficulty: a name differing from an earlier one in letter case only,
    // blanks around a name, a path separator inside it, and no id at all. The items have different
    // names, so opening the wrong section would be noticed.
    auto t = build(R"({"lists": [
        {"id": "Disks", "contents": [{"id": "one", "values": [{"id": "x"}]}]},
        {"id": "disks", "contents": [{"id": "two", "values": [{"id": "x"}]}]},
        {"id": " Computer\t", "contents": [{"id": "three", "values": [{"id": "x"}]}]},
        {"id": "a\\b", "contents": [{"id": "four", "values": [{"id": "x"}]}]},
        {"contents": [{"id": "five", "values": [{"id": "x"}]}]}]})",
                   R"({"x": 1})");
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"Disks", "disks_2", "Computer",
                                             "a\xE2\x88\x95"
                                             "b",
                                             "(no name)", "~UPDATE~"}));
    // Goes back in with the names exactly as they were listed. A name that was shown but led
    // nowhere, or to its namesake, would fail here.
    for (const auto& [section, item] :
         std::vector<std::pair<std::string, std::string>>{{"Disks", "one"},
                                                          {"disks_2", "two"},
                                                          {"Computer", "three"},
                                                          {"a\xE2\x88\x95"
                                                           "b",
                                                           "four"},
                                                          {"(no name)", "five"}})
        EXPECT_EQ(listing(*t, "\\Local\\" + section), (Names{item, "~UPDATE~"})) << section;
}

TEST_F(TreeTest, OutputThatIsNotAnObjectYieldsNoSection) {
    // The cut-off object does contain the wanted "x", and "{} {}" starts with a complete object.
    // Both still count as no object, so the output is taken as a whole or not at all.
    for (const char* output : {"", "[1]", "{\"x\": 1", "\"text\"", "{} {}"}) {
        runnerDouble().reset();
        auto t =
            build(R"({"lists": [{"id": "S", "contents": [{"id": "a", "values": [{"id": "x"}]}]}]})",
                  output);
        EXPECT_EQ(listing(*t, "\\Local"), (Names{"~UPDATE~"})) << output;
    }
}

TEST_F(TreeTest, NoConfigurationStillShowsTheDriveAndItsCommand) {
    // "Lists" is not accepted for "lists", since keys are compared letter by letter. None of these
    // configurations names a list to run, so the runner must not be called.
    for (const char* config : {"", "not json", R"({"lists": []})", R"({"Lists": [{"id": "a"}]})"}) {
        runnerDouble().reset();
        auto t = build(config);
        EXPECT_TRUE(runnerDouble().calls.empty()) << config;
        EXPECT_EQ(listing(*t, "\\"), (Names{"Local", "~UPDATE~"})) << config;
        EXPECT_EQ(listing(*t, "\\Local"), (Names{"~UPDATE~"})) << config;
    }
    // Calls the entry point directly, because the file must not exist. The result is the same as
    // for an unusable configuration.
    auto missing = tdtDriveInfoList::dtGetDriveInfoList("core", "/no/such/talvix.json");
    EXPECT_EQ(listing(*missing, "\\Local"), (Names{"~UPDATE~"}));
}

TEST_F(TreeTest, TheShapeOfAFinishedTree) {
    auto t = build(R"({"lists": [{"id": "S", "contents": [{"id": "a", "values": [{"id": "x"}]},
                                                          {"id": "b", "values": [{"id": "x"}]}]}]})",
                   R"({"x": 1})");
    // Every level ends in an entry for the command: a drive without drive data, a section without
    // values, and a value whose fields are empty. Code that walks the tree has to check isCommand
    // before it relies on the data.
    ASSERT_EQ(t->items.size(), 2u);
    const tdtDriveInfo& local = *t->items[0];
    EXPECT_FALSE(local.isCommand);
    EXPECT_EQ(local.driveData->name, "Local");
    EXPECT_EQ(*local.driveData->values.find("name"), "Local");
    const tdtDriveInfo& commandDrive = *t->items[1];
    EXPECT_TRUE(commandDrive.isCommand);
    EXPECT_FALSE(commandDrive.driveData);
    EXPECT_TRUE(commandDrive.sectionList.empty());

    ASSERT_EQ(local.sectionList.size(), 2u);
    EXPECT_TRUE(local.sectionList[1]->isCommand);
    EXPECT_TRUE(local.sectionList[1]->name.empty());
    EXPECT_TRUE(local.sectionList[1]->values.empty());
    const auto& values = local.sectionList[0]->values;
    ASSERT_EQ(values.size(), 3u);
    const TdtSectionValues& command = *values[2];
    EXPECT_TRUE(command.isCommand);
    EXPECT_TRUE(command.name.empty() && command.display.empty() && command.exec.empty() &&
                command.execParams.empty() && command.attrs.empty() &&
                command.execSepataror.empty());
    // The stored name is empty, and the visible one comes from getName(). Reading the name field
    // directly would show nothing for this entry.
    EXPECT_EQ(command.getName(), "~UPDATE~");
}

TEST(TreeNames, DuplicateItemNamesBecomeUnique) {
    struct Case {
        Names before;
        Names after;
    };
    const Case cases[] = {
        {{"CPU", "cpu", "CPU"}, {"CPU", "cpu_2", "CPU_3"}},
        {{"A", "A", "A_2"}, {"A", "A_2", "A_2_2"}},
        // A name for none, which opens its own item.
        {{"", ""}, {"(no name)", "(no name)_2"}},
        {{"x", "y", "z"}, {"x", "y", "z"}},
        // Hosts compare names letter case aside in every script, not only from a to z.
        {{"\xC3\xA4", "\xC3\x84"}, {"\xC3\xA4", "\xC3\x84_2"}},
        {{"\xC3\xA9 M", "\xC3\x89 M", "\xD0\xB6", "\xD0\x96", "\xCF\x82", "\xCE\xA3"},
         {"\xC3\xA9 M", "\xC3\x89 M_2", "\xD0\xB6", "\xD0\x96_2", "\xCF\x82", "\xCE\xA3_2"}},
        // Dots alone name this folder or the one above: each dot becomes a full-width stop,
        // also where the cleaning leaves nothing else.
        {{"..", ".", "a:b", "\x7F..", " . "},
         {"\xEF\xBC\x8E\xEF\xBC\x8E", "\xEF\xBC\x8E", "a:b", "\xEF\xBC\x8E\xEF\xBC\x8E_2",
          "\xEF\xBC\x8E_2"}},
        {{"...x", "a."}, {"...x", "a."}},
        // The host's find record holds 259 UTF-16 units: longer names are cut first, between
        // characters, and then made unique within that length.
        {{std::string(300, 'x'), std::string(259, 'x') + "y"},
         {std::string(259, 'x'), std::string(257, 'x') + "_2"}},
        {{std::string(258, 'x') + "\xF0\x9F\x98\x80", std::string(258, 'x') + " \xC3\xA9"},
         {std::string(258, 'x'), std::string(257, 'x') + "_2"}},
        {{std::string(259, '.') + "x"}, {[] {
             std::string stops;
             for (int i = 0; i < 259; ++i)
                 stops += "\xEF\xBC\x8E";
             return stops;
         }()}},
        // A name an earlier item already bears is skipped; the plain steps would give
        // A_2, A, A_2 here, and the third item could never be reached.
        {{"A_2", "A", "A"}, {"A_2", "A", "A_3"}},
        {{"a_2", "A", "A", "A_3"}, {"a_2", "A", "A_3", "A_3_2"}},
        {{"B", "B", "B", "b_2"}, {"B", "B_2", "B_3", "b_2_2"}},
        // Control characters become spaces first: a zero would cut the name the host sees.
        {{std::string("C A\0x", 5), std::string("C A\0y", 5), "C A"}, {"C A x", "C A y", "C A"}},
        {{"A\tB", "A B",
          "A\x7F"
          "B",
          "\x1F"},
         {"A B", "A B_2", "A B_3", "(no name)"}},
        // Blanks at the ends cannot be opened: cut, before namesakes are counted.
        {{"Computer", " Computer", "Computer\t"}, {"Computer", "Computer_2", "Computer_3"}},
        // DEL and the C1 controls become spaces before the cut, so none is left at an end.
        {{"\x7Froot",
          "\xC2\x9B"
          "31m",
          "a\xC2\x85"},
         {"root", "31m", "a"}},
        // Path separators become division slashes.
        {{"a\\b", "a/b"},
         {"a\xE2\x88\x95"
          "b",
          "a\xE2\x88\x95"
          "b_2"}},
        // The refresh entry's name would hide it.
        {{"~update~", "~UPDATE~_2"}, {"~update~_2", "~UPDATE~_2_2"}},
    };
    for (const Case& c : cases) {
        tdtDriveInfoList t("core");
        auto drive = std::make_unique<tdtDriveInfo>(false);
        auto section = std::make_unique<TdtSectionTable>(false);
        for (const auto& n : c.before) {
            section->values.push_back(std::make_unique<TdtSectionValues>(false));
            section->values.back()->name = n;
        }
        drive->sectionList.push_back(std::move(section));
        t.items.push_back(std::move(drive));
        t.postprocess();
        Names after;
        for (const auto& v : t.items[0]->sectionList[0]->values)
            after.push_back(v->name);
        EXPECT_EQ(after, c.after) << ::testing::PrintToString(c.before);
    }
}

// The properties window and the columns take UTF-16: a character the ANSI code page lacks (a
// Cyrillic letter, the arrow of a reason) arrives as the core wrote it.
TEST_F(TreeTest, CharactersTheAnsiCodePageLacksArriveAsWritten) {
    auto t =
        build(R"({"lists": [{"id": "S", "contents": [{"id": "a", "values": [{"id": "x"}]}]}]})",
              "{\"x\": \"caf\xC3\xA9 \xD0\x96 8 \xE2\x86\x92 24\"}");
    const auto sl = lines(*t, "\\Local\\S\\a");
    ASSERT_GE(sl.size(), 3u);
    EXPECT_EQ(sl[2], "x = caf\xC3\xA9 \xD0\x96 8 \xE2\x86\x92 24");
}

// Names the host gets whole: every item is found under the name it is listed with, and its
// lines hold no zero.
TEST_F(TreeTest, ControlCharactersInNamesBecomeSpaces) {
    auto t = build(R"({"lists": [{"id": "Vol\u0001S", "contents": [{"path": ["v"],
        "primary": ["label"], "values": [{"id": "label"}, {"id": "size"}]}]}]})",
                   R"({"v": [{"label": "A\u0000x", "size": 1}, {"label": "A\u0000y", "size": 2},
                             {"label": "A", "size": 3}]})");
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"Vol S", "~UPDATE~"}));
    EXPECT_EQ(listing(*t, "\\Local\\Vol S"), (Names{"A x", "A y", "A", "~UPDATE~"}));
    for (const auto& [name, size] : {std::pair{"A x", "1"}, {"A y", "2"}, {"A", "3"}}) {
        const auto sl = lines(*t, std::string("\\Local\\Vol S\\") + name);
        ASSERT_GE(sl.size(), 4u) << name;
        EXPECT_EQ(sl[0], std::string("Item: ") + name);
        EXPECT_EQ(sl[3], std::string("size = ") + size);
    }
}

// A list whose section cannot be held (a document too big for the 32-bit module) costs only
// that section: the memory runs out while its items are made.
TEST_F(TreeTest, AListThatRunsOutOfMemoryCostsOnlyItsOwnSection) {
    // Stands in for memory running out: the build reports each item to its observer, and an
    // exception thrown there passes through the same code as a real one. The other callbacks do
    // nothing.
    struct OutOfMemory : BuildObserver {
        void listOutput(const config::TcfDataListRec&, const std::string&, bool, bool) override {}
        void contentsNode(const config::TcfDataListContents&, NodeReached) override {}
        void item(const config::TcfDataListContents& entry, const TdtSectionValues&,
                  bool) override {
            // Throws for the entry with the path "big" alone, so the remaining lists build
            // undisturbed.
            if (entry.path == StringList{"big"}) throw std::bad_alloc();
        }
        void calibration(const config::TcfDataListContents&, const std::string&, const std::string&,
                         int, const std::string&, bool) override {}
        void section(const config::TcfDataListRec&, size_t) override {}
    } observer;
    {
        // The block closes the stream, so the configuration is completely written before the build
        // opens it.
        std::ofstream out(configPath(), std::ios::binary | std::ios::trunc);
        out << R"({"lists": [
            {"id": "Before", "cmd": ["x"], "contents": [{"id": "s", "values": [{"id": "k"}]}]},
            {"id": "Big", "cmd": ["x"], "contents": [{"path": ["big"], "primary": ["k"],
                "values": [{"id": "k"}]}]},
            {"id": "Same run", "cmd": ["x"], "contents": [{"id": "s", "values": [{"id": "k"}]}]},
            {"id": "Other run", "cmd": ["y"], "contents": [{"id": "s", "values": [{"id": "k"}]}]}]})";
    }
    runnerDouble().always(R"({"k": 1, "big": [{"k": 1}, {"k": 2}]})");
    auto t = tdtDriveInfoList::dtGetDriveInfoList("core", configPath(), &observer);
    // "Same run" uses the same command as the list that failed and still has its section, so the
    // kept output outlives the exception. "Other run" shows that later commands are still run.
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"Before", "Same run", "Other run", "~UPDATE~"}));
}
