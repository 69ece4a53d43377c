/*
 * Feeds bytes to an OutputBuffer in pieces and compares what finish() gives with the whole text
 * put through sanitizeUtf8, then checks that the limit counts the cleaned text. Each case makes a
 * new buffer, because both a character left open at a cut and a refusal carry over from one append
 * to the next.
 */
#include "runner/OutputBuffer.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

using talvix::runner::OutputBuffer;

TEST(OutputBuffer, PiecesDecodeAsTheWhole) {
    const std::string texts[] = {
        "plain ascii",
        "a\xE2\x82\xAC"
        "b\xF0\x9F\x98\x80"
        "c\xC3\xA9",
        "bad \xFF\xFE and cut \xE2\x82",
        "interrupted \xE2x and \xF0\x9F\x98 then \xC3",
        "overlong \xC0\xAF, surrogate \xED\xA0\x80, too high \xF4\x90\x80\x80",
        "\xEF\xBF\xBD already a replacement",
    };
    for (const std::string& text : texts) {
        const std::string whole = talvix::support::sanitizeUtf8(text);
        // Equal cuts, and cuts at either end, make empty pieces, so an empty append must succeed
        // and change nothing.
        for (size_t cut1 = 0; cut1 <= text.size(); ++cut1) {
            for (size_t cut2 = cut1; cut2 <= text.size(); ++cut2) {
                OutputBuffer buffer(1000);
                ASSERT_TRUE(buffer.append(text.substr(0, cut1)));
                ASSERT_TRUE(buffer.append(text.substr(cut1, cut2 - cut1)));
                ASSERT_TRUE(buffer.append(text.substr(cut2)));
                ASSERT_EQ(buffer.finish(), whole) << text << " cut at " << cut1 << ", " << cut2;
            }
        }
    }
}

TEST(OutputBuffer, TheLimitHoldsForTheTextKeptNotTheBytesRead) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t limit;
        const char* expected; // nullptr: refused
    };
    // An invalid byte becomes the three bytes EF BF BD: three of them make 9 and just fit, a
    // fourth would need 12.
    const Case cases[] = {
        {"exactly the limit", "abcdef", 6, "abcdef"},
        {"one past", "abcdefg", 6, nullptr},
        {"three invalid bytes fill nine", "\xFF\xFF\xFF", 9,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"four invalid bytes pass nine although four were read", "\xFF\xFF\xFF\xFF", 9, nullptr},
    };
    for (const Case& c : cases) {
        OutputBuffer buffer(c.limit);
        bool ok = true;
        // append stands left of && so that it still runs after a refusal.
        for (char byte : c.bytes)
            ok = buffer.append(std::string(1, byte)) && ok;
        EXPECT_EQ(ok, c.expected != nullptr) << c.name;
        // A refused buffer gives the empty text, not the part that fitted.
        EXPECT_EQ(buffer.finish(), c.expected != nullptr ? c.expected : "") << c.name;
        EXPECT_FALSE(c.expected == nullptr && buffer.append("x")) << c.name << ": stays refused";
    }
}
