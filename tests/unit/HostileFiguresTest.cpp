// Figures past their type's range, from a daemon, a drive or a damaged store: each is checked
// where it is narrowed, and what cannot be told is left out rather than wrapped.
#include "decode/NvmeHealth.h"
#include "history/Changes.h"
#include "history/HistoryChart.h"
#include "history/HistoryCsv.h"
#include "support/CheckedNumber.h"
#include "verdict/Verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using talvix::support::checkedInteger;

namespace {

constexpr kyr::UnixTime NOV_2_2026 = 1793613600;
constexpr kyr::UnixTime DAY = 86400;
constexpr std::uint64_t U64_MAX = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t I64_MIN = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t I64_MAX = std::numeric_limits<std::int64_t>::max();

} // namespace

TEST(HostileFigures, EveryNarrowingIsChecked) {
    const double nan = std::nan(""), inf = INFINITY;
    EXPECT_EQ(checkedInteger<long long>(1e300), std::nullopt);
    EXPECT_EQ(checkedInteger<long long>(nan), std::nullopt);
    EXPECT_EQ(checkedInteger<long long>(inf), std::nullopt);
    EXPECT_EQ(checkedInteger<long long>(-inf), std::nullopt);
    EXPECT_EQ(checkedInteger<long long>(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(checkedInteger<long long>(-9223372036854775808.0), I64_MIN);
    EXPECT_EQ(checkedInteger<int>(2147483647.9), 2147483647);
    EXPECT_EQ(checkedInteger<int>(2147483648.0), std::nullopt);
    EXPECT_EQ(checkedInteger<std::uint64_t>(-1.0), std::nullopt);
    EXPECT_EQ(checkedInteger<std::uint64_t>(-0.5), 0u);
    EXPECT_EQ(checkedInteger<std::uint64_t>(18446744073709551616.0), std::nullopt);
    EXPECT_EQ(checkedInteger<long long>(U64_MAX), std::nullopt);
    EXPECT_EQ(checkedInteger<int>(std::int64_t{-5}), -5);
    EXPECT_EQ(checkedInteger<unsigned>(std::int64_t{-5}), std::nullopt);
    EXPECT_EQ(checkedInteger<std::uint8_t>(256), std::nullopt);
}

// A drive's count as it gave it, in the verdict's reason; a log field past the type none.
TEST(HostileFigures, AnNvmeCountOfAll64BitsIsTheDrivesOwn) {
    kyr::NvmeLog log;
    log.mediaErrors = kyr::NvmeCounter{U64_MAX, 0};
    log.availableSpare = U64_MAX;
    log.percentageUsed = 3u;
    const kyr::NvmeHealth health = kyr::nvmeHealthOf(log);
    EXPECT_EQ(health.facts.mediaErrors, U64_MAX);
    EXPECT_EQ(health.facts.availableSpare, std::nullopt);
    EXPECT_EQ(health.facts.percentageUsed, 3);
    kyr::DiskFacts facts;
    facts.nvme = health.facts;
    const kyr::DiskVerdict v = kyr::judgeDisk(facts);
    ASSERT_FALSE(v.reasons.empty());
    EXPECT_EQ(v.reasons[0].text, "Media and Data Integrity Errors 18446744073709551615 > 0");
}

// A growth that cannot be told is none: no figure and no rate below zero, no "+?".
TEST(HostileFigures, AGrowthPastWhatCanBeToldIsNone) {
    kyr::DiskPast past;
    past.samples = 1;
    past.first.time = NOV_2_2026;
    past.first.mediaErrors = 3;
    past.first.unsafeShutdowns = 10;
    past.first.dataUnitsWritten = 1000;
    kyr::DiskSample now;
    now.time = NOV_2_2026 + 40 * DAY;
    now.mediaErrors = now.unsafeShutdowns = now.dataUnitsWritten = static_cast<double>(U64_MAX);
    const kyr::Json j = kyr::diskChanges(past, now, kyr::DiskFacts{}, 2);
    const kyr::Json& all = j["sinceFirst"];
    EXPECT_FALSE(all.contains("mediaErrors")) << all.dump();
    EXPECT_FALSE(all.contains("unsafeShutdowns")) << all.dump();
    EXPECT_FALSE(all.contains("writtenPerDay")) << all.dump();
    for (const auto& text : j["texts"])
        EXPECT_EQ(text.get<std::string>().find('?'), std::string::npos) << text;

    // Times at both ends of 64 bits: no overflow in the days between them.
    past.first.time = I64_MIN;
    now.time = I64_MAX;
    const kyr::Json far = kyr::diskChanges(past, now, kyr::DiskFacts{}, 2);
    EXPECT_GT(far["days"].get<double>(), 1e14);
}

// A chart's scale for any finite figures, and x for any two times.
TEST(HostileFigures, TheChartHasAScaleForAnyFiniteFigures) {
    struct Case {
        std::int64_t t0, t1;
        double v0, v1;
    };
    const Case cases[] = {
        {NOV_2_2026, NOV_2_2026 + DAY, 2e17, 2e17 + 64},
        {NOV_2_2026, NOV_2_2026 + DAY, 2e17, 2e17},
        {NOV_2_2026, NOV_2_2026 + DAY, -1.7e308, 1.7e308},
        {NOV_2_2026, NOV_2_2026 + DAY, 1.7e308, 1.7e308},
        {I64_MIN, I64_MAX, 20, 40},
    };
    for (const Case& c : cases) {
        const auto lines =
            kyr::historyChart({{c.t0, c.v0, std::nullopt}, {c.t1, c.v1, std::nullopt}});
        std::string points;
        for (const auto& l : lines)
            if (l.rfind("<polyline", 0) == 0) points = l.substr(l.find("points=\"") + 8);
        ASSERT_FALSE(points.empty()) << c.v0;
        points.erase(points.find('"'));
        // Two points, the first at the left, the second at the right, both within the box.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(points.c_str(), "%lf,%lf %lf,%lf", &x0, &y0, &x1, &y1), 4) << points;
        EXPECT_EQ(x0, 44) << points;
        EXPECT_EQ(x1, 436) << points;
        for (const double y : {y0, y1}) {
            EXPECT_GE(y, 24) << c.v0 << " " << points;
            EXPECT_LE(y, 168) << c.v0 << " " << points;
        }
        if (c.v1 > c.v0 && c.t0 == NOV_2_2026) {
            EXPECT_GT(y0, y1) << points;
        }
    }
}

TEST(HostileFigures, TheDateOfAnyTimeIsDefined) {
    EXPECT_EQ(kyr::isoTime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(kyr::isoTime(-1), "1969-12-31T23:59:59Z");
    EXPECT_FALSE(kyr::isoTime(I64_MIN).empty());
    EXPECT_FALSE(kyr::isoTime(I64_MAX).empty());
}

// A stored table is used only where it is one this program writes: rows of another width, or
// times out of range or order, are made anew from the samples.
TEST(HostileFigures, AStoredTableOfAnotherShapeIsNotUsed) {
    kyr::DiskSample a, b;
    a.time = NOV_2_2026;
    a.verdict = "good";
    a.temperature = 30;
    b = a;
    b.time += DAY;
    b.temperature = 31;
    const kyr::DailyTable table = kyr::dailyTable({a, b});
    ASSERT_TRUE(kyr::wellFormed(table));
    const auto broken = [&](auto change) {
        kyr::DailyTable t = table;
        change(t);
        return !kyr::wellFormed(t);
    };
    EXPECT_TRUE(broken([](kyr::DailyTable& t) { t.rows.insert(t.rows.find('\n'), ",7"); }));
    EXPECT_TRUE(broken([](kyr::DailyTable& t) {
        t.rows.erase(t.rows.find(','));
        t.rows += "\n\n";
    }));
    EXPECT_TRUE(broken([](kyr::DailyTable& t) { t.points[0].time = I64_MIN + 5; }));
    EXPECT_TRUE(broken([](kyr::DailyTable& t) { t.points[1].time = kyr::LATEST_TIME + 1; }));
    EXPECT_TRUE(broken([](kyr::DailyTable& t) { std::swap(t.points[0], t.points[1]); }));
    EXPECT_TRUE(broken([](kyr::DailyTable& t) { t.rows += "x\n"; }));
}

// The table keeps its rows apart by line ends: no field holds one.
TEST(HostileFigures, AFieldNeverBreaksTheTablesRows) {
    kyr::DiskSample a, b;
    a.time = NOV_2_2026;
    a.verdict = "line\nbreak, \"quoted\"\r";
    b = a;
    b.time += DAY;
    b.verdict = "other\n";
    const kyr::DailyTable table = kyr::dailyTable({a, b});
    EXPECT_TRUE(kyr::wellFormed(table)) << table.rows;
    const kyr::HistoryLines lines = kyr::historyLines(table, b, kyr::DiskFacts{}, "0 DISK");
    ASSERT_EQ(lines.csv.size(), 4u);
    for (const auto& line : lines.csv)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
}
