/*
 * Turns a disk's samples into CSV lines. The columns are gathered first from all samples, then
 * each row is filled in that same column order, and only then are columns dropped, since whether
 * one is constant shows only once every row is known. Header and rows go through the same list of
 * shown columns, which keeps them aligned. The report's variant first cuts the samples to one a
 * day and adds the chart's lines.
 */
#include "HistoryCsv.h"
#include "HistoryChart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kyr {

namespace {

// A figure for a CSV field: whole numbers without decimals, a dot whatever the locale.
std::string csvNumber(double value) {
    char text[40];
    // 36.0 gives "36" and 36.5 gives "36.5". The limit of 1e18 keeps the cast within the range of
    // long long; larger values, infinities and NaN take the floating-point form.
    const auto [end, error] =
        value == std::floor(value) && std::fabs(value) < 1e18
            ? std::to_chars(text, text + sizeof text, static_cast<long long>(value))
            : std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// Quotes only where a comma, quote or line break demands it, and doubles the quotes inside: a"b
// becomes "a""b".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string csvOptional(const std::optional<double>& v) {
    return v ? csvNumber(*v) : std::string();
}

// Two digits at least: 5 gives "05" and 194 gives "C2".
std::string hex(int id) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(id));
    return text;
}

} // namespace

// Days are told apart by time / 86400, so second 86399 belongs to day 0 and 86400 to day 1. Only
// the last kept day is compared, which is why the samples must be in order of time.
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

std::vector<std::string> historyCsvLines(const std::vector<DiskSample>& all, CsvRows rows) {
    const std::vector<DiskSample> samples = rows == CsvRows::Daily ? lastOfEachDay(all) : all;
    std::vector<std::string> lines;
    if (samples.empty()) return lines;
    std::vector<int> ids;
    bool nvme = false;
    for (const DiskSample& d : samples) {
        for (const AtaFigure& a : d.ata)
            if (std::find(ids.begin(), ids.end(), a.id) == ids.end()) ids.push_back(a.id);
        // One such figure in any sample brings in all the columns of LOGS, for every row.
        nvme = nvme || d.percentageUsed || d.dataUnitsWritten || d.mediaErrors;
    }
    std::sort(ids.begin(), ids.end());

    // Time, verdict and temperature always; then the figures.
    std::vector<std::string> names = {"time", "verdict", "temperature"};
    constexpr size_t FIXED = 3;
    using Member = std::optional<double> DiskSample::*;
    // Header and rows both walk this table, so a figure added here gets its name and its values in
    // the same place.
    constexpr std::pair<const char*, Member> LOGS[] = {
        {"percentage used", &DiskSample::percentageUsed},
        {"data units written", &DiskSample::dataUnitsWritten},
        {"data units read", &DiskSample::dataUnitsRead},
        {"media errors", &DiskSample::mediaErrors},
        {"unsafe shutdowns", &DiskSample::unsafeShutdowns},
        {"power-on hours", &DiskSample::powerOnHours}};
    if (nvme)
        for (const auto& [name, member] : LOGS)
            names.emplace_back(name);
    for (const int id : ids) {
        names.push_back(hex(id) + " value");
        names.push_back(hex(id) + " raw");
    }

    // Every row's fields, so that a column the same in every row can go.
    std::vector<std::vector<std::string>> fields(samples.size());
    std::array<const AtaFigure*, 256> byId{};
    for (size_t row = 0; row < samples.size(); ++row) {
        const DiskSample& d = samples[row];
        std::vector<std::string>& f = fields[row];
        f.reserve(names.size());
        f.push_back(isoTime(d.time));
        f.push_back(csvField(d.verdict));
        f.push_back(csvOptional(d.temperature));
        if (nvme)
            for (const auto& [name, member] : LOGS)
                f.push_back(csvOptional(d.*member));
        // Without this reset, an attribute missing from this sample would show the figure of an
        // earlier row.
        byId.fill(nullptr);
        for (const AtaFigure& a : d.ata)
            if (a.id >= 0 && a.id < 256) byId[static_cast<size_t>(a.id)] = &a;
        for (const int id : ids) {
            const AtaFigure* a = byId[static_cast<size_t>(id)];
            f.push_back(a && a->value ? std::to_string(*a->value) : std::string());
            f.push_back(a && a->raw ? std::to_string(*a->raw) : std::string());
        }
    }
    std::vector<size_t> shown;
    for (size_t c = 0; c < names.size(); ++c) {
        // If attribute 05 has the raw value 0 on every day, its raw column goes. With a single day
        // every figure is constant, so only the three fixed columns remain.
        const bool same =
            c >= FIXED && rows == CsvRows::Daily &&
            std::all_of(fields.begin(), fields.end(),
                        [&](const std::vector<std::string>& f) { return f[c] == fields[0][c]; });
        if (!same) shown.push_back(c);
    }

    const auto line = [&](const std::vector<std::string>& f) {
        std::string text;
        for (const size_t c : shown) {
            // The second test writes the comma even when the fields so far were empty, so the
            // later ones do not slip to the left.
            if (!text.empty() || c != shown.front()) text += ',';
            text += f[c];
        }
        return text;
    };
    lines.reserve(samples.size() + 1);
    lines.push_back(line(names));
    for (const std::vector<std::string>& f : fields)
        lines.push_back(line(f));
    return lines;
}

// Only the CSV is cut to one row a day here; the chart gets every sample passed in.
HistoryLines historyLines(const std::vector<DiskSample>& days) {
    HistoryLines lines;
    lines.csv = historyCsvLines(days, CsvRows::Daily);
    std::vector<ChartSample> chart;
    chart.reserve(days.size());
    for (const DiskSample& d : days)
        chart.push_back({d.time, d.temperature, d.percentageUsed});
    lines.svg = historyChart(std::move(chart));
    return lines;
}

} // namespace kyr
