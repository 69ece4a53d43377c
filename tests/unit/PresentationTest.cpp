// Units, labels, hidden attributes, templates and the item's number: how a configuration that
// asks for them presents its items.
#include "TreeFixture.h"

#include "tree/Presentation.h"
#include "tree/Units.h"

#include <cmath>

using namespace talvix;
using namespace talvix::tree;
using talvix::test::TreeTest;

namespace {
// 1e399, written with 400 zeros and a negative exponent.
const std::string BEYOND_TEXT = "1" + std::string(400, '0') + "e-1";
// Points into BEYOND_TEXT, so it must be defined after it: within one file such objects are
// initialised in order of definition. The string is const, which keeps the pointer good for the
// whole run. Its value lies past the largest double, about 1.8e308.
const char* const BEYOND = BEYOND_TEXT.c_str();
} // namespace

// Each row goes through showValue once and is held to both texts. The long text adds the exact
// count only where the short one loses something: 31468920 scaled by 512000 is 16,112,087,040,000
// bytes, which the short text rounds to 14.7 TiB, while 512 bytes reads the same in both.
TEST(Units, EachUnitWritesItsShortAndLongText) {
    // The unit prefix is chosen after rounding: 1073741823 is one byte short of 2^30 and would
    // round to 1024 MiB, so it must read 1 GiB. Rounding also drops the sign of a zero, as -0.04
    // percent shows. Text that is no number passes through unchanged, without its unit, and a
    // scale that is no number leaves the value as it was.
    const struct {
        const char* raw;
        const char* unit;
        const char* scale;
        const char* separator;
        const char* shortText;
        const char* longText;
    } cases[] = {
        {"65604124672", "bytes", "", ".", "61.1 GiB", "61.1 GiB (65,604,124,672 bytes)"},
        {"274877906944", "bytes", "", ".", "256 GiB", "256 GiB (274,877,906,944 bytes)"},
        {"274877906944", "bytes", "", ",", "256 GiB", "256 GiB (274.877.906.944 bytes)"},
        {"1073700000", "bytes", "", ",", "1 GiB", "1 GiB (1.073.700.000 bytes)"},
        {"1073741823", "bytes", "", ".", "1 GiB", "1 GiB (1,073,741,823 bytes)"},
        {"627900416", "bytes", "", ".", "598.8 MiB", "598.8 MiB (627,900,416 bytes)"},
        {"512", "bytes", "", ".", "512 bytes", "512 bytes"},
        {"31468920", "bytes", "512000", ".", "14.7 TiB", "14.7 TiB (16,112,087,040,000 bytes)"},
        {"57", "percent", "", ".", "57 %", "57 %"},
        {"86,8", "percent", "", ",", "86,8 %", "86,8 %"},
        {"38900", "celsius", "0.001", ".",
         "38.9 \xC2\xB0"
         "C",
         "38.9 \xC2\xB0"
         "C"},
        {"38900", "celsius", "0,001", ",",
         "38,9 \xC2\xB0"
         "C",
         "38,9 \xC2\xB0"
         "C"},
        {"28034", "hours", "", ".", "28,034 hours", "28,034 hours (1,168 days)"},
        {"30", "hours", "", ".", "30 hours", "30 hours"},
        {"2104", "count", "", ".", "2,104", "2,104"},
        {"true", "yesno", "", ".", "yes", "yes"},
        {"false", "yesno", "", ".", "no", "no"},
        {"caution", "verdict", "", ".", "Caution", "Caution"},
        {"12.5", "rpm", "", ".", "12.5 rpm", "12.5 rpm"},
        {"n/a", "bytes", "", ".", "n/a", "n/a"},
        {"12.5", "", "", ".", "12.5", "12.5"},
        {"12.5", "", "2", ".", "25", "25"},
        {"12.5", "", "many", ".", "12.5", "12.5"},
        // Unscaled numbers are written from their own digits, never with digits they lack.
        {"9007199254740993", "count", "", ".", "9,007,199,254,740,993", "9,007,199,254,740,993"},
        {"9007199254740993", "bytes", "", ".", "8 PiB", "8 PiB (9,007,199,254,740,993 bytes)"},
        {"18446744073709551616", "celsius", "", ".",
         "18446744073709551616 \xC2\xB0"
         "C",
         "18446744073709551616 \xC2\xB0"
         "C"},
        {"123456789012345678.25", "rpm", "", ".", "123456789012345678.25 rpm",
         "123456789012345678.25 rpm"},
        {"0.05", "percent", "", ".", "0.1 %", "0.1 %"},
        {"-0.04", "percent", "", ".", "0 %", "0 %"},
        {"2.5E3", "count", "", ".", "2,500", "2,500"},
        // Beyond the range of numbers, as written or as scaled: shown as it stands.
        {BEYOND, "bytes", "", ".", BEYOND, BEYOND},
        {BEYOND, "celsius", "", ".", BEYOND, BEYOND},
        {"5", "count", "1e308", ".", "5", "5"},
        {"1E308", "", "10", ".", "1E308", "1E308"},
        {"5", "count", BEYOND, ".", "5", "5"},
    };
    for (const auto& c : cases) {
        // The separator governs reading as well as writing: "86,8" and the scale "0,001" are
        // numbers only while ',' is set. It therefore has to be set before showValue is called.
        support::setDefaultNumberFormat({c.separator});
        const Shown s = showValue(c.raw, c.unit, c.scale);
        EXPECT_EQ(s.shortText, c.shortText) << c.raw << " " << c.unit;
        EXPECT_EQ(s.longText, c.longText) << c.raw << " " << c.unit;
    }
    // The default outlives this test, and the ones below read values such as "1536.4" that need
    // '.'. The last row happens to use '.', so this line matters once rows are reordered.
    support::setDefaultNumberFormat({"."});
}

// The Number column holds whole bytes: from a loop disk of 108 KiB to an array of 16 TiB
// every count is itself, none rounds to 0, and their order is their sizes'.
TEST(Units, ByteCountsReadAndSortAsBytesAtEverySize) {
    // The column keeps a whole count while the text is rounded for reading: 1536.4 gives the
    // column 1536 and the text 1.5 KiB. All these counts are far below 2^53, so a double holds
    // them exactly and EXPECT_EQ can compare them.
    const struct {
        const char* raw;
        double column;
        const char* shown;
    } cases[] = {
        {"110592", 110592, "108 KiB"},
        {"67108864", 67108864, "64 MiB"},
        {"65604124672", 65604124672.0, "61.1 GiB"},
        {"17592186044416", 17592186044416.0, "16 TiB"},
        {"1536.4", 1536, "1.5 KiB"},
    };
    for (const auto& c : cases) {
        const Shown s = showValue(c.raw, "bytes", "");
        EXPECT_EQ(s.columnNumber, c.column) << c.raw;
        EXPECT_EQ(s.columnUnit, "bytes") << c.raw;
        EXPECT_EQ(s.shortText, c.shown) << c.raw << ": what Total Commander shows beside it";
    }
    EXPECT_FALSE(showValue("ok", "celsius", "").number);
}

// Tells apart three results. 9007199254740993 is 2^53 + 1, which no double can hold, so its size
// must come from the digits. 18446744073709551615 is the largest 64-bit value; one more, or a
// negative value, still has a number but no size. Fractions round after scaling: 2.5 gives 3, and
// 1.5 times 2 gives 3.
TEST(Units, NumbersAreExactOrNone) {
    const struct {
        const char* raw;
        const char* unit;
        const char* scale;
        std::optional<uint64_t> size;
        bool number;
        bool beyond; // scaled beyond the range
    } cases[] = {
        {"9007199254740993", "bytes", "", 9007199254740993u, true, false},
        {"18446744073709551615", "count", "", 18446744073709551615u, true, false},
        {"18446744073709551616", "count", "", std::nullopt, true, false},
        {"-1", "count", "", std::nullopt, true, false},
        {"2.5", "count", "", 3u, true, false},
        {"1.5", "count", "2", 3u, true, false},
        {BEYOND, "bytes", "", std::nullopt, false, false},
        {"5", "count", "1e308", std::nullopt, false, true},
        {"-5", "", "1e308", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        const Shown s = showValue(c.raw, c.unit, c.scale);
        EXPECT_EQ(s.size, c.size) << c.raw << " " << c.scale;
        EXPECT_EQ(s.number.has_value(), c.number) << c.raw << " " << c.scale;
        if (s.number) {
            EXPECT_TRUE(std::isfinite(*s.number) && std::isfinite(s.columnNumber));
        }
        // Set only when scaling is what leaves the range, as 5 times 1e308 does. A raw text
        // already beyond it is simply no number, so BEYOND expects false here.
        EXPECT_EQ(s.scaledBeyondRange, c.beyond) << c.raw << " " << c.scale;
    }
}

// A bracketed part vanishes as a whole when one of its attributes is missing, while outside
// brackets a missing attribute leaves just an empty spot, hence " at 256 GiB". A separator at the
// edge of a part needs text on its other side: "[{Temperature}][, {Size}][, {Health}]" loses its
// first part, so the comma before the size goes too and "256 GiB, Good" remains.
TEST(Templates, PartsInBracketsNeedEveryAttributeTheyName) {
    // Only Health and Size exist here; Temperature and Speed stand for missing attributes in the
    // rows below.
    StringDict texts;
    texts.add("Health", "Good");
    texts.add("Size", "256 GiB");
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"[{Health}, ]{Size}[, {Temperature}]", "Good, 256 GiB"},
        // Nothing after a part's separator: it does not dangle.
        {"[{Health}, ]{Temperature}[, {Speed}]", "Good"},
        {"[{Health}, ][{Temperature}]", "Good"},
        {"[{Health}, ]", "Good"},
        {"[{Temperature}][, {Size}][, {Health}]", "256 GiB, Good"},
        {"[{Temperature}, ][, {Size}]", "256 GiB"},
        {"{Temperature}[, {Size}]", "256 GiB"},
        {"[{Health}][, {Temperature}][, {Size}]", "Good, 256 GiB"},
        {"{Temperature} at {Size}", " at 256 GiB"},
        {"[{Temperature} and {Size}]", ""},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandTemplate(c.text, texts), c.expanded) << c.text;

    // An empty result means the template is well formed. The names are then reported in the order
    // they appear, inside and outside brackets alike.
    std::vector<std::string> names;
    EXPECT_EQ(templateProblem("[{A}, ]{B}", &names), "");
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    // The malformed cases are an unclosed brace, nested brackets, a closing bracket without its
    // opening and an unclosed bracket. Only the presence of a message is checked, so its wording
    // may change.
    EXPECT_NE(templateProblem("{A"), "");
    EXPECT_NE(templateProblem("[[{A}]]"), "");
    EXPECT_NE(templateProblem("{A}]"), "");
    EXPECT_NE(templateProblem("[{A}"), "");
}

namespace {

// Calibration works on the attributes called "id" and "value", so the config supplies both as
// hidden ones. "half" is read twice: as the hidden "value", which is doubled, and as "Doubled",
// which despite its name keeps the raw figure. The number and the template refer to attributes by
// name, not by label.
const char* const DISK_CONFIG = R"({"lists": [{"id": "Disks", "cmd": ["r"], "timelimit": 1000,
  "contents": [{"path": ["disks"], "primary": ["name"],
    "text": "[{Health}, ]{Size}[, {Temperature}]", "number": "Size",
    "calibration": [{"pattern": "", "expression": "$VALUE*2", "unit": "celsius"}],
    "values": [{"id": "name", "label": "Disk name"}, {"id": "verdict", "name": "Health", "unit": "verdict"},
      {"id": "size", "name": "Size", "unit": "bytes"},
      {"id": "temperature", "name": "Temperature", "unit": "celsius"},
      {"id": "name", "name": "id", "hidden": true},
      {"id": "half", "name": "value", "hidden": true},
      {"id": "half", "name": "Doubled"},
      {"id": "asleep", "name": "In standby", "unit": "yesno"}]}]}]})";

// The two disks differ in what they lack: sda has no "asleep", sdb neither "temperature" nor
// "half". The same config thus shows present and missing attributes.
const char* const DISKS = R"({"disks": [
  {"name": "sda", "verdict": "caution", "size": 274877906944, "temperature": 35, "half": 20},
  {"name": "sdb", "verdict": "unknown", "size": 1000, "asleep": true}]})";

} // namespace

TEST_F(TreeTest, PresentedItemsShowUnitsLabelsAndTheirNumber) {
    auto t = build(DISK_CONFIG, DISKS);
    // The literal is split before "C" because C is a hex digit and would otherwise be taken into
    // the \xB0 escape.
    EXPECT_EQ(value(*t, "\\Local\\Disks\\sda"), "Caution, 256 GiB, 35 \xC2\xB0"
                                                "C");
    EXPECT_EQ(value(*t, "\\Local\\Disks\\sdb"), "Unknown, 1,000 bytes") << "no temperature";
    EXPECT_EQ(lines(*t, "\\Local\\Disks\\sda"),
              (StringList{"Item: sda",
                          "Value: Caution, 256 GiB, 35 \xC2\xB0"
                          "C",
                          "Attributes:", "Disk name = sda", "Health = Caution",
                          "Size = 256 GiB (274,877,906,944 bytes)",
                          "Temperature = 35 \xC2\xB0"
                          "C",
                          "Doubled = 20", ""}))
        << "labels instead of names, hidden attributes left out; the calibrated value has the "
           "calibration's unit, but hidden";
    // Index 6 follows the item, value and heading lines and three attributes; sdb has no
    // temperature or "Doubled" line in between.
    EXPECT_EQ(lines(*t, "\\Local\\Disks\\sdb").at(6), "In standby = yes");

    const TdtSectionValues* sda = t->findItem("\\Local\\Disks\\sda");
    ASSERT_NE(sda, nullptr);
    EXPECT_EQ(sda->size, 274877906944u) << "all 64 bits of the size column";
    EXPECT_DOUBLE_EQ(*sda->number, 274877906944.0);
    EXPECT_EQ(sda->numberUnit, "bytes");
    EXPECT_EQ(sda->numberText, "256 GiB");
    // The verdict keeps the document's own word, not the capitalised text shown to the user.
    EXPECT_EQ(sda->verdict, "caution");
    // The raw 20 times 2. Hidden attributes stay in attrs and are left out only when the lines are
    // written.
    EXPECT_EQ(*sda->attrs.find("value"), "40") << "calibration as ever";
    EXPECT_EQ(t->findItem("\\Local\\Disks"), nullptr);
    EXPECT_EQ(t->findItem("\\Local\\Disks\\~UPDATE~"), nullptr);
}

TEST_F(TreeTest, TheSizeColumnComesFromTheNumberAttribute) {
    auto t = build(DISK_CONFIG, DISKS);
    ASSERT_TRUE(t->gotoPath("\\Local\\Disks"));
    TPathLevel level;
    bool command;
    // The walk gives sda, then sdb, then the section's command entry, and each size asked for
    // belongs to the entry found last, so the order of these calls matters.
    ASSERT_TRUE(t->findFirst(level, command));
    EXPECT_EQ(t->getCurrentPositionSize(), 274877906944u);
    ASSERT_TRUE(t->findNext(level, command));
    EXPECT_EQ(t->getCurrentPositionSize(), 1000u);
    ASSERT_TRUE(t->findNext(level, command));
    EXPECT_FALSE(t->getCurrentPositionSize()) << "the command entry";
    ASSERT_TRUE(t->gotoPath("\\Local"));
    ASSERT_TRUE(t->findFirst(level, command));
    EXPECT_FALSE(t->getCurrentPositionSize()) << "a section";
}

// The values have no "name", so "number" and the template refer to them by id. The three sizes are
// 2^53 + 1, which a double would round, 2^64 - 1, the largest that fits, and 2^64, which must give
// no size rather than wrap to 0 or stop at the maximum.
TEST_F(TreeTest, TheSizeColumnHoldsEveryWholeNumberOf64Bits) {
    auto t = build(R"({"lists": [{"id": "S", "contents": [{"path": ["d"], "primary": ["n"],
        "number": "size", "text": "{t}",
        "values": [{"id": "n"}, {"id": "size", "unit": "bytes"}, {"id": "t", "unit": "celsius"}]}]}]})",
                   R"({"d": [{"n": "a", "size": 9007199254740993},
                             {"n": "b", "size": 18446744073709551615},
                             {"n": "c", "size": 18446744073709551616,
                              "t": 18446744073709551616}]})");
    ASSERT_TRUE(t->gotoPath("\\Local\\S"));
    TPathLevel level;
    bool command;
    ASSERT_TRUE(t->findFirst(level, command));
    EXPECT_EQ(t->getCurrentPositionSize(), 9007199254740993u);
    ASSERT_TRUE(t->findNext(level, command));
    EXPECT_EQ(t->getCurrentPositionSize(), 18446744073709551615u);
    ASSERT_TRUE(t->findNext(level, command));
    EXPECT_FALSE(t->getCurrentPositionSize()) << "beyond 64 bits: none";
    EXPECT_EQ(t->getCurrentPositionValue(), "18446744073709551616 \xC2\xB0"
                                            "C")
        << "as written: no digit the core did not write";
}

TEST_F(TreeTest, EntryKindsForIcons) {
    auto t = build(DISK_CONFIG, DISKS);
    using K = tdtDriveInfoList::EntryKind;
    // The path alone decides the kind. The update command is recognised at every level and in
    // lower case too, and a path that leads nowhere is None, as the root is.
    const struct {
        const char* path;
        K kind;
    } cases[] = {
        {"\\", K::None},
        {"\\Local", K::Drive},
        {"\\Local\\Disks", K::Section},
        {"\\Local\\Disks\\sda", K::Item},
        {"\\Local\\~UPDATE~", K::Command},
        {"\\~update~", K::Command},
        {"\\Local\\Disks\\~UPDATE~", K::Command},
        {"\\Local\\Nothing", K::None},
        {"\\Other", K::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t->entryKind(c.path), c.kind) << c.path;
}
