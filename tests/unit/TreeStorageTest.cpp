// The tree's compact storage: pairs of texts in one block and the dictionary on them.
#include "tree/DataStorage.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <utility>
#include <vector>

using namespace talvix::tree;
using namespace std::string_literals;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the entries into owned strings through begin() and end(), so one comparison checks
// contents, order and count, for TextPairs and StringDict alike.
template <class List> Pairs pairsOf(const List& list) {
    return Pairs(list.begin(), list.end());
}

} // namespace

// Zero bytes need the s suffix in the table: "x\0y"s holds three bytes, while a plain literal
// converted to std::string would end after "x".
TEST(TextPairs, KeepEveryTextWholeAndInOrder) {
    // Empty texts, zero bytes, texts of every length around the lengths' own size, a long one.
    const Pairs cases = {
        {"", ""},         {"a", ""},           {"", "b"},  {"x\0y"s, "\0"s},
        {"1234", "5678"}, {"name", "Disk 12"}, {"a", "a"}, {"long", std::string(70000, 'z')}};
    TextPairs list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.begin() == list.end());
    for (const auto& [first, second] : cases)
        list.emplace_back(first, second);
    list.shrink_to_fit();
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(list.size(), cases.size());
    EXPECT_EQ(pairsOf(list), cases) << "namesakes stay: a list, not a dictionary";
}

TEST(StringDict, KeysHeldOnceInInsertionOrder) {
    StringDict d;
    EXPECT_TRUE(d.empty());
    EXPECT_FALSE(d.find("id"));
    EXPECT_TRUE(d.add("id", "7"));
    EXPECT_TRUE(d.add("value", "1000"));
    EXPECT_TRUE(d.add("Value", "other")) << "keys compare letter case";
    EXPECT_TRUE(d.add("", "empty key"));
    // A refused add changes nothing: the size stays at four and "id" still reads "7".
    EXPECT_FALSE(d.add("id", "8")) << "the first stays";
    EXPECT_EQ(d.size(), 4u);
    EXPECT_EQ(d.find("id"), "7");
    EXPECT_EQ(d.find(""), "empty key");
    EXPECT_TRUE(d.contains("Value"));
    EXPECT_FALSE(d.contains("VALUE"));

    d.set("value", "0.98");
    EXPECT_EQ(pairsOf(d),
              (Pairs{{"id", "7"}, {"value", "0.98"}, {"Value", "other"}, {"", "empty key"}}))
        << "set changes the value in its place";
    // A value set from a view of the dictionary's own text.
    d.set("Value", *d.find("id"));
    // The new text is shorter than "other", and the neighbouring "value" must come through that
    // change intact.
    EXPECT_EQ(d.find("Value"), "7");
    EXPECT_EQ(d.find("value"), "0.98");
}

namespace {

struct Named {
    std::string name;
    bool isCommand = false;
    const std::string& getName() const { return name; }
};

// Only "~UPDATE~" becomes a command, which gives the test below an entry that the index must skip.
std::vector<std::unique_ptr<Named>> namedList(const std::vector<std::string>& names) {
    std::vector<std::unique_ptr<Named>> list;
    for (const std::string& n : names)
        list.push_back(std::make_unique<Named>(Named{n, n == "~UPDATE~"}));
    return list;
}

} // namespace

TEST(NameIndex, FindsTheFirstOrdinaryEntryFoldingOnlyAToZ) {
    const auto list =
        namedList({"Disks", "disks", "Vol", "\xC3\x89t\xC3\xA9", "", "a_2", "A", "~UPDATE~"});
    NameIndex index;
    index.build(list);
    // found is a position in list, with SIZE_MAX for no match. "disks" gives 0, not 1, because it
    // folds to the same name as "Disks" and the earlier entry wins. The bytes C3 89 and C3 A9 are
    // É and é: the T between them folds to t, but the accented letters stay distinct.
    const struct {
        const char* name;
        size_t found;
    } cases[] = {
        {"Disks", 0},
        {"DISKS", 0},
        {"disks", 0},
        {"vOL", 2},
        {"\xC3\x89T\xC3\xA9", 3},
        {"\xC3\xA9t\xC3\xA9", SIZE_MAX},
        {"", 4},
        {"A_2", 5},
        {"a", 6},
        {"Vol ", SIZE_MAX},
        {"Di", SIZE_MAX},
        {"~UPDATE~", SIZE_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.find(list, c.name), c.found) << c.name;

    NameIndex none;
    const auto empty = namedList({});
    none.build(empty);
    EXPECT_EQ(none.find(empty, "x"), SIZE_MAX);
    EXPECT_EQ(NameIndex().find(list, "Disks"), SIZE_MAX) << "not built: finds nothing";
}

TEST(NameIndex, EveryNameOfALongListIsFound) {
    std::vector<std::string> names;
    // Positions 4000 to 4999 repeat "Item 0" to "Item 999": position 4321 is a second "Item 321",
    // and the lookup must still answer 321.
    for (int i = 0; i < 5000; ++i)
        names.push_back("Item " + std::to_string(i % 4000)); // the last thousand are namesakes
    const auto list = namedList(names);
    NameIndex index;
    index.build(list);
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(index.find(list, "ITEM " + std::to_string(i)), static_cast<size_t>(i)) << i;
    // The remainder never reaches 4000, so this name is absent although the list has an entry at
    // position 4000.
    EXPECT_EQ(index.find(list, "Item 4000"), SIZE_MAX);
}
