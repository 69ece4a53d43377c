// Filling a section: the worked example and the cases around it.
#include "TreeFixture.h"
#include "support/Ansi.h"
#include "support/NumberText.h"

using namespace talvix;
using namespace talvix::tree;
using talvix::test::runnerDouble;
using talvix::test::TreeTest;

namespace {

using Names = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The reading sits one level down, under "raw", so the config has to reach it by a path. Only one
// of the two ids matches the default pattern, which leaves the other row as the uncalibrated
// counterpart.
const char* EXAMPLE_DOCUMENT = R"({
  "info": {"model": "ABC 123", "serial": "S1"},
  "attributes": [
    {"id": 7, "name": "Alpha", "raw": {"value": 405}},
    {"id": 12, "name": "Beta", "raw": {"value": 1000}}
  ]})";

// Pattern and expression are pasted into the JSON as they are, so a caller must pass them already
// escaped for a JSON string: a backslash has to arrive doubled. The first contents entry makes one
// item named by its id, the second one item for each array element, named by its primary values.
std::string exampleConfig(const std::string& pattern = "^7$",
                          const std::string& expression = "$VALUE/10") {
    return R"({"lists": [{"id": "Disk", "contents": [
      {"id": "Summary", "path": ["info"], "display": "model",
       "values": [{"id": "model"}, {"id": "serial", "name": "Serial number"}]},
      {"id": "Attributes", "path": ["attributes"], "primary": ["id", "name"], "display": "value",
       "calibration": [{"pattern": ")" +
           pattern + R"(", "expression": ")" + expression + R"("}],
       "values": [{"id": "id"}, {"id": "name"}, {"id": "value", "path": ["raw"]}]}]}]})";
}

// A plain copy of what the tests compare in an item. The attributes are a list of pairs, so the
// comparison also holds their order and would notice a duplicate.
struct Item {
    std::string name;
    Pairs attrs;
    std::string display;
    bool operator==(const Item&) const = default;
};

// Copies the items of one section of the first drive. A section that does not exist makes at()
// throw, so the test fails instead of comparing an empty list.
std::vector<Item> items(const tdtDriveInfoList& t, size_t section = 0) {
    std::vector<Item> out;
    const auto& values = t.items[0]->sectionList.at(section)->values;
    for (const auto& v : values) {
        // The section's command entry sits among the values, and skipping it lets the tests count
        // and index real items only.
        if (v->isCommand) continue;
        out.push_back({v->name, Pairs(v->attrs.begin(), v->attrs.end()), v->display});
    }
    return out;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Item. Without it a failed comparison would print the item's raw bytes.
void PrintTo(const Item& i, std::ostream* os) {
    *os << i.name << " [" << ::testing::PrintToString(i.attrs) << "] display " << i.display;
}

} // namespace

// Follows both kinds of entry from document to item. For id 7 the pattern applies and 405/10 gives
// 40.5, in the attribute as well as in the display. Id 12 does not match "^7$" and keeps 1000.
TEST_F(TreeTest, TheWorkedExample) {
    auto t = build(exampleConfig(), EXAMPLE_DOCUMENT);
    EXPECT_EQ(items(*t),
              (std::vector<Item>{
                  {"Summary", {{"model", "ABC 123"}, {"Serial number", "S1"}}, "ABC 123"},
                  {"7 Alpha", {{"id", "7"}, {"name", "Alpha"}, {"value", "40.5"}}, "40.5"},
                  {"12 Beta", {{"id", "12"}, {"name", "Beta"}, {"value", "1000"}}, "1000"},
              }));
}

TEST_F(TreeTest, CalibrationThatDoesNotApplyLeavesTheRawValue) {
    struct Case {
        const char* name;
        std::string pattern, expression;
        std::string alpha;
    };
    // A rule that cannot be applied must leave 405 alone, whether the pattern or the expression is
    // at fault. The others show how loosely a rule is read: "$value" works in lower case, so 405*2
    // gives 810, and an expression that never mentions the value still replaces it, so 1+1 gives
    // 2. The 5000 blanks add nothing to the sum; it is their length that gets the expression
    // refused.
    const Case cases[] = {
        {"no id matches", "^99$", "$VALUE/10", "405"},
        {"the expression fails", "^7$", "$VALUE/0", "405"},
        {"an invalid pattern matches nothing", "(", "$VALUE/10", "405"},
        {"an empty pattern matches every id", "", "$value*2", "810"},
        {"a pattern matches anywhere", "7", "$VALUE+1", "406"},
        {"an expression without $VALUE", "^7$", "1+1", "2"},
        {"an expression past the size the reader takes", "^7$", "$VALUE+1" + std::string(5000, ' '),
         "405"},
    };
    for (const Case& c : cases) {
        // Every round builds a new tree, so the runner double is cleared of what the round before
        // left in it.
        test::runnerDouble().reset();
        auto t = build(exampleConfig(c.pattern, c.expression), EXAMPLE_DOCUMENT);
        const auto got = items(*t);
        // Summary, Alpha and Beta; the check stops the test before got[1] is used on a shorter
        // list.
        ASSERT_EQ(got.size(), 3u) << c.name;
        // The value is the third attribute, after id and name. It is checked next to the display
        // because both must carry the calibrated text.
        EXPECT_EQ(got[1].attrs[2].second, c.alpha) << c.name;
        EXPECT_EQ(got[1].display, c.alpha) << c.name;
    }
}

TEST_F(TreeTest, OnlyNumbersInTheUsersFormatAreCalibrated) {
    const std::string config = R"({"lists": [{"id": "S", "contents": [{"path": ["a"],
        "primary": ["id"], "display": "value",
        "calibration": [{"pattern": "", "expression": "$VALUE*2"}],
        "values": [{"id": "id"}, {"id": "value"}]}]}]})";
    // The same figure as a JSON number and as a string, then a text that is no number. With '.'
    // the first two look alike, and only another separator tells them apart.
    const std::string doc =
        R"({"a": [{"id": "n", "value": 25.5}, {"id": "s", "value": "25.5"}, {"id": "x", "value": "n/a"}]})";
    {
        // The inner scope destroys this tree before the double is reset and the number format
        // changes.
        auto t = build(config, doc);
        const auto got = items(*t);
        EXPECT_EQ(got[0].display, "51");
        EXPECT_EQ(got[1].display, "51");
        EXPECT_EQ(got[2].display, "n/a");
    }
    test::runnerDouble().reset();
    support::setDefaultNumberFormat({","});
    auto t = build(config, doc);
    const auto got = items(*t);
    EXPECT_EQ(got[0].display, "51") << "the number's text 25,5 reads where ',' is the separator";
    EXPECT_EQ(got[1].display, "25.5") << "the string 25.5 is no number there";
    support::setDefaultNumberFormat({","});
    test::runnerDouble().reset();
    // 7/4 is 1.75, a result with a fraction, so the separator shows in the output; 51 above would
    // look the same in either format.
    auto half = build(R"({"lists": [{"id": "S", "contents": [{"id": "o", "display": "value",
        "calibration": [{"pattern": "", "expression": "$VALUE/4"}],
        "values": [{"id": "id"}, {"id": "value"}]}]}]})",
                      R"({"id": "i", "value": 7})");
    EXPECT_EQ(items(*half)[0].display, "1,75") << "the result in the user's format";
}

// Names are joined from the primary values that exist, in the config's order: "missing" adds
// nothing, and outer blanks are trimmed. In a joined name the dot of 1.5 becomes U+FF0E and the
// slash U+2215. An element without primary values is still an item, as "(no name)". The string
// element and the object with no picked attribute make no item, so six elements give five names.
TEST_F(TreeTest, ItemNamesFromPrimaryValues) {
    auto t = build(R"({"lists": [{"id": "S", "contents": [
        {"id": "A.b/c", "path": ["obj"], "values": [{"id": "v"}]},
        {"path": ["arr"], "primary": ["p", "q", "missing", "nested"],
         "values": [{"id": "p"}, {"id": "q"}, {"id": "nested", "path": ["inner"]}, {"id": "v"}]}]}]})",
                   R"({"obj": {"v": 1},
                       "arr": [{"p": 1.5, "q": "a/b", "v": 1},
                               {"p": "Link", "q": true, "v": 1},
                               {"p": "  spaced  ", "v": 1, "nested": {"inner": "deep"}},
                               {"v": 1},
                               "not an object",
                               {"other": "dropped: no attribute picked"}]})");
    Names names;
    for (const auto& i : items(*t))
        names.push_back(i.name);
    // An object's configured id keeps its dots; a path separator in it cannot stand.
    EXPECT_EQ(names, (Names{"A.b\xE2\x88\x95"
                            "c",
                            "1\xEF\xBC\x8E"
                            "5 a\xE2\x88\x95"
                            "b",
                            "Link true", "spaced deep", "(no name)"}));
}

// Blank text, null and an object add no attribute, but false is a value and stays. When two
// entries share a name the first one wins. A path step that is a name does not enter an array, so
// "arr" gives nothing. Keys match by exact case: "case" comes first in the document, yet "Case" is
// taken.
TEST_F(TreeTest, AttributesFromPathsAndWhatAddsNothing) {
    auto t = build(R"({"lists": [{"id": "S", "contents": [{"id": "o", "values": [
        {"id": "temperature", "path": ["value"]},
        {"id": "blank"}, {"id": "null"}, {"id": "obj"}, {"id": "flag"},
        {"id": "dup", "name": "same"}, {"id": "dup2", "name": "same"},
        {"id": "arr", "path": ["x"]},
        {"id": "Case"}, {"id": "padded"}]}]}]})",
                   R"({"temperature": {"value": 40}, "blank": "  ", "null": null, "obj": {},
                       "flag": false, "dup": "first", "dup2": "second", "arr": [{"x": 1}],
                       "case": "lower", "Case": "upper", "padded": "\t x \n"})");
    EXPECT_EQ(items(*t)[0].attrs, (Pairs{{"temperature", "40"},
                                         {"flag", "false"},
                                         {"same", "first"},
                                         {"Case", "upper"},
                                         {"padded", "x"}}));
}

// Neither step leads to an object, as one key is absent and the other holds a number. The walk
// therefore stays at the top, and the item is read from there instead of being lost.
TEST_F(TreeTest, AnEmptyPathTakesTheTopObject) {
    auto t = build(R"({"lists": [{"id": "S", "contents": [
        {"id": "top", "path": ["missing", "scalar"], "display": "v", "values": [{"id": "v"}]}]}]})",
                   R"({"v": "here", "scalar": 3})");
    EXPECT_EQ(items(*t), (std::vector<Item>{{"top", {{"v", "here"}}, "here"}}));
}

// Slash, comma and backslash all become U+2215, so different names can end up the same. The
// literals are split because the letters after the escapes are hex digits and would be read as
// part of them.
TEST(EscapeName, ReplacesSeparatorsAndDots) {
    EXPECT_EQ(escapeName("a/b,c\\d.e"), "a\xE2\x88\x95"
                                        "b\xE2\x88\x95"
                                        "c\xE2\x88\x95"
                                        "d\xEF\xBC\x8E"
                                        "e");
    EXPECT_EQ(escapeName("plain name"), "plain name");
}

TEST_F(TreeTest, NumbersBeyondTheDoubleRangeShowAsWrittenAndAreNotCalibrated) {
    const std::string config = R"({"lists": [{"id": "S", "contents": [{"path": ["a"],
        "primary": ["id"], "display": "value",
        "calibration": [{"pattern": "", "expression": "$VALUE*2"}],
        "values": [{"id": "id"}, {"id": "value"}]}]}]})";
    // 1e399 with 400 zeros and a negative exponent: beyond the range as well.
    const std::string zeros = "1" + std::string(400, '0') + "e-1";
    // The values stand without quotes, as JSON numbers, so the reader has to keep their own
    // spelling, down to "-1E+999". The last row, 21 doubled to 42, proves that the calibration is
    // active and that the others were passed over because of their range.
    auto t = build(config,
                   R"({"a": [{"id": "huge", "value": 1e400}, {"id": "negative", "value": -1E+999},
                                    {"id": "zeros", "value": )" +
                       zeros + R"(}, {"id": "ok", "value": 21}]})");
    EXPECT_EQ(items(*t), (std::vector<Item>{
                             {"huge", {{"id", "huge"}, {"value", "1e400"}}, "1e400"},
                             {"negative", {{"id", "negative"}, {"value", "-1E+999"}}, "-1E+999"},
                             {"zeros", {{"id", "zeros"}, {"value", zeros}}, zeros},
                             {"ok", {{"id", "ok"}, {"value", "42"}}, "42"},
                         }));
}

// Every character the core wrote stays as it is, also those the ANSI code page lacks (best fit
// would turn U+FF02 and U+FF3C into '"' and '\\'); in a name or a string they are text, never
// structure.
TEST_F(TreeTest, TextFromTheCoreStaysAsWrittenAndNeverBecomesStructure) {
    // "label" comes before "value" on purpose: a forged "value" inside the label would then be met
    // before the real one.
    const std::string config = R"({"lists": [{"id": "Vol", "contents": [{"path": ["v"],
        "primary": ["n"], "display": "value", "values": [{"id": "n"}, {"id": "label"},
        {"id": "value"}]}]}, {"id": "Other", "contents": [{"id": "o", "values": [{"id": "k"}]}]}]})";
    const std::string quote = "\xEF\xBC\x82", backslash = "\xEF\xBC\xBC";
    // Read as one text after a round trip through the code page, these labels would forge a
    // "value" of 999 that the first-member lookup takes, and escape a closing quote.
    const std::string forged = "x" + quote + ", " + quote + "value" + quote + ": " + quote + "999";
    const std::string escaping = "end" + backslash;
    const std::string arrow = "8 \xE2\x86\x92 24"; // U+2192, not in code page 1252
    const std::string document = R"({"v": [{"n": "C", "label": ")" + forged +
                                 R"(", "value": 7}, {"n": "D", "label": ")" + escaping +
                                 R"(", "value": 8}, {"n": ")" + arrow + R"(", "label": ")" + arrow +
                                 R"(", "value": 9}], "k": "\uff02kept\uff02"})";
    auto t = build(config, document);
    // The sections must be exactly the configured ones and the command entry; text that turned
    // into structure could add or lose one.
    EXPECT_EQ(listing(*t, "\\Local"), (Names{"Vol", "Other", "~UPDATE~"}));
    EXPECT_EQ(items(*t, 0), (std::vector<Item>{
                                {"C", {{"n", "C"}, {"label", forged}, {"value", "7"}}, "7"},
                                {"D", {{"n", "D"}, {"label", escaping}, {"value", "8"}}, "8"},
                                {arrow, {{"n", arrow}, {"label", arrow}, {"value", "9"}}, "9"},
                            }));
    const auto other = items(*t, 1);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].attrs, (Pairs{{"k", quote + "kept" + quote}}))
        << "a \\u escape is resolved, and its character kept";
}

// Expressions have neither exponents nor a unary minus: the value goes in positionally, a
// negative one as a difference.
TEST_F(TreeTest, ValuesGoIntoExpressionsPositionally) {
    struct Case {
        const char* literal;
        const char* expression;
        const char* substituted; // the expression with the value put in
        const char* result;
    };
    // The substituted text is spelled out in full, since 1E-7 must go in as 0.0000001. The
    // brackets around a negative value keep it together wherever it lands: with -5, 10-$VALUE has
    // to be 10-(0-5), which is 15, and not 10-0-5, which is 5.
    const Case cases[] = {
        {"1E16", "$VALUE*2", "10000000000000000*2", "20000000000000000"},
        {"1125899906842624", "$VALUE/1073741824", "1125899906842624/1073741824", "1048576"},
        {"1.5E20", "$VALUE/1000000000000000000", "150000000000000000000/1000000000000000000",
         "150"},
        {"1E-7", "$VALUE*100000000", "0.0000001*100000000", "10"},
        {"-5", "$VALUE*2", "(0-5)*2", "-10"},
        {"-0.5", "$VALUE*2", "(0-0.5)*2", "-1"},
    };
    // The expected texts are the same for both separators: the expression is written with '.'
    // whatever the user's format, and the results are whole numbers.
    for (const char* separator : {".", ","}) {
        for (const Case& c : cases) {
            test::runnerDouble().reset();
            support::setDefaultNumberFormat({separator});
            // The literal is first turned into the user's format and then read back with the same
            // separator. This checks the substitution by itself; the tree built below repeats the
            // case from the document to the display.
            const auto number =
                support::readNumber(support::jsonNumberText(c.literal, separator), separator);
            ASSERT_TRUE(number) << c.literal;
            EXPECT_EQ(calibrationExpression(c.expression, *number), c.substituted) << c.literal;
            auto t = build(R"({"lists": [{"id": "S", "contents": [{"id": "o", "display": "value",
                "calibration": [{"pattern": "", "expression": ")" +
                               std::string(c.expression) + R"("}],
                "values": [{"id": "id"}, {"id": "value"}]}]}]})",
                           std::string(R"({"id": "i", "value": )") + c.literal + "}");
            EXPECT_EQ(items(*t)[0].display, c.result) << c.literal << " with " << separator;
        }
    }
}

TEST_F(TreeTest, APatternTooCostlyToDecideEndsTheCalibration) {
    // Backtracking on the first id exceeds the engine's match limit: whether it matches is
    // unknown, so the catch-all after it is not tried either.
    const std::string config = R"({"lists": [{"id": "S", "contents": [{"path": ["a"],
        "primary": ["id"], "display": "value",
        "calibration": [{"pattern": "^(\\w+\\s?)*$", "expression": "$VALUE*2"},
                        {"pattern": "", "expression": "$VALUE*3"}],
        "values": [{"id": "id"}, {"id": "value"}]}]}]})";
    auto t =
        build(config, R"({"a": [{"id": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", "value": 5},
                                    {"id": "word", "value": 5}, {"id": "two words!", "value": 5}]})");
    const auto got = items(*t);
    ASSERT_EQ(got.size(), 3u);
    // Three outcomes: undecided, so the value stays 5; matched by the first pattern, so 5*2; and
    // clearly not matched because of the '!', so the second pattern is tried and gives 5*3. The
    // third id is short enough for the engine to reach its answer.
    EXPECT_EQ(got[0].display, "5");
    EXPECT_EQ(got[1].display, "10");
    EXPECT_EQ(got[2].display, "15");
}

// A value entry's walk takes an array's element by its number from 1, as the reasons are
// numbered; a contents entry's path still never indexes.
TEST_F(TreeTest, ValuePathsTakeAnArraysElementByItsNumber) {
    struct Case {
        const char* path;
        const char* shown; // empty: no attribute
    };
    // Only a plain decimal from 1 to the array's length counts. Zero, a leading zero, a sign or
    // trailing letters miss, and 99999999999, which does not fit in 32 bits, must miss as well
    // instead of wrapping round to some element. After an index the walk goes on, so "rows", "2",
    // "t" reaches into the second row.
    const Case cases[] = {
        {R"(["texts", "1"])", "first"},    {R"(["texts", "2"])", "second"},
        {R"(["texts", "3"])", ""},         {R"(["texts", "0"])", ""},
        {R"(["texts", "01"])", ""},        {R"(["texts", "-1"])", ""},
        {R"(["texts", "1x"])", ""},        {R"(["texts", "99999999999"])", ""},
        {R"(["rows", "2", "t"])", "deep"}, {R"(["first"])", "2026-11-02T10:00:00Z"},
    };
    for (const Case& c : cases) {
        runnerDouble().reset();
        auto t = build(std::string(R"({"lists": [{"id": "S", "contents": [{"path": ["disks"],
            "primary": ["name"], "values": [{"id": "name"},
            {"id": "changes", "path": )") +
                           c.path + R"(, "name": "v"}]}]}]})",
                       R"({"disks": [{"name": "sda", "changes": {"first": "2026-11-02T10:00:00Z",
                           "texts": ["first", "second"],
                           "rows": [{"t": "shallow"}, {"t": "deep"}]}}]})");
        const Pairs attrs = items(*t).at(0).attrs;
        // A miss leaves the attribute out altogether, so the expected list is shorter; an
        // attribute with empty text would fail.
        const Pairs expected =
            *c.shown ? Pairs{{"name", "sda"}, {"v", c.shown}} : Pairs{{"name", "sda"}};
        EXPECT_EQ(attrs, expected) << c.path;
    }
    runnerDouble().reset();
    // The same step "1" in a contents path selects nothing: both disks become items.
    auto t = build(R"({"lists": [{"id": "S", "contents": [{"path": ["disks", "1"],
        "primary": ["name"], "values": [{"id": "name"}]}]}]})",
                   R"({"disks": [{"name": "sda"}, {"name": "sdb"}]})");
    EXPECT_EQ(items(*t).size(), 2u) << "the contents path enters the array and takes them all";
}
