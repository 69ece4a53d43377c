// Runs natively against the code page 1252 stand-in and under Wine against the real code page
// (the test scripts run Wine with a western locale, whose ANSI code page is 1252).
#include "support/Ansi.h"

#include <gtest/gtest.h>

using namespace talvix::support;

TEST(Ansi, DecodesWesternBytes) {
    EXPECT_EQ(ansiToUtf8("plain"), "plain");
    EXPECT_EQ(ansiToUtf8("\xE9\x80\x9F"), "\xC3\xA9\xE2\x82\xAC\xC5\xB8"); // é € Ÿ
}

TEST(Ansi, EncodesWhatTheCodePageHolds) {
    EXPECT_EQ(utf8ToAnsi("\xC3\xA9\xE2\x82\xAC"), "\xE9\x80");
}

TEST(Ansi, RoundTripReplacesWhatTheCodePageCannotHold) {
    EXPECT_EQ(ansiRoundTrip("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC");
    // A Cyrillic letter and a CJK ideograph are not in code page 1252.
    const std::string back = ansiRoundTrip("\xD0\x96|\xE4\xB8\xAD");
    EXPECT_EQ(back.find("\xD0\x96"), std::string::npos);
    EXPECT_EQ(back.find("\xE4\xB8\xAD"), std::string::npos);
    EXPECT_NE(back.find('|'), std::string::npos);
    EXPECT_EQ(ansiRoundTrip(""), "");
}

TEST(Ansi, BestFitTurnsFullwidthFormsIntoAscii) {
    // U+FF02 fullwidth quotation mark, U+FF3C fullwidth reverse solidus, U+FF21 fullwidth A.
    EXPECT_EQ(ansiRoundTrip("\xEF\xBC\x82\xEF\xBC\xBC\xEF\xBC\xA1"), "\"\\A");
}
