// The tree's compact storage: pairs of texts in one block and the dictionary on them.
#include "tree/DataStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace talvix::tree;
using namespace std::string_literals;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

template <class List> Pairs pairsOf(const List& list) {
    return Pairs(list.begin(), list.end());
}

} // namespace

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
    EXPECT_EQ(d.find("Value"), "7");
    EXPECT_EQ(d.find("value"), "0.98");
}
