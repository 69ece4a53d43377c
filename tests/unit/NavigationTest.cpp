// Paths, lookups and the listing cursor.
#include "TreeFixture.h"

using namespace talvix;
using namespace talvix::tree;
using talvix::test::TreeTest;

namespace {

using Names = std::vector<std::string>;

// The ids are chosen for their names: "~update~" differs from the refresh entry just in letter
// case, and the third starts with a non-ASCII capital. "Volumes" takes its entries from the array
// "v", the other two have one fixed section each.
const char* CONFIG = R"({"lists": [
  {"id": "Volumes", "contents": [{"path": ["v"], "primary": ["n"], "display": "free",
                                  "values": [{"id": "n"}, {"id": "free"}]}]},
  {"id": "~update~", "contents": [{"id": "odd", "values": [{"id": "x"}]}]},
  {"id": "\u00c4rger", "contents": [{"id": "umlaut", "values": [{"id": "x"}]}]}]})";

// The rows of "v" hold the edge cases: "C" and "c" collide once letter case is ignored, "E" has no
// "free", " sp " has blanks to trim, and one value is a string instead of a number.
const char* DOC = R"({"x": 1, "v": [{"n": "C", "free": 42}, {"n": "c", "free": 7},
                                    {"n": "D", "free": "-1"}, {"n": "E"}, {"n": " sp ", "free": 1}]})";

// What the cursor reports at one position. The defaulted comparison covers all four fields, and
// comparing vectors of entries checks their order too.
struct Entry {
    std::string name;
    std::string value;
    TPathLevel level;
    bool command;
    bool operator==(const Entry&) const = default;
};

// Lists the folder the tree's own cursor is in. findFirst starts over, so this can be called again
// after another gotoPath, even a failed one. Name and value come from the cursor's current
// position and must be copied before findNext moves it.
std::vector<Entry> entries(tdtDriveInfoList& t) {
    std::vector<Entry> out;
    TPathLevel level;
    bool command;
    for (bool more = t.findFirst(level, command); more; more = t.findNext(level, command))
        out.push_back({t.getCurrentPositionString(), t.getCurrentPositionValue(), level, command});
    return out;
}

// GoogleTest finds this through the namespace of Entry, so it must stay in the same one; it makes
// a failed vector comparison readable.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.name << "=" << e.value << " level " << static_cast<int>(e.level)
        << (e.command ? " command" : "");
}

} // namespace

TEST_F(TreeTest, ListingEachLevel) {
    auto t = build(CONFIG, DOC);
    ASSERT_TRUE(t->gotoPath("\\"));
    EXPECT_EQ(entries(*t), (std::vector<Entry>{{"Local", "", TPathLevel::plNone, false},
                                               {"~UPDATE~", "", TPathLevel::plNone, true}}));
    ASSERT_TRUE(t->gotoPath("\\Local"));
    EXPECT_EQ(entries(*t), (std::vector<Entry>{{"Volumes", "", TPathLevel::plDrive, false},
                                               // renamed: the refresh entry bears its name
                                               {"~update~_2", "", TPathLevel::plDrive, false},
                                               {"\xC3\x84rger", "", TPathLevel::plDrive, false},
                                               {"~UPDATE~", "", TPathLevel::plDrive, true}}));
    // "c" becomes "c_2" because "C" already holds that name when case is ignored. The missing
    // "free" of "E" gives an empty value, not a missing entry.
    ASSERT_TRUE(t->gotoPath("\\Local\\Volumes"));
    EXPECT_EQ(entries(*t), (std::vector<Entry>{{"C", "42", TPathLevel::plSection, false},
                                               {"c_2", "7", TPathLevel::plSection, false},
                                               {"D", "-1", TPathLevel::plSection, false},
                                               {"E", "", TPathLevel::plSection, false},
                                               {"sp", "1", TPathLevel::plSection, false},
                                               {"~UPDATE~", "", TPathLevel::plSection, true}}));
}

TEST_F(TreeTest, PathsAreSplitTrimmedAndMatchedFoldingOnlyAsciiLetters) {
    auto t = build(CONFIG, DOC);
    struct Case {
        const char* path;
        bool ok;
        Names first; // the first two entries listed afterwards
    };
    // Names below a section are accepted and list the section itself, as "C\more\names" does. The
    // lower-case umlaut C3 A4 does not match the capital C3 84, because folding stops at ASCII;
    // that path fails at its second name and so leaves the root entered.
    const Case cases[] = {
        {"", true, {"Local", "~UPDATE~"}},
        {"\\", true, {"Local", "~UPDATE~"}},
        {" \\ \\\t\\", true, {"Local", "~UPDATE~"}},
        {"\\LOCAL", true, {"Volumes", "~update~_2"}},
        {"\\\\ local \\\\", true, {"Volumes", "~update~_2"}},
        {"\\Local\\ volumes ", true, {"C", "c_2"}},
        {"\\Local\\Volumes\\C\\more\\names", true, {"C", "c_2"}},
        // an ordinary section of the refresh entry's name, renamed so that both open
        {"\\Local\\~UPDATE~_2", true, {"odd", "~UPDATE~"}},
        {"\\Local\\\xC3\xA4rger", false, {"Local", "~UPDATE~"}},
        {"\\Local\\\xC3\x84rger", true, {"umlaut", "~UPDATE~"}},
    };
    // The cases share one tree, so the folder listed after a failure depends on what gotoPath left
    // entered, not on a fresh start.
    for (const Case& c : cases) {
        EXPECT_EQ(t->gotoPath(c.path), c.ok) << c.path;
        const auto got = entries(*t);
        Names first;
        for (size_t i = 0; i < got.size() && i < 2; ++i)
            first.push_back(got[i].name);
        EXPECT_EQ(first, c.first) << c.path;
    }
}

TEST_F(TreeTest, WhatStaysEnteredAfterAFailedGotoPath) {
    auto t =
        build(R"({"lists": [{"id": "S", "contents": [{"id": "a", "values": [{"id": "x"}]}]}]})",
              R"({"x": 1})");
    ASSERT_TRUE(t->gotoPath("\\Local\\S"));
    EXPECT_FALSE(t->gotoPath("\\~UPDATE~")) << "command entries cannot be entered";
    EXPECT_EQ(listing(*t, "").size(), 2u);
    // Entered again, so that the next failure starts from a known folder.
    ASSERT_TRUE(t->gotoPath("\\Local\\S"));
    // Fails at the first name, before anything was entered, so the cursor stays in S.
    EXPECT_FALSE(t->gotoPath("\\Nowhere"));
    EXPECT_EQ(entries(*t).front().name, "a") << "the previous folder stays entered";
    // "Local" is found here, but the command after it cannot be entered. The cursor ends in the
    // root, neither in S, where it was, nor in "Local".
    EXPECT_FALSE(t->gotoPath("\\Local\\~UPDATE~"));
    EXPECT_EQ(entries(*t).front().name, "Local") << "failing at the second name enters the root";
}

TEST_F(TreeTest, TheCursorAfterTheEnd) {
    auto t = build(CONFIG, DOC);
    ASSERT_TRUE(t->gotoPath("\\Local\\Volumes"));
    TPathLevel level;
    bool command;
    ASSERT_TRUE(t->findFirst(level, command));
    // Runs to the end with an empty body; the checks below are about the state this leaves.
    while (t->findNext(level, command)) {
    }
    EXPECT_FALSE(t->findNext(level, command)) << "again";
    EXPECT_EQ(t->getCurrentPositionString(), "~UPDATE~") << "still the last entry";
    ASSERT_TRUE(t->gotoPath("\\Local"));
    // gotoPath enters the folder without choosing an entry; findFirst has to come before findNext.
    EXPECT_EQ(t->getCurrentPositionString(), "") << "gotoPath unsets the cursor";
    EXPECT_FALSE(t->findNext(level, command)) << "no cursor, nothing next";
}

TEST(Splitting, Names) {
    using L = tdtDriveInfoList;
    EXPECT_EQ(L::splitPath(""), Names{});
    EXPECT_EQ(L::splitPath("\\\\ \\"), Names{});
    // Doubled backslashes give no empty names, and blanks are trimmed at the ends of a name but
    // kept inside it.
    EXPECT_EQ(L::splitPath("\\a\\ b c \\\\d"), (Names{"a", "b c", "d"}));
    // The separator is matched as a whole: ", " splits after x, while the bare comma in "y,z" does
    // not.
    EXPECT_EQ(L::splitString(", ", "x, y,z"), (Names{"x", "y,z"}));
}

TEST_F(TreeTest, CursorsOfTheirOwnListIndependently) {
    auto t = build(CONFIG, DOC);
    // With the cursor inside the tree there are three positions in play. Each is moved in between
    // the steps of the others, and none may disturb another.
    Cursor drive, section;
    TPathLevel level;
    bool command;
    ASSERT_TRUE(t->gotoPath(drive, "\\Local"));
    ASSERT_TRUE(t->findFirst(drive, level, command));
    ASSERT_TRUE(t->gotoPath(section, "\\Local\\Volumes"));
    ASSERT_TRUE(t->findFirst(section, level, command));
    ASSERT_TRUE(t->findNext(section, level, command));
    // A failed gotoPath on one cursor must leave the other where it was.
    EXPECT_FALSE(t->gotoPath(section, "\\Nowhere"));
    ASSERT_TRUE(t->gotoPath("\\Local\\~update~_2")) << "the tree's own cursor";
    ASSERT_TRUE(t->findFirst(level, command));
    // Goes on from "Volumes", where drive stood before the other cursors moved, to the second
    // list. The level is written anew as well: plDrive, although the last listing step was in a
    // section.
    ASSERT_TRUE(t->findNext(drive, level, command));
    EXPECT_EQ(tdtDriveInfoList::getCurrentPositionString(drive), "~update~_2");
    EXPECT_EQ(level, TPathLevel::plDrive);
    // The tree's own cursor still stands on the entry its findFirst chose.
    EXPECT_EQ(t->getCurrentPositionString(), "odd");
}
