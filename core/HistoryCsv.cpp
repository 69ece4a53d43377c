#include "HistoryCsv.h"
#include "HistoryChart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

namespace kyr {

namespace {

// A figure for a CSV field: whole numbers without decimals, a dot whatever the locale.
std::string csvNumber(double value) {
    char text[40];
    const auto [end, error] =
        value == std::floor(value) && std::fabs(value) < 1e18
            ? std::to_chars(text, text + sizeof text, static_cast<long long>(value))
            : std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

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

const AtaFigure* ataOf(const DiskSample& d, int id) {
    const auto a =
        std::find_if(d.ata.begin(), d.ata.end(), [id](const AtaFigure& x) { return x.id == id; });
    return a == d.ata.end() ? nullptr : &*a;
}

std::string hex(int id) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(id));
    return text;
}

struct Column {
    std::string name;
    std::function<std::string(const DiskSample&)> field;
};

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

std::vector<std::string> historyCsvLines(const std::vector<DiskSample>& all, CsvRows rows) {
    const std::vector<DiskSample> samples = rows == CsvRows::Daily ? lastOfEachDay(all) : all;
    std::vector<std::string> lines;
    if (samples.empty()) return lines;
    std::vector<int> ids;
    bool nvme = false;
    for (const DiskSample& d : samples) {
        for (const AtaFigure& a : d.ata)
            if (std::find(ids.begin(), ids.end(), a.id) == ids.end()) ids.push_back(a.id);
        nvme = nvme || d.percentageUsed || d.dataUnitsWritten || d.mediaErrors;
    }
    std::sort(ids.begin(), ids.end());

    // Time, verdict and temperature always; then the figures.
    std::vector<Column> fixed = {
        {"time", [](const DiskSample& d) { return isoTime(d.time); }},
        {"verdict", [](const DiskSample& d) { return csvField(d.verdict); }},
        {"temperature", [](const DiskSample& d) { return csvOptional(d.temperature); }}};
    std::vector<Column> figures;
    if (nvme) {
        using Member = std::optional<double> DiskSample::*;
        const std::pair<const char*, Member> logs[] = {
            {"percentage used", &DiskSample::percentageUsed},
            {"data units written", &DiskSample::dataUnitsWritten},
            {"data units read", &DiskSample::dataUnitsRead},
            {"media errors", &DiskSample::mediaErrors},
            {"unsafe shutdowns", &DiskSample::unsafeShutdowns},
            {"power-on hours", &DiskSample::powerOnHours}};
        for (const auto& [name, member] : logs)
            figures.push_back(
                {name, [member = member](const DiskSample& d) { return csvOptional(d.*member); }});
    }
    for (const int id : ids) {
        figures.push_back({hex(id) + " value", [id](const DiskSample& d) {
                               const AtaFigure* a = ataOf(d, id);
                               return a && a->value ? std::to_string(*a->value) : std::string();
                           }});
        figures.push_back({hex(id) + " raw", [id](const DiskSample& d) {
                               const AtaFigure* a = ataOf(d, id);
                               return a && a->raw ? std::to_string(*a->raw) : std::string();
                           }});
    }

    // The fields of every row, column by column, so that a column the same in every row goes.
    std::vector<Column> columns = fixed;
    std::vector<std::vector<std::string>> fields;
    for (const Column& c : fixed) {
        fields.emplace_back();
        for (const DiskSample& d : samples)
            fields.back().push_back(c.field(d));
    }
    for (Column& c : figures) {
        std::vector<std::string> column;
        for (const DiskSample& d : samples)
            column.push_back(c.field(d));
        if (rows == CsvRows::Daily &&
            std::all_of(column.begin(), column.end(),
                        [&](const std::string& f) { return f == column.front(); }))
            continue;
        columns.push_back(std::move(c));
        fields.push_back(std::move(column));
    }

    std::string header;
    for (const Column& c : columns)
        header += (header.empty() ? "" : ",") + c.name;
    lines.push_back(std::move(header));
    for (size_t row = 0; row < samples.size(); ++row) {
        std::string line;
        for (size_t c = 0; c < fields.size(); ++c) {
            if (c > 0) line += ',';
            line += fields[c][row];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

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
