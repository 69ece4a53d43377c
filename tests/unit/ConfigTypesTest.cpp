/*
 * Pins down how configuration text becomes data lists, contents, calibrations and values, mostly
 * by parsing small JSON literals from memory and looking at the resulting records. The reader is
 * lenient inside a document and strict about the document itself: a member of the wrong kind takes
 * its default and an unsuitable list element is dropped, but malformed JSON or a missing "lists"
 * array gives no configuration at all. Further tests cover number conversion, the code page of the
 * bytes, lookup by id and the limit on expression length.
 */
#include "config/ConfigTypes.h"
#include "support/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace talvix::config;
using talvix::support::setDefaultNumberFormat;

namespace {

// The result is null when the text gives no configuration, so callers assert on it before looking
// inside.
std::unique_ptr<TcfDataList> read(const std::string& text) {
    return TcfDataList::cfReadDataListsFromBytes(text);
}

// Unsuitable elements are mixed in between good ones on purpose: true, null and an object in
// "cmd", a 7 among the calibrations, a string among the contents and 42 among the lists.
const char* FULL = R"({
  "drives": {"ignored": true},
  "lists": [
    {"id": "Volumes", "cmd": ["vol", 1, true, null, {}], "timelimit": 5000, "waittimer": 50,
     "contents": [
       {"id": "V", "path": ["volumes"], "primary": ["letter", "label"], "display": "free",
        "calibration": [{"pattern": "^free$", "expression": "$VALUE/1024"}, 7,
                        {"pattern": "x"}],
        "values": [{"id": "letter"}, {"id": "free", "name": "Free", "path": ["space", 2]}],
        "exec": ["run"], "exec-params": ["a b", 3], "exec-separator": " "},
       "not an object",
       {}
     ]},
    42,
    {"id": 12}
  ]
})";

} // namespace

TEST(ConfigReader, ReadsEveryKindInFileOrder) {
    const auto cfg = read(FULL);
    ASSERT_TRUE(cfg);
    ASSERT_EQ(cfg->items.size(), 2u) << "non-object list elements leave no gap";
    const TcfDataListRec& vol = cfg->items[0];
    EXPECT_EQ(vol.id, "Volumes");
    // Strings and numbers survive as text; true, null and the object are dropped without leaving
    // empty strings, so five elements become two.
    EXPECT_EQ(vol.cmd, (StringList{"vol", "1"}));
    EXPECT_EQ(vol.timelimit, 5000);
    EXPECT_EQ(vol.waittimer, 50);
    ASSERT_EQ(vol.contents.size(), 2u);

    const TcfDataListContents& c = vol.contents[0];
    EXPECT_EQ(c.id, "V");
    EXPECT_EQ(c.path, (StringList{"volumes"}));
    EXPECT_EQ(c.primary, (StringList{"letter", "label"}));
    EXPECT_EQ(c.display, "free");
    // The 7 is dropped, but the object with no expression stays, with an empty one.
    ASSERT_EQ(c.calibration.settings.size(), 2u);
    EXPECT_EQ(c.calibration.settings[0].pattern, "^free$");
    EXPECT_EQ(c.calibration.settings[0].expression, "$VALUE/1024");
    EXPECT_EQ(c.calibration.settings[1].pattern, "x");
    EXPECT_EQ(c.calibration.settings[1].expression, "");
    ASSERT_EQ(c.values.size(), 2u);
    EXPECT_EQ(c.values[0].getName(), "letter") << "an empty name falls back to the id";
    EXPECT_EQ(c.values[1].getName(), "Free");
    EXPECT_EQ(c.values[1].path, (StringList{"space", "2"}));
    EXPECT_EQ(c.exec, (StringList{"run"}));
    EXPECT_EQ(c.execParams, (StringList{"a b", "3"}));
    EXPECT_EQ(c.execSeparator, " ");

    // An empty object is still an entry, unlike the string before it, and has every member at its
    // default. It therefore sits at index 1, not 2.
    const TcfDataListContents& empty = vol.contents[1];
    EXPECT_TRUE(empty.id.empty() && empty.path.empty() && empty.values.empty() &&
                empty.calibration.settings.empty() && empty.execSeparator.empty());

    EXPECT_EQ(cfg->items[1].id, "12") << "a number read as text";
    EXPECT_TRUE(cfg->items[1].contents.empty());
    EXPECT_EQ(cfg->items[1].timelimit, 0);
}

TEST(ConfigReader, NoConfiguration) {
    // Each text must give null rather than an empty configuration. Among them are a list array
    // with no elements, an object in its place, text after the closing brace, a UTF-8 byte order
    // mark and a comment, which strict JSON does not allow.
    const std::vector<std::string> none = {
        "",
        "[]",
        "\"lists\"",
        R"({"Lists": [{"id": "a"}]})",
        R"({"lists": []})",
        R"({"lists": {"id": "a"}})",
        R"({"lists": [{"id": "a"}]} trailing)",
        "\xEF\xBB\xBF{\"lists\": [{\"id\": \"a\"}]}",
        R"({"lists": [{"id": "a"}], /* comment */ "x": 1})",
    };
    for (const auto& text : none)
        EXPECT_FALSE(read(text)) << text;

    // The array has elements, so a configuration exists even though none of them is an object and
    // no item results.
    const auto onlyScalars = read(R"({"lists": [1, "two"]})");
    ASSERT_TRUE(onlyScalars) << "not the same as no configuration";
    EXPECT_TRUE(onlyScalars->items.empty());
}

TEST(ConfigReader, MembersOfTheWrongKindTakeDefaults) {
    // Nothing is converted between kinds here: the string "5000" is not taken as a number, nor
    // "vol" as a list of one. The damage stays within the member, and the list itself is kept.
    const auto cfg = read(R"({"lists": [
        {"id": true, "cmd": "vol", "timelimit": "5000", "contents": {"id": "x"}},
        {"id": "dup", "id": "second", "cmd": [], "waittimer": [1]}]})");
    ASSERT_TRUE(cfg);
    ASSERT_EQ(cfg->items.size(), 2u);
    EXPECT_EQ(cfg->items[0].id, "");
    EXPECT_TRUE(cfg->items[0].cmd.empty());
    EXPECT_EQ(cfg->items[0].timelimit, 0);
    EXPECT_TRUE(cfg->items[0].contents.empty());
    EXPECT_EQ(cfg->items[1].id, "dup") << "the first of two equal names";
    EXPECT_EQ(cfg->items[1].waittimer, 0);
}

TEST(ConfigReader, WholeNumbersOnlyFromPlainIntegerLiterals) {
    struct Case {
        const char* literal;
        int32_t value;
    };
    // Out-of-range numbers give 0 rather than wrapping or stopping at the limit: 2147483647 is
    // kept, 2147483648 is not. The spelling counts as well, so 5000.0 and 5e3 give 0 although
    // their values are whole.
    for (const Case c :
         {Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}, Case{"-1", -1},
          Case{"2147483648", 0}, Case{"-2147483649", 0}, Case{"5000.0", 0}, Case{"5e3", 0},
          Case{"1.5", 0}, Case{"99999999999999999999999", 0}}) {
        const auto cfg = read(std::string(R"({"lists": [{"timelimit": )") + c.literal + "}]}");
        ASSERT_TRUE(cfg) << c.literal;
        EXPECT_EQ(cfg->items[0].timelimit, c.value) << c.literal;
    }
}

TEST(ConfigReader, NumbersAsTextUseTheDefaultSeparator) {
    setDefaultNumberFormat({","});
    const auto cfg = read(R"({"lists": [{"id": 2.5, "cmd": [1e-7, 123456789012345]}]})");
    // The format is shared by the whole process, so it is put back before the first assertion; a
    // failing ASSERT_TRUE would otherwise leave the comma in force for later tests.
    setDefaultNumberFormat({"."});
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->items[0].id, "2,5");
    EXPECT_EQ(cfg->items[0].cmd, (StringList{"1E-7", "123456789012345"}));
}

TEST(ConfigReader, FileBytesAreDecodedInTheAnsiCodePage) {
    // The bytes F6 and DF are single code page characters and come out as two UTF-8 bytes each.
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "\xDFe" would be read as one escape.
    const auto cfg = read("{\"lists\": [{\"id\": \"Gr\xF6\xDF"
                          "e\"}]}");
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->items[0].id, "Gr\xC3\xB6\xC3\x9F"
                                "e");
}

TEST(ConfigReader, ReadsTheFileAndSurvivesAMissingOne) {
    EXPECT_FALSE(TcfDataList::cfReadDataLists("no-such-folder/talvix.json"));
    const std::string path = ::testing::TempDir() + "talvix-config-test.json";
    {
        // The inner block closes the stream, so the bytes are written out before the file is read.
        std::ofstream out(path, std::ios::binary);
        out << R"({"lists": [{"id": "a"}]})";
    }
    const auto cfg = TcfDataList::cfReadDataLists(path);
    // Removed before the assertions, so a failure doesn't leave the file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->items[0].id, "a");
}

// The first match in file order wins, so "TEMP" finds "Temp" although a later id matches exactly.
// An empty id can be found like any other, and a prefix such as "tem" does not match. In
// "\xC3\x84X" the X is folded while the two bytes of the umlaut must be equal.
TEST(ConfigReader, FindByIdFoldsOnlyAsciiLetters) {
    TcfDataListContents c;
    c.values = {{"", "empty", {}},
                {"Temp", "first", {}},
                {"TEMP", "second", {}},
                {"\xC3\x84x", "A-umlaut", {}},
                {"id_1", "underscore", {}}};
    const auto nameOf = [&](std::string_view id) {
        const TcfValueRec* v = c.findByID(id);
        return v ? v->name : std::string("(none)");
    };
    EXPECT_EQ(nameOf("temp"), "first");
    EXPECT_EQ(nameOf("TEMP"), "first");
    EXPECT_EQ(nameOf(""), "empty");
    EXPECT_EQ(nameOf("\xC3\x84X"), "A-umlaut");
    EXPECT_EQ(nameOf("\xC3\xA4x"), "(none)") << "a small a-umlaut is another letter";
    EXPECT_EQ(nameOf("ID_1"), "underscore");
    EXPECT_EQ(nameOf("tem"), "(none)");
}

TEST(ConfigReader, ExpressionsPastTheStatedSizeAreRefused) {
    for (const size_t length : {MAX_EXPRESSION_LENGTH, MAX_EXPRESSION_LENGTH + 1}) {
        std::string sum = "1";
        // Builds a valid sum of exactly the wanted length. It grows from one character in steps of
        // two, so for an even length it stops one short and the resize adds a space: for 10 it
        // reaches 9 characters, then gets one blank.
        while (sum.size() + 2 <= length)
            sum += "+1";
        sum.resize(length, ' ');
        const auto cfg = read(R"({"lists": [{"id": "S", "contents": [{"id": "o",
            "calibration": [{"pattern": "", "expression": ")" +
                              sum + R"("}]}]}]})");
        ASSERT_TRUE(cfg);
        const TcfCalibration& c = cfg->items[0].contents[0].calibration.settings.at(0);
        const bool refused = length > MAX_EXPRESSION_LENGTH;
        // The limit is inclusive: an expression of exactly MAX_EXPRESSION_LENGTH is kept whole,
        // and one character more empties it and sets the flag. It is not cut to fit, which could
        // leave a different but valid formula.
        EXPECT_EQ(c.expressionRefused, refused) << length;
        EXPECT_EQ(c.expression, refused ? std::string() : sum) << length;
        EXPECT_EQ(c.pattern, "") << "the calibration stays, so that it still ends the search";
    }
}

TEST(ConfigReader, FileMembersOfAContentsEntry) {
    struct Case {
        const char* members;
        StringList file;
        const char* extension;
        bool presents;
    };
    // Only a non-empty "file" array makes an entry present something; an extension alone does not.
    // The extension may be a number, read as text, but not an array, and a misspelt or differently
    // cased member name is ignored.
    const Case cases[] = {
        {R"("file": ["csv"], "file-extension": "csv")", {"csv"}, "csv", true},
        {R"("file": ["changes", "csv", 2])", {"changes", "csv", "2"}, "", true},
        {R"("file-extension": "csv")", {}, "csv", false},
        {R"("file": "csv", "file-extension": ["csv"])", {}, "", false},
        {R"("file": [], "file-extension": 7)", {}, "7", false},
        {R"("File": ["csv"], "file_extension": "csv")", {}, "", false},
    };
    for (const Case& c : cases) {
        const auto cfg = read(std::string(R"({"lists": [{"contents": [{)") + c.members + "}]}]}");
        ASSERT_TRUE(cfg) << c.members;
        const TcfDataListContents& entry = cfg->items[0].contents.at(0);
        EXPECT_EQ(entry.file, c.file) << c.members;
        EXPECT_EQ(entry.fileExtension, c.extension) << c.members;
        EXPECT_EQ(entry.presents(), c.presents) << c.members;
    }
}
