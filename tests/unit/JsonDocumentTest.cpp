#include "support/JsonDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace talvix::support;

TEST(JsonDocument, KeepsMemberOrderDuplicatesAndLiterals) {
    const auto doc = JsonDocument::parse(
        R"( {"b": 1, "a": [1.50, -2, 3e2, 12345678901234567890123], "b": "second", "B": true,
             "s": "x\u00e9\n", "n": null, "f": false, "o": {}} )");
    ASSERT_TRUE(doc);
    const JsonValue root = doc->root();
    ASSERT_TRUE(root.isObject());
    std::vector<std::string> keys;
    for (JsonValue m : root)
        keys.emplace_back(m.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b", "B", "s", "n", "f", "o"}));

    EXPECT_EQ(root.find("b")->text(), "1") << "the first of two equal names wins";
    EXPECT_EQ(root.find("B")->kind(), JsonKind::True) << "names are compared with letter case";
    EXPECT_FALSE(root.find("A"));
    EXPECT_EQ(root.find("s")->text(), "x\xC3\xA9\n");
    EXPECT_EQ(root.find("n")->kind(), JsonKind::Null);
    EXPECT_EQ(root.find("f")->kind(), JsonKind::False);
    EXPECT_EQ(root.find("o")->size(), 0u);

    std::vector<std::string> literals;
    const JsonValue array = *root.find("a");
    for (JsonValue e : array)
        literals.emplace_back(e.text());
    EXPECT_EQ(literals, (std::vector<std::string>{"1.50", "-2", "3e2", "12345678901234567890123"}));
    EXPECT_FALSE(root.find("a")->find("0")) << "arrays have no members";
}

TEST(JsonDocument, ScalarsAtTheTop) {
    EXPECT_EQ(JsonDocument::parse("42")->root().text(), "42");
    EXPECT_EQ(JsonDocument::parse(" \t\r\n\"x\" \n")->root().text(), "x");
}

TEST(JsonDocument, RejectsAnythingButOneValue) {
    const std::vector<std::string> bad = {
        "",
        "   ",
        "{",
        "{\"a\":1,}",
        "[1] [2]",
        "{} x",
        "// c\n{}",
        "{} /* c */",
        "\xEF\xBB\xBF{}",   // byte-order mark
        "\"\xC3\"",         // invalid UTF-8 in a string
        "\"\xED\xA0\x80\"", // a surrogate in UTF-8
        "\v{}",             // only space, tab, CR and LF may surround it
        "{}\f",
        "NaN",
        "01",
        std::string("{}\0", 3),
        std::string("{}\0 [", 4),
    };
    for (const auto& text : bad)
        EXPECT_FALSE(JsonDocument::parse(text)) << text;
}

TEST(JsonDocument, DeepNestingNeitherOverflowsParsingNorRelease) {
    const size_t depth = 1000000;
    std::string text(depth, '[');
    text.append(depth, ']');
    {
        auto doc = JsonDocument::parse(text);
        ASSERT_TRUE(doc);
        JsonValue v = doc->root();
        size_t levels = 1;
        while (v.size() == 1)
            v = *v.begin(), ++levels;
        EXPECT_EQ(levels, depth);
    }
    text.pop_back();
    EXPECT_FALSE(JsonDocument::parse(text));
}
