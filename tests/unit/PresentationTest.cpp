// Units, labels, hidden attributes, templates and the item's number: how a configuration that
// asks for them presents its items.
#include "TreeFixture.h"

#include "tree/Presentation.h"
#include "tree/Units.h"

using namespace talvix;
using namespace talvix::tree;
using talvix::test::TreeTest;

TEST(Units, EachUnitWritesItsShortAndLongText) {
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
    };
    for (const auto& c : cases) {
        support::setDefaultNumberFormat({c.separator});
        const Shown s = showValue(c.raw, c.unit, c.scale);
        EXPECT_EQ(s.shortText, c.shortText) << c.raw << " " << c.unit;
        EXPECT_EQ(s.longText, c.longText) << c.raw << " " << c.unit;
    }
    support::setDefaultNumberFormat({"."});
}

// The Number column holds whole bytes: from a loop disk of 108 KiB to an array of 16 TiB
// every count is itself, none rounds to 0, and their order is their sizes'.
TEST(Units, ByteCountsReadAndSortAsBytesAtEverySize) {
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

TEST(Templates, PartsInBracketsNeedEveryAttributeTheyName) {
    StringDict texts;
    texts.add("Health", "Good");
    texts.add("Size", "256 GiB");
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"[{Health}, ]{Size}[, {Temperature}]", "Good, 256 GiB"},
        {"{Temperature} at {Size}", " at 256 GiB"},
        {"[{Temperature} and {Size}]", ""},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandTemplate(c.text, texts), c.expanded) << c.text;

    std::vector<std::string> names;
    EXPECT_EQ(templateProblem("[{A}, ]{B}", &names), "");
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_NE(templateProblem("{A"), "");
    EXPECT_NE(templateProblem("[[{A}]]"), "");
    EXPECT_NE(templateProblem("{A}]"), "");
    EXPECT_NE(templateProblem("[{A}"), "");
}

namespace {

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

const char* const DISKS = R"({"disks": [
  {"name": "sda", "verdict": "caution", "size": 274877906944, "temperature": 35, "half": 20},
  {"name": "sdb", "verdict": "unknown", "size": 1000, "asleep": true}]})";

} // namespace

TEST_F(TreeTest, PresentedItemsShowUnitsLabelsAndTheirNumber) {
    auto t = build(DISK_CONFIG, DISKS);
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
    EXPECT_EQ(lines(*t, "\\Local\\Disks\\sdb").at(6), "In standby = yes");

    const TdtSectionValues* sda = t->findItem("\\Local\\Disks\\sda");
    ASSERT_NE(sda, nullptr);
    EXPECT_EQ(sda->size, 274877906944u) << "all 64 bits of the size column";
    EXPECT_DOUBLE_EQ(*sda->number, 274877906944.0);
    EXPECT_EQ(sda->numberUnit, "bytes");
    EXPECT_EQ(sda->numberText, "256 GiB");
    EXPECT_EQ(sda->verdict, "caution");
    EXPECT_EQ(*sda->attrs.find("value"), "40") << "calibration as ever";
    EXPECT_EQ(t->findItem("\\Local\\Disks"), nullptr);
    EXPECT_EQ(t->findItem("\\Local\\Disks\\~UPDATE~"), nullptr);
}

TEST_F(TreeTest, TheSizeColumnComesFromTheNumberAttribute) {
    auto t = build(DISK_CONFIG, DISKS);
    ASSERT_TRUE(t->gotoPath("\\Local\\Disks"));
    TPathLevel level;
    bool command;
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

TEST_F(TreeTest, EntryKindsForIcons) {
    auto t = build(DISK_CONFIG, DISKS);
    using K = tdtDriveInfoList::EntryKind;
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
