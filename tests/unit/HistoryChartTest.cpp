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
            const size_t at = l.find("points=\"") + 8;
            return l.substr(at, l.find('"', at) - at);
        }
    return "(none)";
}

const std::string TEMPERATURE = "#c0392b", WEAR = "#2463b0";

} // namespace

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
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << "ASCII alone, so that the ANSI code page cannot change it";
}

TEST(HistoryChart, NothingToDrawGivesNoFile) {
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
    EXPECT_EQ(text.find("percentage used"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}
