// File-like items: a contents entry whose "file" reaches an array of texts in an item's object
// makes the item's copied-out file of those lines, and its name ends in the extension.
#include "TreeFixture.h"

using namespace talvix;
using namespace talvix::tree;
using talvix::test::runnerDouble;
using talvix::test::TreeTest;

namespace {

using Names = std::vector<std::string>;

// `members` is pasted as raw JSON behind the values of the one contents entry, so it must be
// complete members without a trailing comma.
std::string fileConfig(const std::string& members) {
    return R"({"lists": [{"id": "History", "contents": [{"path": ["history"],
        "primary": ["name"], "values": [{"id": "name", "name": "Name"},
        {"id": "samples", "name": "Samples", "unit": "count"}], )" +
           members + "}]}]}";
}

// Four shapes of "csv": sda mixes texts with a number, a null and a text holding line breaks; sdb
// has an empty array, sdc has none, and sdd has a text where an array is needed.
const char* HISTORY = R"({"history": [
    {"name": "sda", "samples": 3, "csv": ["time,temperature", "2026-11-02T10:00:00Z,41",
                                          "\"a, \"\"b\"\"\",7", 12, null, "x\ty\rz\nw"]},
    {"name": "sdb", "samples": 0, "csv": []},
    {"name": "sdc", "samples": 1},
    {"name": "sdd", "samples": 1, "csv": "not lines"}]})";

const tdtDriveInfoList::EntryKind ITEM = tdtDriveInfoList::EntryKind::Item;

} // namespace

TEST_F(TreeTest, AFileItemCopiesOutItsLines) {
    auto t = build(fileConfig(R"("file": ["csv"], "file-extension": "csv")"), HISTORY);
    // sdb stays because its array exists, though empty; sdc and sdd drop out. "~UPDATE~" is the
    // tree's own entry and comes last in the listing.
    EXPECT_EQ(listing(*t, "\\Local\\History"), (Names{"sda.csv", "sdb.csv", "~UPDATE~"}))
        << "an item whose object has no array of lines is none";
    const TdtSectionValues* sda = t->findItem("\\Local\\History\\sda.csv");
    ASSERT_NE(sda, nullptr);
    ASSERT_TRUE(sda->file);
    // The number 12 is written as the line "12" and the null leaves no line at all. In the last
    // text the CR and the LF each become a space, while the tab stays.
    EXPECT_EQ(*sda->file, "time,temperature\r\n2026-11-02T10:00:00Z,41\r\n\"a, \"\"b\"\"\",7\r\n"
                          "12\r\nx\ty z w\r\n")
        << "each line as it stands, ended by CR LF; a line break inside one becomes a space, "
           "what is no text is skipped";
    EXPECT_EQ(t->entryKind("\\Local\\History\\sda.csv"), ITEM);
    const TdtSectionValues* sdb = t->findItem("\\Local\\History\\sdb.csv");
    ASSERT_NE(sdb, nullptr);
    // Compared as an optional: an empty file is a value of its own, distinct from having no file.
    EXPECT_EQ(sdb->file, std::string()) << "an empty array is an empty file";

    // The properties describe the file; they are not its lines.
    EXPECT_EQ(lines(*t, "\\Local\\History\\sda.csv"),
              (std::vector<std::string>{"Item: sda.csv", "Attributes:", "Name = sda", "Samples = 3",
                                        ""}));
}

TEST_F(TreeTest, AFileItemsSizeIsItsBytesUnlessANumberIsNamed) {
    auto t = build(fileConfig(R"("file": ["csv"], "file-extension": "csv")"), HISTORY);
    // The five lines with their CR LF: 18 + 25 + 14 + 4 + 9 = 70 bytes.
    EXPECT_EQ(t->findItem("\\Local\\History\\sda.csv")->size, 70u);
    EXPECT_EQ(t->findItem("\\Local\\History\\sdb.csv")->size, 0u);
    runnerDouble().reset();
    // "number" refers to the value by its shown name, "Samples", not by its id; sda's 3 then
    // replaces the 70 bytes. Without "file-extension" the item is plain "sda".
    t = build(fileConfig(R"("file": ["csv"], "number": "Samples")"), HISTORY);
    EXPECT_EQ(t->findItem("\\Local\\History\\sda")->size, 3u);
}

TEST_F(TreeTest, FileNamesKeepTheirExtension) {
    auto t = build(fileConfig(R"("file": ["csv"], "file-extension": "csv")"), R"({"history": [
        {"name": "sda", "csv": ["1"]}, {"name": "SDA", "csv": ["2"]}, {"name": "sda_2", "csv": ["3"]},
        {"name": "", "samples": 4, "csv": ["4"]}, {"name": "a.b", "csv": ["5"]}]})");
    // Names are compared without regard to case, so SDA meets sda and becomes SDA_2, which the
    // real sda_2 then meets in turn and becomes sda_2_2. The dot inside "a.b" turns into a
    // fullwidth one (U+FF0E), which leaves the extension's dot as the sole plain one. The literal
    // is split after \x8E because the "b" would otherwise be read as another hex digit.
    EXPECT_EQ(listing(*t, "\\Local\\History"),
              (Names{"sda.csv", "SDA_2.csv", "sda_2_2.csv", "(no name).csv",
                     "a\xEF\xBC\x8E"
                     "b.csv",
                     "~UPDATE~"}))
        << "a namesake's number goes before the extension, also where it meets another's name; "
           "a name left empty is named first";
    // The renamed item must still open its own content, here the second object's line, and not
    // that of its namesake.
    EXPECT_EQ(*t->findItem("\\Local\\History\\SDA_2.csv")->file, "2\r\n");

    runnerDouble().reset();
    t = build(fileConfig(R"("file": ["csv"], "file-extension": "c/s.v")"),
              R"({"history": [{"name": "sda", "csv": ["1"]}]})");
    // The slash becomes U+2215 and the inner dot U+FF0E.
    EXPECT_EQ(listing(*t, "\\Local\\History"),
              (Names{"sda.c\xE2\x88\x95s\xEF\xBC\x8Ev", "~UPDATE~"}))
        << "an extension is one name's end, never a separator";
}

// Every listed name opens what it names: it ends in no blank, fits the host's find record of
// 259 UTF-16 units with its extension, and stays apart from the others within that length.
TEST_F(TreeTest, FileNamesFitTheFindRecordAndEndInNoBlank) {
    // Far longer than a name may be, so both items made from it are cut; the second one's extra
    // "x" lies beyond the cut and cannot tell them apart.
    const std::string model(10000, 'M');
    struct Case {
        const char* extension;
        std::string document;
        Names listed;
    };
    const Case cases[] = {
        {"   ", R"({"history": [{"name": "mixed", "csv": ["1"]}]})", {"mixed"}},
        {"\\u0001\\u0002", R"({"history": [{"name": "mixed", "csv": ["1"]}]})", {"mixed"}},
        {"c v ", R"({"history": [{"name": "mixed", "csv": ["1"]}]})", {"mixed.c v"}},
        {"csv",
         R"({"history": [{"name": ")" + model + R"(", "csv": ["1"]}, {"name": ")" + model +
             R"(x", "csv": ["2"]}]})",
         {std::string(255, 'M') + ".csv", std::string(253, 'M') + "_2.csv"}},
        {"csv",
         R"({"history": [{"name": ")" + std::string(254, 'e') + R"(\u00e9\u00e9", "csv": ["1"]},
                         {"name": ")" +
             std::string(254, 'e') + R"(\u00c9\u00c9", "csv": ["2"]}]})",
         {std::string(254, 'e') + "\xC3\xA9.csv", std::string(253, 'e') + "_2.csv"}},
    };
    for (const Case& c : cases) {
        runnerDouble().reset();
        auto t = build(
            fileConfig(R"("file": ["csv"], "file-extension": ")" + std::string(c.extension) + "\""),
            c.document);
        Names listed = listing(*t, "\\Local\\History");
        ASSERT_FALSE(listed.empty());
        // Drops "~UPDATE~", which the expected lists leave out; the assertion before it matters
        // because pop_back on an empty vector is undefined.
        listed.pop_back();
        EXPECT_EQ(listed, c.listed) << c.extension;
        // Looks each name up again by its full path, which a name cut or cleaned differently in
        // the listing and in the lookup would fail.
        for (const std::string& name : listed)
            EXPECT_EQ(t->entryKind("\\Local\\History\\" + name), ITEM) << name.size();
    }
}

TEST_F(TreeTest, AFilePathWalksObjectsAndNumberedElements) {
    const char* document = R"({"disks": [{"name": "sda",
        "changes": {"csv": ["a"], "parts": [["b"], ["c", "d"]]}}]})";
    // Array elements are numbered from 1: "2" picks ["c", "d"] and "3" is past the end. A path
    // that stops at an object, like ["changes"], or meets an absent member gives no file.
    const struct {
        const char* file;
        const char* lines; // null: no file, so no item
    } cases[] = {
        {R"(["changes", "csv"])", "a\r\n"},        {R"(["changes", "parts", "2"])", "c\r\nd\r\n"},
        {R"(["changes", "parts", "3"])", nullptr}, {R"(["changes"])", nullptr},
        {R"(["missing", "csv"])", nullptr},
    };
    for (const auto& c : cases) {
        runnerDouble().reset();
        auto t = build(R"({"lists": [{"id": "D", "contents": [{"path": ["disks"],
            "primary": ["name"], "values": [{"id": "name"}], "file": )" +
                           std::string(c.file) + "}]}]}",
                       document);
        if (c.lines == nullptr) {
            // With its one item gone the list "D" is not shown either, so the root holds
            // "~UPDATE~" alone.
            EXPECT_EQ(listing(*t, "\\Local"), (Names{"~UPDATE~"})) << c.file << ": no item";
            continue;
        }
        EXPECT_EQ(listing(*t, "\\Local\\D"), (Names{"sda", "~UPDATE~"}))
            << c.file << ": no extension, the name stays";
        const TdtSectionValues* sda = t->findItem("\\Local\\D\\sda");
        ASSERT_NE(sda, nullptr) << c.file;
        EXPECT_EQ(sda->file, std::string(c.lines)) << c.file;
    }
}
