// The disk history: the core's document through a sequence of runs under a clock the test sets,
// on recorded disks whose figures change from run to run, and the store's bounds and failures.
#include "FakeSysTree.h"
#include "HistoryRuns.h"
#include "LinuxFixtures.h"
#include "SvgPicture.h"
#include "document/Document.h"
#include "history/HistoryChart.h"
#include "history/HistoryStore.h"
#include "linux/Readers.h"

#include "../unit/DocumentMembers.h"
#include "../unit/HistoryDisks.h"
#include "../unit/RecordedDisk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace kyr;
namespace fs = std::filesystem;

namespace {

using namespace kyr::test;

// No figure of the document's changes below 0, wherever it is.
void expectNoNegative(const Json& j, const std::string& where = "") {
    if (j.is_number()) {
        EXPECT_GE(j.get<double>(), 0) << where;
    }
    if (j.is_structured())
        for (auto it = j.begin(); it != j.end(); ++it)
            expectNoNegative(*it, where + "/" + (j.is_object() ? it.key() : "#"));
}

} // namespace

// A disk whose pending sectors grow: caution, with the growth as its first reason, and the
// change in words.
TEST_F(History, SectorsThatGrowGiveCautionWithTheGrowth) {
    Json first = run(T0, {ata({{"PENDING", "8"}})});
    EXPECT_FALSE(first["disks"][0].contains("changes")) << "no earlier sample";
    EXPECT_EQ(first["history"]["file"], store_);
    EXPECT_FALSE(first["history"].contains("note"));
    run(T0 + 5 * DAY, {ata({{"PENDING", "8"}})});
    Json doc = run(T0 + 12 * DAY, {ata({{"PENDING", "24"}})});
    Json& disk = doc["disks"][0];
    EXPECT_EQ(disk["verdict"], "caution");
    EXPECT_EQ(disk["reasons"][0], "Current Pending Sector Count (C5) 8 → 24 in 12 days");
    EXPECT_EQ(disk["summary"], "Caution: +16 pending sectors in 12 days");
    Json& changes = disk["changes"];
    EXPECT_EQ(changes["first"], "2026-11-02T10:00:00Z");
    EXPECT_EQ(changes["samples"], 3);
    EXPECT_EQ(changes["days"], 12.0);
    EXPECT_EQ(changes["summary"], "+16 pending sectors in 12 days");
    EXPECT_EQ(changes["texts"][0], "+16 pending sectors in 12 days");
    EXPECT_EQ(changes["last30Days"]["pendingSectors"], 16);
    EXPECT_EQ(changes["last30Days"]["reallocatedSectors"], 0);
    EXPECT_EQ(changes["sinceFirst"]["pendingSectors"], 16);
    EXPECT_FALSE(changes.contains("lifeLeft")) << "a hard disk does not wear by writes";

    // Beyond 30 days the growth is no longer recent: the count alone gives caution.
    run(T0 + 40 * DAY, {ata({{"PENDING", "24"}})});
    Json later = run(T0 + 50 * DAY, {ata({{"PENDING", "24"}})});
    EXPECT_EQ(later["disks"][0]["reasons"][0], "Current Pending Sector Count (C5) raw 24 > 0");
    EXPECT_EQ(later["disks"][0]["changes"]["last30Days"]["pendingSectors"], 0);
    EXPECT_EQ(later["disks"][0]["changes"]["sinceFirst"]["pendingSectors"], 16);
    EXPECT_FALSE(later["disks"][0]["changes"].contains("summary"));
}

// The chart of a disk whose reallocated sectors grew, as a viewer draws it: its title names the
// disk and its verdict, and the counts have a plot of their own with the series from 8 to 24.
// TALVIX_CHART_PNG names a file to keep the picture in.
TEST_F(History, TheChartOfGrowingSectorsShowsThem) {
    run(T0, {ata({{"REALLOCATED", "8"}, {"TEMPERATURE", "35"}})});
    run(T0 + 5 * DAY, {ata({{"REALLOCATED", "12"}, {"TEMPERATURE", "41"}})});
    Json doc = run(T0 + 12 * DAY, {ata({{"REALLOCATED", "24"}, {"TEMPERATURE", "38"}})});
    const Json& svg = doc["disks"][0]["changes"]["svg"];
    ASSERT_TRUE(svg.is_array());
    std::string text;
    for (const Json& line : svg)
        text += line.get<std::string>() + "\n";
    EXPECT_NE(text.find(">0 HISTORY TEST HDD: caution</text>"), std::string::npos) << text;
    EXPECT_NE(text.find(">05 Reallocated Sectors Count: 8 &#8594; 24</text>"), std::string::npos)
        << text;
    EXPECT_NE(text.find(">temperature (&#176;C): 35 &#8594; 38 (35 to 41)</text>"),
              std::string::npos);
    // The counts' plot: 0 to 25 marked by fives, the series at 8, 12 and 24 of it.
    const std::string REALLOCATED = "#e67e00";
    EXPECT_NE(text.find("stroke=\"" + REALLOCATED +
                        "\" stroke-width=\"2\" points=\"44,255.3 "
                        "207.3,239.9 436,193.8\""),
              std::string::npos)
        << text;
    for (const char* mark : {">0</text>", ">5</text>", ">25</text>"})
        EXPECT_NE(text.find(mark), std::string::npos) << mark;

    const std::string file = folder_ + "/chart.svg";
    std::ofstream(file) << text;
    const char* keep = std::getenv("TALVIX_CHART_PNG");
    const std::string png = keep && *keep ? keep : folder_ + "/chart.png";
    const kyr::test::Picture picture = kyr::test::drawSvg(file, png);
    if (picture.how.empty()) GTEST_SKIP() << picture.problem;
    EXPECT_EQ(picture.problem, "");
    ASSERT_EQ(picture.width, 480);
    // The series' colour where the viewer drew its line, in the counts' plot below the other.
    int seen = 0;
    for (int y = 190; y < std::min(picture.height, 286); ++y)
        for (int x = 44; x < 436; ++x)
            seen += picture.at(x, y) == 0xE67E00 ? 1 : 0;
    EXPECT_GT(seen, 300) << "the reallocated series, drawn by " << picture.how;
    // The title is drawn, in black, above the plots.
    int title = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 8; x < 200; ++x)
            title += picture.at(x, y) == 0 ? 1 : 0;
    EXPECT_GT(title, 50);
    EXPECT_TRUE(fs::exists(png));
}

// A reallocated count that packs more than the count into its high bits grows as the verdict
// reads it: by its low 16 bits.
TEST_F(History, TheReallocatedCountGrowsByItsLow16Bits) {
    run(T0, {ata({{"REALLOCATED", std::to_string(0x30000 + 8)}})});
    Json doc = run(T0 + 2 * DAY, {ata({{"REALLOCATED", std::to_string(0x50000 + 24)}})});
    EXPECT_EQ(doc["disks"][0]["reasons"][0], "Reallocated Sectors Count (05) 8 → 24 in 2 days");
    EXPECT_EQ(doc["disks"][0]["changes"]["last30Days"]["reallocatedSectors"], 16);
}

// An SSD wearing at a steady rate: the life left at that rate, once the history is long enough.
TEST_F(History, AnSsdWearingSteadilyHasItsLifeLeft) {
    Json doc;
    for (int day = 0; day <= 60; ++day) {
        doc = run(T0 + day * DAY, {nvme({{"USED", std::to_string(3 + day / 10)},
                                         {"WRITTEN", std::to_string(1000000 + day * 30000)},
                                         {"UNSAFE", std::to_string(10 + day / 15)}})});
        if (day == 13) {
            SCOPED_TRACE("13 days");
            EXPECT_EQ(doc["disks"][0]["changes"]["sinceFirst"]["percentageUsed"], 1);
            EXPECT_FALSE(doc["disks"][0]["changes"].contains("lifeLeft")) << "under 14 days";
        }
    }
    Json& changes = doc["disks"][0]["changes"];
    EXPECT_EQ(changes["samples"], 61);
    EXPECT_EQ(changes["sinceFirst"]["days"], 60.0);
    EXPECT_EQ(changes["sinceFirst"]["percentageUsed"], 6);
    // 91 points left at 6 points in 60 days.
    EXPECT_EQ(changes["lifeLeftDays"], 910);
    EXPECT_EQ(changes["lifeLeft"], "about 2 years at this rate");
    EXPECT_EQ(changes["last30Days"]["days"], 30.0);
    EXPECT_EQ(changes["last30Days"]["writtenPerDay"], 30000LL * 512000);
    EXPECT_EQ(changes["last30Days"]["unsafeShutdowns"], 2);
    EXPECT_EQ(changes["last30Days"]["temperatureMax"], 38);
    EXPECT_EQ(changes["summary"], "14 GiB written a day; life about 2 years at this rate");
    EXPECT_EQ(changes["texts"],
              Json({"14 GiB written a day; life about 2 years at this rate",
                    "+2 unsafe shutdowns in 30 days", "warmest 38 °C in 30 days"}));
    EXPECT_EQ(doc["disks"][0]["verdict"], "good") << "wear alone is no fault";
    // The table's data written in bytes, under a name that says so.
    const std::string header = changes["csv"][0].get<std::string>(),
                      newest = changes["csv"].back().get<std::string>();
    EXPECT_NE(header.find(",Data Written (bytes),"), std::string::npos) << header;
    EXPECT_NE(header.find(",Percentage Used (%),"), std::string::npos) << header;
    EXPECT_NE(newest.find("," + std::to_string((1000000LL + 60 * 30000) * 512000) + ","),
              std::string::npos)
        << newest;
}

// A disk is its model and serial: a replaced disk starts anew, one moved to another port keeps
// its history.
TEST_F(History, ADiskIsItsSerialNotItsPort) {
    run(T0, {ata({{"SERIAL", "OLD-1"}}), nvme({{"SERIAL", "SSD-1"}})});
    Json doc = run(T0 + DAY, {ata({{"SERIAL", "NEW-2"}}), ata({{"SERIAL", "OTHER-3"}}),
                              nvme({{"SERIAL", "SSD-1"}})});
    Json& disks = doc["disks"];
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_FALSE(disks[0].contains("changes")) << "the replaced disk";
    EXPECT_FALSE(disks[1].contains("changes"));
    EXPECT_EQ(disks[2]["index"], 2);
    ASSERT_TRUE(disks[2].contains("changes")) << "the disk moved from index 1 to 2";
    EXPECT_EQ(disks[2]["changes"]["samples"], 2);
    EXPECT_EQ(disks[2]["changes"]["first"], "2026-11-02T10:00:00Z");
}

// What a user reads of a disk's history, run after run: each disk's own "history" in words, and
// for a list of histories that comes out empty, the cause once, naming the disks.
TEST_F(History, EachDiskSaysWhatHistoryItHasAndTheListWhyNoneHasOne) {
    const struct {
        UnixTime at;
        std::vector<Disk> disks;
        std::vector<std::string> own; // each disk's "history"
        std::string empty;            // the document's history.empty
    } runs[] = {
        {T0,
         {ata(), ata({{"SERIAL", ""}})},
         {"begins with this run's sample: what changed shows from the next hour's run on",
          "none: the disk has no serial number to know it by"},
         "no disk has a history yet: disk 0 has its first sample from this run; disk 1 has no "
         "serial number"},
        {T0 + 1200,
         {ata(), ata({{"SERIAL", ""}})},
         {"1 sample since 2 Nov 2026, 10:00 UTC",
          "none: the disk has no serial number to know it by"},
         ""},
        {T0 + HOUR, {ata()}, {"2 samples since 2 Nov 2026, 10:00 UTC"}, ""},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.at - T0);
        const Json doc = run(r.at, r.disks);
        ASSERT_EQ(doc["disks"].size(), r.own.size());
        for (size_t i = 0; i < r.own.size(); ++i)
            EXPECT_EQ(doc["disks"][i].value("history", ""), r.own[i]) << i;
        EXPECT_EQ(doc["history"].value("empty", ""), r.empty);
    }
}

// One sample a disk an hour, whatever the runs; the history command gives them as CSV, oldest
// first, and writes nothing.
TEST_F(History, OneSampleAnHourAndTheCsvOfThem) {
    run(T0, {ata({{"PENDING", "1"}})});
    run(T0 + 1200, {ata({{"PENDING", "2"}})});
    Json doc = run(T0 + HOUR, {ata({{"PENDING", "3"}, {"TEMPERATURE", "41"}})});
    EXPECT_EQ(doc["disks"][0]["changes"]["samples"], 2);
    Json listed = run(T0 + HOUR + 10, {ata({{"PENDING", "4"}})}, HistoryMode::Read);
    Json history = historyDocument(listed, *last_);
    ASSERT_EQ(history["history"].size(), 1u);
    Json& entry = history["history"][0];
    EXPECT_EQ(entry["index"], 0);
    EXPECT_EQ(entry["model"], "HISTORY TEST HDD");
    EXPECT_EQ(entry["serial"], "SER-1");
    EXPECT_EQ(entry["first"], "2026-11-02T10:00:00Z");
    EXPECT_EQ(entry["samples"], 2);
    EXPECT_EQ(
        entry["csv"],
        Json({"Time (UTC),Verdict,Temperature (Celsius),05 Reallocated Sectors Count "
              "(normalised),05 Reallocated Sectors Count (raw),C2 Temperature (normalised),C2 "
              "Temperature (raw),C5 Current Pending Sector Count (normalised),C5 Current "
              "Pending Sector Count (raw),C6 Offline Uncorrectable Sector Count "
              "(normalised),C6 Offline Uncorrectable Sector Count (raw),F1 Total LBAs "
              "Written (normalised),F1 Total LBAs Written (raw)",
              "2026-11-02T10:00:00Z,caution,36,200,0,36,36,200,1,200,0,100,1000",
              "2026-11-02T11:00:00Z,caution,41,200,0,36,41,200,3,200,0,100,1000"}));
    // Reading took no sample.
    EXPECT_EQ(run(T0 + 2 * HOUR, {ata()})["disks"][0]["changes"]["samples"], 3);
}

// The report's table: one row a day (the day's last sample), and of the figures only those that
// change from row to row; its chart is drawn from the same rows, and a single day has none.
TEST_F(History, TheReportHasARowADayAndTheFiguresThatChange) {
    run(T0, {ata({{"PENDING", "1"}})});
    Json one = run(T0 + HOUR, {ata({{"PENDING", "2"}, {"TEMPERATURE", "41"}})});
    EXPECT_EQ(one["disks"][0]["changes"]["csv"], Json({"Time (UTC),Verdict,Temperature (Celsius)",
                                                       "2026-11-02T11:00:00Z,caution,41"}));
    EXPECT_FALSE(one["disks"][0]["changes"].contains("svg"));

    Json doc = run(T0 + DAY, {ata({{"PENDING", "3"}, {"TEMPERATURE", "38"}})});
    const Json& changes = doc["disks"][0]["changes"];
    EXPECT_EQ(changes["samples"], 3);
    EXPECT_EQ(changes["csv"], Json({"Time (UTC),Verdict,Temperature (Celsius),C2 Temperature "
                                    "(raw),C5 Current Pending Sector Count (raw)",
                                    "2026-11-02T11:00:00Z,caution,41,41,2",
                                    "2026-11-03T10:00:00Z,caution,38,38,3"}));
    const std::vector<std::string> chart = historyChart(
        {{T0 + HOUR, 41, std::nullopt, 0, 2, 0}, {T0 + DAY, 38, std::nullopt, 0, 3, 0}},
        "0 HISTORY TEST HDD: caution");
    ASSERT_FALSE(chart.empty());
    EXPECT_EQ(changes["svg"], Json(chart));

    // A run within the hour keeps no sample, and its table is the one of the hour's sample.
    Json again = run(T0 + DAY + 600, {ata({{"PENDING", "3"}, {"TEMPERATURE", "39"}})});
    EXPECT_EQ(again["disks"][0]["changes"]["csv"], changes["csv"]);
    EXPECT_EQ(again["disks"][0]["changes"]["svg"], changes["svg"]);
}

// The report's table as the days go by: each closed day added to what the store kept, a figure
// that starts to change made a column for every row, and all of it the same as the table drawn
// anew from the samples.
TEST_F(History, TheReportsTableGrowsADayAtATimeAsItWouldBeDrawnAnew) {
    const std::pair<UnixTime, Figures> runs[] = {
        {T0, {{"TEMPERATURE", "36"}}},
        {T0 + HOUR, {{"TEMPERATURE", "37"}}},
        {T0 + DAY, {{"TEMPERATURE", "38"}}},
        {T0 + DAY + HOUR, {{"TEMPERATURE", "39"}}},
        {T0 + 2 * DAY, {{"TEMPERATURE", "36"}}},
        {T0 + 3 * DAY, {{"TEMPERATURE", "36"}, {"PENDING", "5"}}},
        {T0 + 3 * DAY + HOUR, {{"TEMPERATURE", "36"}, {"PENDING", "5"}}},
        {T0 + 5 * DAY, {{"TEMPERATURE", "37"}, {"PENDING", "6"}}}};
    Json doc;
    for (const auto& [when, figures] : runs)
        doc = run(when, {ata(figures)});
    const Json expected = {
        "Time (UTC),Verdict,Temperature (Celsius),C2 Temperature (raw),C5 Current Pending Sector "
        "Count (raw)",
        "2026-11-02T11:00:00Z,good,37,37,0",
        "2026-11-03T11:00:00Z,good,39,39,0",
        "2026-11-04T10:00:00Z,good,36,36,0",
        "2026-11-05T11:00:00Z,caution,36,36,5",
        "2026-11-07T10:00:00Z,caution,37,37,6"};
    EXPECT_EQ(doc["disks"][0]["changes"]["csv"], expected);
    const Json svg = doc["disks"][0]["changes"]["svg"];
    EXPECT_EQ(svg, Json(historyChart({{T0 + HOUR, 37, std::nullopt, 0, 0, 0},
                                      {T0 + DAY + HOUR, 39, std::nullopt, 0, 0, 0},
                                      {T0 + 2 * DAY, 36, std::nullopt, 0, 0, 0},
                                      {T0 + 3 * DAY + HOUR, 36, std::nullopt, 0, 5, 0},
                                      {T0 + 5 * DAY, 37, std::nullopt, 0, 6, 0}},
                                     "0 HISTORY TEST HDD: caution")));
    // Within the hour, as the store kept it; then drawn anew from the samples.
    Json again = run(T0 + 5 * DAY + 60, {ata({{"PENDING", "7"}})});
    EXPECT_EQ(again["disks"][0]["changes"]["csv"], expected);
    change("DELETE FROM report");
    Json drawn = run(T0 + 5 * DAY + 120, {ata({{"PENDING", "7"}})});
    EXPECT_EQ(drawn["disks"][0]["changes"]["csv"], expected);
    EXPECT_EQ(drawn["disks"][0]["changes"]["svg"], svg);
    EXPECT_EQ(drawn["disks"][0]["changes"]["samples"], 8);
}

// Past 30 days the store keeps one sample a day, the one the report's table shows, and the
// disk's first: the table, the count and the first sample stay what the samples say.
TEST_F(History, TheThinnedStoreKeepsWhatTheReportShows) {
    Json doc;
    Figures last;
    for (int day = 0; day < 36; ++day)
        for (const UnixTime hour : {0, 5, 9}) {
            last = {{"TEMPERATURE", std::to_string(30 + (day * 3 + hour) % 11)},
                    {"LBAS", std::to_string(1000 + day * 3 + hour)}};
            doc = run(T0 + day * DAY + hour * HOUR, {ata(last)});
        }
    const Json& changes = doc["disks"][0]["changes"];
    EXPECT_EQ(changes["first"], "2026-11-02T10:00:00Z");
    EXPECT_EQ(changes["samples"], count("SELECT count(*) FROM sample"));
    EXPECT_LT(changes["samples"], 36 * 3) << "the days past 30 are thinned";
    EXPECT_EQ(changes["csv"].size(), 37u);
    change("DELETE FROM report");
    Json drawn = run(T0 + 35 * DAY + 9 * HOUR + 60, {ata(last)});
    EXPECT_EQ(drawn["disks"][0]["changes"]["csv"], changes["csv"]);
    EXPECT_EQ(drawn["disks"][0]["changes"]["samples"], changes["samples"]);
    EXPECT_EQ(drawn["disks"][0]["changes"]["first"], changes["first"]);
    EXPECT_EQ(drawn["disks"][0]["changes"]["sinceFirst"], changes["sinceFirst"]);
}

// The warmest of the last 30 days, kept from run to run, gives way once it ages out of them:
// to the warmest of those left, as the samples say.
TEST_F(History, TheWarmestOfTheLast30DaysAgesOut) {
    run(T0, {ata({{"TEMPERATURE", "50"}})});
    Json doc;
    for (const auto& [day, celsius] : {std::pair{5, "38"}, {12, "44"}, {20, "36"}, {29, "37"}})
        doc = run(T0 + day * DAY, {ata({{"TEMPERATURE", celsius}})});
    EXPECT_EQ(doc["disks"][0]["changes"]["last30Days"]["temperatureMax"], 50);
    doc = run(T0 + 31 * DAY, {ata({{"TEMPERATURE", "37"}})});
    EXPECT_EQ(doc["disks"][0]["changes"]["last30Days"]["temperatureMax"], 44);
    EXPECT_EQ(doc["disks"][0]["changes"]["sinceFirst"]["temperatureMax"], 50);
    doc = run(T0 + 43 * DAY, {ata({{"TEMPERATURE", "37"}})});
    EXPECT_EQ(doc["disks"][0]["changes"]["last30Days"]["temperatureMax"], 37);
    change("DELETE FROM report");
    Json drawn = run(T0 + 43 * DAY + 60, {ata({{"TEMPERATURE", "37"}})});
    EXPECT_EQ(drawn["disks"][0]["changes"]["last30Days"], doc["disks"][0]["changes"]["last30Days"]);
}

// A report's table the store cannot read is drawn anew from the samples.
TEST_F(History, ADamagedReportIsDrawnAnew) {
    run(T0, {ata({{"TEMPERATURE", "36"}})});
    Json doc = run(T0 + DAY, {ata({{"TEMPERATURE", "40"}})});
    ASSERT_EQ(doc["disks"][0]["changes"]["csv"].size(), 3u);
    for (const char* damage :
         {"UPDATE report_days SET columns = x'ffffffffffffffffffff'",
          "UPDATE report_days SET rows = 'one\ntwo\nthree\n'",
          "UPDATE report_days SET points = x'01'", "UPDATE report_days SET rows = 'no end of line'",
          // A row of another width, and a point's time near the bottom of
          // 64 bits (2^63 + 5 in 7-bit groups, then its temperature).
          "UPDATE report_days SET rows = 'a,b,c,d,e,f,g,h,i,j,k,l,m,n\n'",
          "UPDATE report_days SET points = "
          "x'8580808080808080800101' || x'0000000000004240'"}) {
        SCOPED_TRACE(damage);
        change(damage);
        Json again = run(T0 + DAY + 60, {ata({{"TEMPERATURE", "40"}})});
        EXPECT_FALSE(again["history"].contains("note"));
        EXPECT_EQ(again["disks"][0]["changes"]["csv"], doc["disks"][0]["changes"]["csv"]);
    }
}

// A store of an earlier version (the first without the disks' reports, the second with them in
// another shape) keeps its samples, is read as it is, and gains this version's reports.
TEST_F(History, AStoreOfAnEarlierVersionKeepsItsSamples) {
    const std::pair<int, const char*> versions[] = {
        {1, "DROP TABLE report; DROP TABLE report_days;"},
        {2, "DROP TABLE report; DROP TABLE report_days; CREATE TABLE report(disk INTEGER PRIMARY "
            "KEY, last INTEGER NOT NULL, samples INTEGER NOT NULL, first_hour INTEGER NOT NULL, "
            "month_hour INTEGER, temperature_max REAL, month_temperature_max REAL, days BLOB NOT "
            "NULL, csv TEXT NOT NULL, svg TEXT NOT NULL); INSERT INTO report VALUES(1, 1793613600, "
            "1, 498226, NULL, 36, 36, x'00', 'old', 'old');"}};
    for (const auto& [version, sql] : versions) {
        SCOPED_TRACE(version);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        run(T0, {ata({{"PENDING", "1"}})});
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store_.c_str(), &db), SQLITE_OK);
        const std::string change = sql + ("PRAGMA user_version = " + std::to_string(version));
        ASSERT_EQ(sqlite3_exec(db, change.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        Json read = run(T0 + HOUR, {ata({{"PENDING", "2"}})}, HistoryMode::Read);
        EXPECT_FALSE(read["history"].contains("note"));
        EXPECT_EQ(historyDocument(read, *last_)["history"][0]["samples"], 1);
        Json doc = run(T0 + HOUR, {ata({{"PENDING", "2"}})});
        EXPECT_FALSE(doc["history"].contains("note"));
        EXPECT_EQ(doc["disks"][0]["changes"]["samples"], 2);
        EXPECT_EQ(
            doc["disks"][0]["changes"]["csv"],
            Json({"Time (UTC),Verdict,Temperature (Celsius)", "2026-11-02T11:00:00Z,caution,36"}));
        Json again = run(T0 + HOUR + 60, {ata({{"PENDING", "2"}})});
        EXPECT_EQ(again["disks"][0]["changes"]["csv"], doc["disks"][0]["changes"]["csv"]);
    }
}

// The clock set back: no sample older than the newest is taken, samples stamped after now are
// not read, and no rate or growth goes below zero.
TEST_F(History, AClockSetBackGivesNoNegativeRate) {
    run(T0, {nvme({{"USED", "5"}, {"WRITTEN", "2000000"}, {"UNSAFE", "20"}})});
    run(T0 + 20 * DAY, {nvme({{"USED", "9"}, {"WRITTEN", "9000000"}, {"UNSAFE", "40"}})});
    Json back = run(T0 + 2 * DAY, {nvme({{"USED", "4"}, {"WRITTEN", "1000000"}, {"UNSAFE", "1"}})});
    Json& changes = back["disks"][0]["changes"];
    EXPECT_EQ(changes["samples"], 1) << "the later sample is not read, and this one not taken";
    EXPECT_EQ(changes["days"], 2.0);
    EXPECT_EQ(changes["sinceFirst"]["percentageUsed"], 0);
    EXPECT_EQ(changes["sinceFirst"]["writtenPerDay"], 0);
    EXPECT_EQ(changes["sinceFirst"]["unsafeShutdowns"], 0);
    expectNoNegative(changes);
    Json again = run(T0 + 21 * DAY, {nvme({{"USED", "9"}, {"WRITTEN", "9000000"}})});
    EXPECT_EQ(again["disks"][0]["changes"]["samples"], 3);
    expectNoNegative(again["disks"][0]["changes"]);
}

// A corrupt, foreign or newer store is moved aside, with the time in its name, and a new one
// started; the document says so, and is whole.
TEST_F(History, AStoreThatCannotBeReadIsMovedAside) {
    const auto sqliteFile = [](const std::string& path, const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"garbage", [](const std::string& p) { std::ofstream(p) << std::string(5000, 'x'); },
         "not a database"},
        {"newer",
         [&](const std::string& p) {
             sqliteFile(p, "PRAGMA application_id = 1417046088; PRAGMA user_version = 7; "
                           "CREATE TABLE sample(x);");
         },
         "of a newer version, 7"},
        {"ours without its tables",
         [&](const std::string& p) {
             sqliteFile(p, "PRAGMA application_id = 1417046088; PRAGMA user_version = 1; "
                           "CREATE TABLE other(x);");
         },
         "damaged"},
        {"foreign", [&](const std::string& p) { sqliteFile(p, "CREATE TABLE songs(title TEXT);"); },
         "another program's database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(folder_))
            fs::remove(entry.path());
        c.make(store_);
        Json doc = run(T0, {ata()});
        const std::string moved = "history.sqlite.damaged-20261102T100000";
        EXPECT_EQ(doc["history"]["note"], std::string("the store could not be read (") + c.why +
                                              "): moved aside to " + moved + " and started afresh");
        EXPECT_TRUE(fs::exists(folder_ + "/" + moved));
        ASSERT_EQ(doc["incomplete"].size(), 1u);
        EXPECT_EQ(doc["incomplete"][0]["part"], "history");
        EXPECT_EQ(doc["incomplete"][0]["reason"], doc["history"]["note"]);
        EXPECT_EQ(doc["disks"][0]["verdict"], "good");
        Json next = run(T0 + HOUR, {ata()});
        EXPECT_FALSE(next["history"].contains("note"));
        EXPECT_EQ(next["disks"][0]["changes"]["samples"], 2) << "the new store kept the first run";
    }
}

// A folder that cannot be written, or no home: the document is as without a history, and says
// why there is none.
TEST_F(History, NoStoreLeavesTheDocumentAsWithoutHistory) {
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto home = saved("HOME"), state = saved("XDG_STATE_HOME");
    const auto restore = [&] {
        home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
        state ? setenv("XDG_STATE_HOME", state->c_str(), 1) : unsetenv("XDG_STATE_HOME");
    };
    std::ofstream(folder_ + "/a-file") << "not a folder";
    const struct {
        const char* what;
        std::function<void()> set;
        std::string note;
        bool asRootToo;
        std::string file;
    } cases[] = {
        {"a file where the folder would be",
         [&] { setenv("XDG_STATE_HOME", (folder_ + "/a-file").c_str(), 1); },
         "no history: " + folder_ + "/a-file/talvix cannot be written (not a directory)", true,
         folder_ + "/a-file/talvix/history.sqlite"},
        {"a folder without write permission",
         [&] {
             fs::create_directory(folder_ + "/locked");
             fs::permissions(folder_ + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
             setenv("XDG_STATE_HOME", (folder_ + "/locked").c_str(), 1);
         },
         "no history: " + folder_ + "/locked/talvix cannot be written (permission denied)", false,
         folder_ + "/locked/talvix/history.sqlite"},
        {"no home", [] { unsetenv("XDG_STATE_HOME"), unsetenv("HOME"); },
         "no history: neither XDG_STATE_HOME nor HOME is set", true, ""},
    };
    const std::vector<Disk> disks = {ata({{"PENDING", "3"}}), nvme()};
    const Json without = assemble(queriesFor(disks));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.asRootToo && geteuid() == 0) continue; // permissions do not bind root
        c.set();
        ReportQueries queries = queriesFor(disks);
        queries.history = userHistory(T0, HistoryMode::Record);
        restore();
        Json doc = assemble(std::move(queries));
        EXPECT_EQ(doc["history"]["note"], c.note);
        EXPECT_EQ(doc["history"]["file"], c.file);
        ASSERT_EQ(doc["incomplete"].size(), 1u);
        EXPECT_EQ(doc["incomplete"][0]["reason"], c.note);
        doc.erase("history");
        doc["incomplete"] = Json::array();
        EXPECT_EQ(doc, without);
    }
}

// A store another run holds: this run waits a moment only, skips its sample, and says so.
TEST_F(History, ABusyStoreIsSkipped) {
    run(T0, {ata()});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Json doc = run(T0 + HOUR, {ata()});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(doc["history"]["note"], "the store was busy: this run's sample was skipped");
    EXPECT_EQ(doc["incomplete"][0]["part"], "history");
    EXPECT_EQ(doc["disks"][0]["verdict"], "good");
    EXPECT_EQ(run(T0 + 2 * HOUR, {ata()})["disks"][0]["changes"]["samples"], 2);
}

// Three cores at once, each with its own connection, round after round: no sample doubled,
// and none lost unless every run of its hour said it was skipped.
TEST_F(History, CoresAtOnceNeitherLoseNorDouble) {
    run(T0, {ata()});
    constexpr int ROUNDS = 15, CORES = 3;
    int hoursSkipped = 0;
    for (int round = 1; round <= ROUNDS; ++round) {
        Json docs[CORES];
        std::vector<std::thread> cores;
        for (int i = 0; i < CORES; ++i)
            cores.emplace_back([&, i] {
                ReportQueries queries;
                queries.computer = [] { return Json::object(); };
                const auto disk = std::make_shared<talvix::test::RecordedDisk>(
                    talvix::test::RecordedDisk::load(folder_ + "/disk0.disk"));
                queries.disks.push_back({[disk] { return diskReport(*disk, 0); }, "0", nullptr});
                queries.history =
                    openHistory(store_, T0 + round * HOUR + i * 60, HistoryMode::Record);
                docs[i] = assemble(std::move(queries));
            });
        for (auto& core : cores)
            core.join();
        int skipped = 0;
        for (Json& doc : docs)
            if (doc["history"].contains("note")) {
                EXPECT_EQ(doc["history"]["note"],
                          "the store was busy: this run's sample was skipped");
                ++skipped;
            }
        if (skipped == CORES) ++hoursSkipped;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*), count(DISTINCT hour) FROM sample", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    const int samples = sqlite3_column_int(s, 0), hours = sqlite3_column_int(s, 1);
    sqlite3_finalize(s);
    sqlite3_close(db);
    EXPECT_EQ(samples, hours) << "no hour twice";
    EXPECT_EQ(samples, 1 + ROUNDS - hoursSkipped);
}

// Two cores at once around an hour's turn (each taking the sample of its own hour), or within
// one hour: the next run's count is the store's, not one a core kept before the other wrote.
TEST_F(History, CoresAroundAnHourKeepTheStoresCount) {
    const struct {
        const char* what;
        UnixTime first, second; // from the hour's turn
    } cases[] = {{"either side of the hour", -30, 30}, {"within the hour", 30, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* beside : {"", "-wal", "-shm"})
            fs::remove(store_ + beside);
        run(T0, {ata()});
        last_.reset();
        for (int round = 1; round <= 10; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const UnixTime turn = T0 + 3 * round * HOUR;
            std::atomic<int> ready = 0;
            std::vector<std::thread> cores;
            for (const UnixTime at : {turn + c.first, turn + c.second})
                cores.emplace_back([&, at] {
                    ReportQueries queries = queriesFor({ata()});
                    queries.history = openHistory(store_, at, HistoryMode::Record);
                    ++ready;
                    while (ready < 2)
                        std::this_thread::yield();
                    assemble(std::move(queries));
                });
            for (auto& core : cores)
                core.join();
            // Within the second core's hour: no sample of its own, the store's count.
            const Json doc = run(turn + c.second + 60, {ata()});
            last_.reset();
            ASSERT_EQ(doc["disks"][0]["changes"]["samples"], count("SELECT count(*) FROM sample"));
        }
    }
}

// Two years of hourly runs of ten disks with thirty attributes each: within the stated size,
// every sample of the last 30 days kept and one a day before them.
TEST_F(History, TwoYearsOfHourlyRunsStayWithinTheSizeLimit) {
    constexpr int DISKS = 10;
    constexpr UnixTime SPAN = 2 * 365 * DAY + 10 * DAY;
    // A day's runs written at once, by the day's last: the same samples and the same thinning
    // (once a day) as a run each hour, in a test's time.
    for (UnixTime day = T0; day < T0 + SPAN; day += DAY) {
        const auto history = openHistory(store_, day + 23 * HOUR, HistoryMode::Record);
        for (UnixTime now = day; now < day + DAY; now += HOUR)
            for (int d = 0; d < DISKS; ++d) {
                DiskSample sample;
                sample.time = now;
                sample.verdict = "good";
                sample.temperature = 30 + d;
                for (int a = 1; a <= 30; ++a)
                    sample.ata.push_back(
                        {a, 100 - a, static_cast<std::uint64_t>(now / HOUR * 7 + a * 1000003)});
                history->add({"disk" + std::to_string(d), "MODEL", "SERIAL" + std::to_string(d)},
                             sample);
            }
        history->finish();
        ASSERT_EQ(history->note(), "") << isoTime(day);
    }
    const auto size = fs::file_size(store_);
    const auto wal = fs::exists(store_ + "-wal") ? fs::file_size(store_ + "-wal") : 0;
    std::printf("after two years: store %ju bytes, log %ju bytes\n",
                static_cast<std::uintmax_t>(size), static_cast<std::uintmax_t>(wal));
    EXPECT_LE(size, HISTORY_SIZE_LIMIT);
    EXPECT_LE(wal, 1u << 21);
    const auto last = openHistory(store_, T0 + SPAN, HistoryMode::Read);
    const auto past = last->past({"disk3", "MODEL", "SERIAL3"}, T0 + SPAN);
    ASSERT_TRUE(past);
    // 30 days of hours, then a day each for the rest of two years (give or take the day that
    // the thinning, once a day, has not reached yet).
    EXPECT_GE(past->samples, 30 * 24 + 2 * 365 - 30 - 2);
    EXPECT_LE(past->samples, 30 * 24 + 2 * 365 - 30 + 26);
    EXPECT_GE(past->first.time, T0 + SPAN - 2 * 365 * DAY - DAY);
}

// The Linux core records its disks too, by the serial /sys gives them.
TEST_F(History, TheLinuxCoreKeepsItsDisksHistory) {
    const std::string root = folder_ + "/root";
    kyr::test::writeFakeSys(root, 2);
    const auto runAt = [&](UnixTime now) {
        ReportQueries queries = linuxQueries(root, kyr::test::folderWithSpace);
        queries.history = openHistory(store_, now, HistoryMode::Record);
        return assembleDocument(std::move(queries),
                                std::chrono::steady_clock::now() + std::chrono::seconds(20));
    };
    runAt(T0);
    kyr::test::writeFile(root + "/sys/devices/pci0000:00/0000:00:17.0/ata1/host1/target1:0:0/"
                                "1:0:0:0/hwmon/hwmon1/temp1_input",
                         "52000");
    Json doc = runAt(T0 + 3 * DAY);
    ASSERT_EQ(doc["disks"].size(), 2u);
    EXPECT_EQ(doc["disks"][1]["changes"]["samples"], 2);
    EXPECT_EQ(doc["disks"][1]["changes"]["last30Days"]["temperatureMax"], 52);
    EXPECT_EQ(doc["disks"][1]["changes"]["texts"], Json({"warmest 52 °C in 3 days"}));
}

// Every member of a document with a history, its changes and spans included, is one of the
// table of members, in the object the table gives it.
TEST_F(History, TheDocumentWithAHistoryHoldsOnlyTheTablesMembers) {
    Json doc;
    for (int day = 0; day <= 40; ++day)
        doc = run(T0 + day * DAY, {ata({{"REALLOCATED", std::to_string(8 + day / 5)}}),
                                   nvme({{"SERIAL", "SER-2"},
                                         {"USED", std::to_string(3 + day / 10)},
                                         {"WRITTEN", std::to_string(1000000 + day * 30000)}})});
    ASSERT_TRUE(doc["disks"][0].contains("changes"));
    ASSERT_TRUE(doc["disks"][1]["changes"].contains("lifeLeft"));
    EXPECT_EQ(talvix::test::membersOutsideTheTable(doc), std::vector<std::string>{});
}
