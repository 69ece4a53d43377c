// The history chart: the lines of an SVG file from a disk's samples.
#include "history/HistoryChart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using kyr::ChartSample;
using kyr::historyChart;

namespace {

constexpr int64_t NOV_2_2026 = 1793613600; // 2026-11-02T10:00:00Z
constexpr int64_t DAY = 86400;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    return text;
}

// The points of the polyline drawn in this colour, as written.
std::string points(const std::vector<std::string>& lines, const std::string& colour) {
    for (const auto& l : lines)
        if (l.rfind("<polyline", 0) == 0 && l.find("\"" + colour + "\"") != std::string::npos) {
            // The 8 is the length of points=" including its quote, so the text starts at the first
            // coordinate and runs up to the closing quote.
            const size_t at = l.find("points=\"") + 8;
            return l.substr(at, l.find('"', at) - at);
        }
    return "(none)";
}

const std::string TEMPERATURE = "#c0392b", WEAR = "#2463b0";

} // namespace

// The 20 days span x 44 to 436, so day 10 lies at 240. The scale's foot is y 168 and its height
// 144: 35 °C is a quarter of 30..50, giving 168 - 36 = 132, and 1 % of 0..10 gives 168 - 14.4 =
// 153.6. The middle sample has no temperature, so that line has two points and the wear line
// three.
TEST(HistoryChart, DrawsEachFigureOverTimeOnItsOwnScale) {
    const auto lines = historyChart({{NOV_2_2026 + 20 * DAY, 45.0, 3.0},
                                     {NOV_2_2026, 35.0, 1.0},
                                     {NOV_2_2026 + 10 * DAY, std::nullopt, 2.0}});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(lines.back(), "</svg>");
    // Oldest first, whatever the order given; 30..50 °C and 0..10 % over the plot's height.
    EXPECT_EQ(points(lines, TEMPERATURE), "44,132 436,60");
    EXPECT_EQ(points(lines, WEAR), "44,153.6 240,139.2 436,124.8");
    const std::string text = joined(lines);
    EXPECT_NE(text.find(">2026-11-02</text>"), std::string::npos);
    EXPECT_NE(text.find(">2026-11-22</text>"), std::string::npos);
    EXPECT_NE(text.find("temperature (&#176;C)"), std::string::npos);
    // Without the cast a signed char would make bytes from 0x80 up negative, and they would pass
    // the comparison.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << "ASCII alone, so that the ANSI code page cannot change it";
}

TEST(HistoryChart, NothingToDrawGivesNoFile) {
    // In turn: no sample, a single one, two at the same time and so no time span, one lone
    // temperature among two times, and values that are not finite and so do not count.
    const std::vector<std::vector<ChartSample>> none = {
        {},
        {{NOV_2_2026, 40.0, 1.0}},
        {{NOV_2_2026, 40.0, 1.0}, {NOV_2_2026, 41.0, 1.0}},
        {{NOV_2_2026, 40.0, std::nullopt}, {NOV_2_2026 + DAY, std::nullopt, std::nullopt}},
        {{NOV_2_2026, NAN, std::nullopt}, {NOV_2_2026 + DAY, INFINITY, std::nullopt}},
    };
    for (size_t i = 0; i < none.size(); ++i)
        EXPECT_TRUE(historyChart(none[i]).empty()) << i;
}

TEST(HistoryChart, AFigureThatNeverChangesOrIsMissingStillReads) {
    const auto lines =
        historyChart({{NOV_2_2026, 40.0, std::nullopt}, {NOV_2_2026 + DAY, 40.0, std::nullopt}});
    EXPECT_EQ(points(lines, TEMPERATURE), "44,168 436,168") << "40..50: at the scale's foot";
    EXPECT_EQ(points(lines, WEAR), "(none)") << "a disk without the figure draws no line";
    const std::string text = joined(lines);
    // The missing figure must leave out its label as well as its line.
    EXPECT_EQ(text.find("percentage used"), std::string::npos);
    // A constant figure has a range of zero, and scaling by that would divide zero by zero.
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// The counts the verdict reads have a plot of their own below the other figures, from 0 to a
// marked value above the highest, each named with its number and its first and last value; a
// count that stayed 0 is not drawn.
TEST(HistoryChart, CountsThatGrewHaveAPlotOfTheirOwn) {
    const auto lines = historyChart({{NOV_2_2026, 36.0, std::nullopt, 8.0, 0.0, 0.0},
                                     {NOV_2_2026 + 12 * DAY, 38.0, std::nullopt, 24.0, 0.0, 0.0}});
    EXPECT_EQ(points(lines, TEMPERATURE), "44,81.6 436,52.8") << "on 30..40, as before";
    EXPECT_EQ(points(lines, "#e67e00"), "44,255.3 436,193.8") << "8 and 24 of 0..25";
    EXPECT_EQ(points(lines, "#8e44ad"), "(none)") << "no pending sectors";
    const std::string text = joined(lines);
    EXPECT_NE(text.find(">05 Reallocated Sectors Count: 8 &#8594; 24</text>"), std::string::npos);
    EXPECT_EQ(text.find("Pending"), std::string::npos);
    for (const char* mark : {">0</text>", ">5</text>", ">10</text>", ">25</text>"})
        EXPECT_NE(text.find(mark), std::string::npos) << mark;

    // A disk with the counts alone draws them in the first plot.
    const auto alone =
        historyChart({{NOV_2_2026, std::nullopt, std::nullopt, std::nullopt, 1.0},
                      {NOV_2_2026 + DAY, std::nullopt, std::nullopt, std::nullopt, 3.0}});
    EXPECT_EQ(points(alone, "#8e44ad"), "44,88 436,24") << "1 and 3 of 0..3";
    EXPECT_EQ(points(alone, TEMPERATURE), "(none)");
}

// The title is the disk and its verdict, in ASCII whatever it holds, and cut where it would
// leave the picture.
TEST(HistoryChart, TheTitleNamesTheDiskInAscii) {
    const std::vector<ChartSample> two = {{NOV_2_2026, 40.0, std::nullopt},
                                          {NOV_2_2026 + DAY, 41.0, std::nullopt}};
    const std::pair<std::string, std::string> cases[] = {
        {"1 WDC <WD20> & \"co\": caution", ">1 WDC &lt;WD20&gt; &amp; &quot;co&quot;: caution<"},
        {"sda Disk \xC3\xA9t\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x92\xBE: good",
         ">sda Disk &#233;t&#233; &#8594; &#128190;: good<"},
        {"bad \xFF byte", ">bad &#65533; byte<"},
        {std::string(58, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         ">" + std::string(58, 'x') + "&#233;&#233;&#233;..."},
    };
    for (const auto& [title, written] : cases) {
        const std::string text = joined(historyChart(two, title));
        EXPECT_NE(text.find(written), std::string::npos) << title << "\n" << text;
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) << title;
    }
}
