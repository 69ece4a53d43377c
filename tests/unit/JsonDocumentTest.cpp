/*
 * Parses small JSON texts and checks what can be read back through JsonValue: kinds, names,
 * decoded texts, number literals, sizes and member order. A test usually parses into a local
 * document, asserts that it exists, and walks down from root() by iteration or find(), keeping the
 * document alive while its values are in use. The helper written() turns a value back into a
 * compact text, so that a whole structure is compared in one string. Other cases cover input that
 * must be refused, nesting a million levels deep, numbers no double can hold, and a callback that
 * replaces names and strings during parsing.
 */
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
    // Iteration yields both members named "b" in their written places, although find("b") reaches
    // just the first.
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
    // Numbers come back as written: 1.50 keeps its final zero, 3e2 is not expanded, and the
    // 23-digit integer loses no digit to a double.
    EXPECT_EQ(literals, (std::vector<std::string>{"1.50", "-2", "3e2", "12345678901234567890123"}));
    EXPECT_FALSE(root.find("a")->find("0")) << "arrays have no members";
}

namespace {

// The document written back from the flat storage: names, texts, kinds and sizes.
std::string written(const JsonValue& v) {
    switch (v.kind()) {
    case JsonKind::Null:
        return "null";
    case JsonKind::False:
        return "false";
    case JsonKind::True:
        return "true";
    case JsonKind::Number:
        return std::string(v.text());
    case JsonKind::String:
        return "'" + std::string(v.text()) + "'";
    // Arrays and objects leave the switch here and share the code below.
    default:
        break;
    }
    const bool object = v.isObject();
    // The stored size goes in front of the members, so a wrong count shows even if the iteration
    // is right. {"a": []} gives {1:a=[0:],}.
    std::string out = (object ? "{" : "[") + std::to_string(v.size()) + ":";
    for (JsonValue m : v) {
        // A container is expected to have no text and an array element no key. A stray one puts a
        // marker into the output, which then fails the comparison instead of passing unnoticed.
        if (!v.text().empty()) out += "(text)";
        out += object ? std::string(m.key()) + "=" : std::string(m.key().empty() ? "" : "(key)");
        // Recurses once per nesting level, so this suits shallow documents; the test with a
        // million levels walks down in a loop instead.
        out += written(m) + ",";
    }
    return out + (object ? "}" : "]");
}

} // namespace

// Empty and nested containers one after another, where a container's members follow it in
// the storage and a node's key and text share the pool.
TEST(JsonDocument, NestedAndEmptyContainersKeepTheirOwnMembers) {
    // The expected texts are in the form written() produces: a size, a colon, then the members,
    // with a comma after each of them, the last included.
    const struct {
        const char* json;
        const char* written;
    } cases[] = {
        {"[]", "[0:]"},
        {"{}", "{0:}"},
        {R"([[], {}, [[]], [1, [2, []], 3], {"a": {}}])",
         "[5:[0:],{0:},[1:[0:],],[3:1,[2:2,[0:],],3,],{1:a={0:},},]"},
        {R"({"a": [], "b": {"c": [{}, {"d": "e"}]}, "f": "g", "": ""})",
         "{4:a=[0:],b={1:c=[2:{0:},{1:d='e',},],},f='g',='',}"},
        {R"({"k": "k", "\u006b": 1, "x": [true, false, null, "\"q\"", -0.5e1]})",
         "{3:k='k',k=1,x=[5:true,false,null,'\"q\"',-0.5e1,],}"},
        {R"([{"a": 1}, {"a": [2]}, {"a": {"a": 3}}])",
         "[3:{1:a=1,},{1:a=[1:2,],},{1:a={1:a=3,},},]"},
    };
    for (const auto& c : cases) {
        const auto doc = JsonDocument::parse(c.json);
        ASSERT_TRUE(doc) << c.json;
        EXPECT_EQ(written(doc->root()), c.written) << c.json;
    }
}

TEST(JsonDocument, ScalarsAtTheTop) {
    // The temporary document lives until the end of the full expression, which includes the
    // comparison, so the text is still there when it is compared.
    EXPECT_EQ(JsonDocument::parse("42")->root().text(), "42");
    EXPECT_EQ(JsonDocument::parse(" \t\r\n\"x\" \n")->root().text(), "x");
}

TEST(JsonDocument, RejectsAnythingButOneValue) {
    // Held as std::string rather than const char*, because an entry may contain a NUL byte: "{}\0"
    // passed as a C string would end after "{}", which is a valid document.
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
    // Deep enough that parsing or releasing with one call per level would be likely to exhaust the
    // stack.
    const size_t depth = 1000000;
    std::string text(depth, '[');
    text.append(depth, ']');
    {
        auto doc = JsonDocument::parse(text);
        ASSERT_TRUE(doc);
        JsonValue v = doc->root();
        // Starts at 1 because the root is itself an array. For [[[]]] the loop descends twice,
        // stops at the innermost array of size 0, and leaves 3.
        size_t levels = 1;
        while (v.size() == 1)
            v = *v.begin(), ++levels;
        EXPECT_EQ(levels, depth);
    }
    // One closing bracket short, so the parser fails at the very end of the input, with nearly the
    // whole structure already read.
    text.pop_back();
    EXPECT_FALSE(JsonDocument::parse(text));
}

TEST(JsonDocument, NumbersBeyondTheDoubleRangeKeepTheirLiteral) {
    // A double ends near 1.8e308. 1000e306 is 1e309 and so too large despite its modest exponent,
    // while 1e-400 is too small. The ordinary values after them show that parsing goes on in the
    // array and in the object around it.
    const auto doc = JsonDocument::parse(
        R"({"a": 1e400, "b": [-1E+400, 2, "1e400", 1e-400, 1000e306, 0.5], "c": "read on"})");
    ASSERT_TRUE(doc);
    const JsonValue root = doc->root();
    EXPECT_EQ(root.find("a")->text(), "1e400");
    EXPECT_TRUE(root.find("a")->isNumber());
    std::vector<std::string> literals;
    const JsonValue array = *root.find("b");
    for (JsonValue e : array)
        literals.emplace_back(e.text());
    EXPECT_EQ(literals,
              (std::vector<std::string>{"-1E+400", "2", "1e400", "1e-400", "1000e306", "0.5"}));
    EXPECT_EQ(root.find("c")->text(), "read on");
    // Still only numbers as the grammar has them.
    for (const char* bad : {"[1.e400]", "[01e400]", "[1e400.5]", "[1e400", "[+1e400]"})
        EXPECT_FALSE(JsonDocument::parse(bad)) << bad;
}

TEST(JsonDocument, MappedTextCannotChangeTheStructure) {
    // Every name and string becomes a quote and a backslash; numbers keep their literal.
    const auto quoteAndBackslash = [](std::string_view) { return std::string("\"\\"); };
    // Had the callback's result been put into the JSON text before parsing, its quote would have
    // ended the string early and changed the members.
    const auto doc =
        JsonDocument::parse(R"({"a": "x", "b": ["y\u0041", 5, {"c": "z"}]})", quoteAndBackslash);
    ASSERT_TRUE(doc);
    // Collected by position, since both names are mapped to the same text and find() could reach
    // just the first.
    std::vector<JsonValue> members;
    for (JsonValue m : doc->root())
        members.push_back(m);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].key(), "\"\\");
    EXPECT_EQ(members[0].text(), "\"\\");
    EXPECT_EQ(members[1].key(), "\"\\");
    ASSERT_TRUE(members[1].isArray());
    std::vector<JsonValue> elements;
    for (JsonValue e : members[1])
        elements.push_back(e);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].text(), "\"\\");
    EXPECT_EQ(elements[1].text(), "5");
    // Lookup goes by the mapped name, not by the "c" in the source.
    EXPECT_EQ(elements[2].find("\"\\")->text(), "\"\\");
}
