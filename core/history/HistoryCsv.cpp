#include "history/HistoryCsv.h"
#include "history/Changes.h"

#include "verdict/Attributes.h"

#include "support/CheckedNumber.h"
#include "support/FigureText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kyr {

namespace {

using talvix::support::csvFigure;

// A field never holds a line end, which keeps the table's rows apart (and a copied-out file's
// lines, where a line break becomes a space all the same): each becomes a space.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    return out + "\"";
}

std::string csvOptional(const std::optional<double>& v) {
    return v ? csvFigure(*v) : std::string();
}

// The columns, by key: time, verdict and temperature always (FIXED); then the NVMe log's
// figures where a sample has the log; then each attribute's value and raw value, by its id.
// Each is named as the Health list names it, with its unit; the log's data units as bytes.
constexpr int TIME = 0, VERDICT = 1, TEMPERATURE = 2, FIXED = 3, LOG = 3, ATA = 9;
using Member = std::optional<double> DiskSample::*;
constexpr struct {
    const char* name;
    Member member;
    double scale;
} LOGS[] = {{"Percentage Used (%)", &DiskSample::percentageUsed, 1},
            {"Data Written (bytes)", &DiskSample::dataUnitsWritten, NVME_DATA_UNIT_BYTES},
            {"Data Read (bytes)", &DiskSample::dataUnitsRead, NVME_DATA_UNIT_BYTES},
            {"Media and Data Integrity Errors", &DiskSample::mediaErrors, 1},
            {"Unsafe Shutdowns", &DiskSample::unsafeShutdowns, 1},
            {"Power-On Hours (hours)", &DiskSample::powerOnHours, 1}};

std::string columnName(int key) {
    if (key == TIME) return "Time (UTC)";
    if (key == VERDICT) return "Verdict";
    if (key == TEMPERATURE) return "Temperature (Celsius)";
    if (key < ATA) return LOGS[key - LOG].name;
    const int id = (key - ATA) / 2;
    return ataAttributeNumber(id) + " " + ataAttributeName(id) +
           ((key - ATA) % 2 ? " (raw)" : " (normalised)");
}

bool hasLog(const DiskSample& s) {
    return s.percentageUsed || s.dataUnitsWritten || s.mediaErrors;
}

// The sample's own columns, in order.
std::vector<int> keysOf(const DiskSample& s) {
    std::vector<int> keys = {TIME, VERDICT, TEMPERATURE};
    if (hasLog(s))
        for (int k = LOG; k < ATA; ++k)
            keys.push_back(k);
    const size_t first = keys.size();
    for (const AtaFigure& a : s.ata)
        if (a.id >= 0 && a.id < 256) {
            keys.push_back(ATA + 2 * a.id);
            keys.push_back(ATA + 2 * a.id + 1);
        }
    std::sort(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The sample's field in a column; empty where it has no such figure.
std::string field(const DiskSample& s, int key) {
    if (key == TIME) return isoTime(s.time);
    if (key == VERDICT) return csvField(s.verdict);
    if (key == TEMPERATURE) return csvOptional(s.temperature);
    if (key < ATA) {
        const auto& v = s.*LOGS[key - LOG].member;
        return v ? csvFigure(*v * LOGS[key - LOG].scale) : std::string();
    }
    const int id = (key - ATA) / 2;
    const bool raw = (key - ATA) % 2 != 0;
    // The last of an id, as a table by id would have it.
    for (auto a = s.ata.rbegin(); a != s.ata.rend(); ++a)
        if (a->id == id) {
            if (raw) return a->raw ? std::to_string(*a->raw) : std::string();
            return a->value ? std::to_string(*a->value) : std::string();
        }
    return {};
}

// Every column any of the samples has, in order.
std::vector<int> unionKeys(const std::vector<const DiskSample*>& samples) {
    std::vector<int> keys;
    for (const DiskSample* s : samples) {
        std::vector<int> own = keysOf(*s), merged;
        std::set_union(keys.begin(), keys.end(), own.begin(), own.end(),
                       std::back_inserter(merged));
        keys = std::move(merged);
    }
    return keys;
}

std::string joinFields(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        text += fields[i];
    }
    return text;
}

// The sample's fields in the table's shown columns, as a line.
std::string rowOf(const DailyTable& table, const DiskSample& s) {
    std::vector<std::string> fields;
    for (const DailyTable::Column& c : table.columns)
        if (c.shown) fields.push_back(field(s, c.key));
    return joinFields(fields);
}

std::optional<double> rawOf(const DiskSample& s, int id) {
    for (auto a = s.ata.rbegin(); a != s.ata.rend(); ++a)
        if (a->id == id && a->raw) return static_cast<double>(*a->raw);
    return std::nullopt;
}

// The chart's point of a sample: its sector attributes' raw values, which the chart reads as
// counts where it is drawn (countsOf).
ChartSample pointOf(const DiskSample& s) {
    return {s.time,         s.temperature,  s.percentageUsed, rawOf(s, 0x05),
            rawOf(s, 0xC5), rawOf(s, 0xC6), s.mediaErrors};
}

// The point with its raw values read as the verdict reads the disk's attributes now.
ChartSample countsOf(ChartSample p, const DiskFacts& facts) {
    for (auto [id, member] :
         {std::pair{0x05, &ChartSample::reallocated}, std::pair{0xC5, &ChartSample::pending},
          std::pair{0xC6, &ChartSample::uncorrectable}}) {
        auto& v = p.*member;
        if (!v) continue;
        const auto count = *v >= 0 && *v < 1.8e19
                               ? sectorsOf(facts, id, static_cast<std::uint64_t>(*v))
                               : std::nullopt;
        v = count ? std::optional<double>(static_cast<double>(*count)) : std::nullopt;
    }
    return p;
}

} // namespace

std::vector<DiskSample> lastOfEachDay(const std::vector<DiskSample>& samples) {
    std::vector<DiskSample> days;
    for (const DiskSample& s : samples) {
        if (!days.empty() && days.back().time / 86400 == s.time / 86400)
            days.back() = s;
        else
            days.push_back(s);
    }
    return days;
}

std::vector<std::string> historyCsvLines(const std::vector<DiskSample>& samples) {
    std::vector<std::string> lines;
    if (samples.empty()) return lines;
    std::vector<const DiskSample*> all;
    for (const DiskSample& s : samples)
        all.push_back(&s);
    const std::vector<int> keys = unionKeys(all);
    std::vector<std::string> fields;
    for (const int key : keys)
        fields.push_back(columnName(key));
    lines.reserve(samples.size() + 1);
    lines.push_back(joinFields(fields));
    for (const DiskSample& s : samples) {
        fields.clear();
        for (const int key : keys)
            fields.push_back(field(s, key));
        lines.push_back(joinFields(fields));
    }
    return lines;
}

DailyTable dailyTable(const std::vector<DiskSample>& days, const DiskSample* newest) {
    std::vector<const DiskSample*> rows;
    for (const DiskSample& d : days)
        rows.push_back(&d);
    if (newest) rows.push_back(newest);
    DailyTable table;
    if (rows.empty()) return table;
    const std::vector<int> keys = unionKeys(rows);
    // Every row's fields, so that a column the same in every row can go.
    std::vector<std::vector<std::string>> fields(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        fields[r].reserve(keys.size());
        for (const int key : keys)
            fields[r].push_back(field(*rows[r], key));
    }
    for (size_t c = 0; c < keys.size(); ++c) {
        const bool shown = keys[c] < FIXED || std::any_of(fields.begin(), fields.end(),
                                                          [&](const std::vector<std::string>& f) {
                                                              return f[c] != fields[0][c];
                                                          });
        table.columns.push_back({keys[c], shown, shown ? std::string() : fields[0][c]});
    }
    std::vector<std::string> shown;
    for (size_t r = 0; r < days.size(); ++r) {
        shown.clear();
        for (size_t c = 0; c < keys.size(); ++c)
            if (table.columns[c].shown) shown.push_back(std::move(fields[r][c]));
        table.rows += joinFields(shown) + "\n";
        table.points.push_back(pointOf(days[r]));
    }
    return table;
}

bool fitsTable(const DailyTable& table, const DiskSample& sample) {
    if (table.points.empty()) return true;
    // A figure the table has no column for is empty in each of its rows.
    const std::vector<int> own = keysOf(sample);
    for (const int key : own) {
        const bool known = std::any_of(table.columns.begin(), table.columns.end(),
                                       [key](const DailyTable::Column& c) { return c.key == key; });
        if (!known && !field(sample, key).empty()) return false;
    }
    return std::all_of(
        table.columns.begin(), table.columns.end(),
        [&](const DailyTable::Column& c) { return c.shown || field(sample, c.key) == c.value; });
}

bool addRow(DailyTable& table, const DiskSample& sample) {
    if (table.points.empty()) {
        table = dailyTable({sample});
        return true;
    }
    if (!fitsTable(table, sample)) return false;
    table.rows += rowOf(table, sample) + "\n";
    table.points.push_back(pointOf(sample));
    return true;
}

void dropRowsBefore(DailyTable& table, UnixTime time) {
    size_t drop = 0, at = 0;
    while (drop < table.points.size() && table.points[drop].time < time) {
        const size_t end = table.rows.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
        ++drop;
    }
    table.rows.erase(0, at);
    table.points.erase(table.points.begin(),
                       table.points.begin() + static_cast<std::ptrdiff_t>(drop));
}

namespace {

// The fields of one row, a comma within quotes aside.
size_t fieldCount(std::string_view row) {
    size_t n = 1;
    bool quoted = false;
    for (const char c : row) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) ++n;
    }
    return n;
}

} // namespace

bool wellFormed(const DailyTable& table) {
    const auto shown =
        static_cast<size_t>(std::count_if(table.columns.begin(), table.columns.end(),
                                          [](const DailyTable::Column& c) { return c.shown; }));
    UnixTime before = 0;
    size_t at = 0;
    for (const ChartSample& p : table.points) {
        if (p.time < before || p.time > LATEST_TIME) return false;
        before = p.time;
        const size_t end = table.rows.find('\n', at);
        if (end == std::string::npos) return false;
        if (fieldCount(std::string_view(table.rows).substr(at, end - at)) != shown) return false;
        at = end + 1;
    }
    return at == table.rows.size();
}

HistoryLines historyLines(const DailyTable& kept, const DiskSample& newest, const DiskFacts& facts,
                          const std::string& title) {
    // A table of no row yet takes its columns from the newest sample alone.
    const DailyTable first = kept.points.empty() ? dailyTable({}, &newest) : DailyTable();
    const DailyTable& table = kept.points.empty() ? first : kept;
    HistoryLines lines;
    std::vector<std::string> names;
    for (const DailyTable::Column& c : table.columns)
        if (c.shown) names.push_back(columnName(c.key));
    lines.csv.reserve(table.points.size() + 2);
    lines.csv.push_back(joinFields(names));
    for (size_t at = 0, end; (end = table.rows.find('\n', at)) != std::string::npos; at = end + 1)
        lines.csv.push_back(table.rows.substr(at, end - at));
    lines.csv.push_back(rowOf(table, newest));
    std::vector<ChartSample> chart;
    chart.reserve(table.points.size() + 1);
    for (const ChartSample& p : table.points)
        chart.push_back(countsOf(p, facts));
    chart.push_back(countsOf(pointOf(newest), facts));
    lines.svg = historyChart(std::move(chart), title);
    return lines;
}

} // namespace kyr
