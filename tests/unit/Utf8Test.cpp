/*
 * Checks UTF-8 decoding, encoding and repair against fixed byte strings. Code points go out
 * through appendUtf8 and back through decodeAll, while malformed input must yield one replacement
 * character per bad byte, whether decoded or sanitized.
 */
#include "support/Utf8.h"

#include <gtest/gtest.h>

#include <vector>

using namespace talvix::support;

namespace {

// The loop ends only because nextCodePoint moves pos forward on each call, even over an invalid
// byte.
std::vector<char32_t> decodeAll(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t pos = 0; pos < text.size();)
        out.push_back(nextCodePoint(text, pos));
    return out;
}

} // namespace

TEST(Utf8, DecodesEachLengthAndRoundTrips) {
    // Encoded lengths of one, two, three and four bytes, then the highest code point Unicode
    // allows.
    const std::vector<char32_t> cps = {U'A', 0xE9, 0x20AC, 0x1F600, 0x10FFFF};
    std::string text;
    for (char32_t cp : cps)
        appendUtf8(text, cp);
    EXPECT_EQ(text, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
    EXPECT_EQ(decodeAll(text), cps);
}

TEST(Utf8, InvalidSequencesBecomeReplacementOneByteAtATime) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<char32_t> expected;
    };
    const char32_t R = REPLACEMENT_CHARACTER;
    const std::vector<Case> cases = {
        {"lone continuation", "\x80x", {R, U'x'}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"truncated at end", "a\xE2\x82", {U'a', R, R}},
        {"interrupted", "\xE2x", {R, U'x'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeAll(c.text), c.expected) << c.name;
}

TEST(Utf8, SanitizeKeepsValidTextAndReplacesInvalidBytes) {
    EXPECT_EQ(sanitizeUtf8("a\xC3\xA9\xEF\xBF\xBDz"), "a\xC3\xA9\xEF\xBF\xBDz");
    // The literals are split because a hex escape takes in every hex digit that follows: "\xFFb"
    // would be read as one escape.
    EXPECT_EQ(sanitizeUtf8("a\xFF"
                           "b\xE2\x82"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
}
