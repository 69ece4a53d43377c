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

// A copied-out file in the code page: what it lacks reads as a plain form where there is one,
// never as "?"; what it holds, and what has no plain form, as the system converts it.
TEST(Ansi, WhatTheCodePageLacksFallsBackToAReadableForm) {
    const struct {
        const char* utf8;
        const char* ansi;
    } cases[] = {
        {"8 \xE2\x86\x92 24", "8 -> 24"},                   // U+2192
        {"a \xE2\x89\xA4 b \xE2\x89\xA5 c", "a <= b >= c"}, // U+2264, U+2265
        {"1\xE2\x80\xAF"
         "234",
         "1 234"}, // U+202F, a number format's space
        {"caf\xC3\xA9 \xE2\x86\x92 \xE2\x82\xAC", "caf\xE9 -> \x80"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    bool substituted = false;
    EXPECT_EQ(encodeAnsi("\xE2\x86\x92", substituted), "?") << "the system's own substitute";
    EXPECT_TRUE(substituted);
    EXPECT_EQ(utf8ToAnsi("\xE4\xB8\xAD"), "?") << "a CJK ideograph has no plain form";
    EXPECT_EQ(utf8ToAnsi("\xEF\xBC\xA1"), "A") << "without one, the system's best fit";
}
