#include "history/HistoryChart.h"

#include "history/History.h"
#include "support/CheckedNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kyr {

namespace {

constexpr int WIDTH = 480, HEIGHT = 200;
constexpr double LEFT = 44, RIGHT = 436, TOP = 24, BOTTOM = 168;

// One decimal, "." whatever the locale, added to `out`; a whole number without it.
void appendNumber(std::string& out, double v) {
    const double tenths = std::round(v * 10);
    if (!std::isfinite(v)) {
        out += '0';
        return;
    }
    if (!(std::fabs(tenths) < 1e15)) {
        // A scale's end for figures far from zero: the shortest text that reads back.
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.append(buffer, static_cast<size_t>(r.ptr - buffer));
        return;
    }
    auto n = *talvix::support::checkedInteger<long long>(tenths);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, n / 10);
    out.append(buffer, static_cast<size_t>(r.ptr - buffer));
    if (n % 10 != 0) {
        out += '.';
        out += static_cast<char>('0' + n % 10);
    }
}

std::string number(double v) {
    std::string text;
    appendNumber(text, v);
    return text;
}

// The day of a time, "2026-11-02" (UTC): the date part of its ISO 8601 text.
std::string date(int64_t time) {
    return isoTime(time).substr(0, 10);
}

struct Scale {
    double low, high;
    // In halves, so that no difference of finite figures overflows.
    double y(double v) const {
        return BOTTOM - (v / 2 - low / 2) / (high / 2 - low / 2) * (BOTTOM - TOP);
    }
};

// Whole tens around the figures, at least ten apart, and always apart: far from zero ten is
// less than a step between doubles, and the next double serves.
Scale tens(double low, double high) {
    Scale s{std::floor(low / 10) * 10, std::ceil(high / 10) * 10};
    if (!std::isfinite(s.low)) s.low = low;
    if (!std::isfinite(s.high)) s.high = high;
    if (s.high - s.low < 10) s.high = s.low + 10;
    if (!(s.high > s.low)) s.high = std::nextafter(s.low, INFINITY);
    if (!std::isfinite(s.high)) {
        s.high = s.low;
        s.low = std::nextafter(s.high, -INFINITY);
    }
    return s;
}

} // namespace

std::vector<std::string> historyChart(std::vector<ChartSample> samples) {
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [](const ChartSample& s) {
                                     const auto finite = [](const std::optional<double>& v) {
                                         return v && std::isfinite(*v);
                                     };
                                     return !finite(s.temperature) && !finite(s.percentageUsed);
                                 }),
                  samples.end());
    std::stable_sort(samples.begin(), samples.end(),
                     [](const ChartSample& a, const ChartSample& b) { return a.time < b.time; });
    if (samples.size() < 2 || samples.front().time == samples.back().time) return {};
    const int64_t first = samples.front().time, last = samples.back().time;
    // In floating point: times may lie more than 2^63 seconds apart.
    const double span = static_cast<double>(last) - static_cast<double>(first);
    const auto x = [&](int64_t t) {
        if (!(span > 0)) return LEFT;
        return LEFT + (static_cast<double>(t) - static_cast<double>(first)) / span * (RIGHT - LEFT);
    };

    std::vector<std::string> out{
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(WIDTH) +
            "\" height=\"" + std::to_string(HEIGHT) + "\" viewBox=\"0 0 " + std::to_string(WIDTH) +
            " " + std::to_string(HEIGHT) + "\" font-family=\"sans-serif\" font-size=\"11\">",
        "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(WIDTH) + "\" height=\"" +
            std::to_string(HEIGHT) + "\" fill=\"white\"/>",
        "<rect x=\"" + number(LEFT) + "\" y=\"" + number(TOP) + "\" width=\"" +
            number(RIGHT - LEFT) + "\" height=\"" + number(BOTTOM - TOP) +
            "\" fill=\"none\" stroke=\"#999\"/>",
        "<text x=\"" + number(LEFT) + "\" y=\"" + number(BOTTOM + 16) + "\">" + date(first) +
            "</text>",
        "<text x=\"" + number(RIGHT) + "\" y=\"" + number(BOTTOM + 16) + "\" text-anchor=\"end\">" +
            date(last) + "</text>"};

    // One figure: its line, its scale's ends at its side and its name above the plot.
    const auto figure = [&](std::optional<double> ChartSample::*member, const char* colour,
                            const char* name, bool right, bool fromZero) {
        double low = INFINITY, high = -INFINITY;
        for (const ChartSample& s : samples)
            if (const auto& v = s.*member; v && std::isfinite(*v)) {
                low = std::min(low, *v);
                high = std::max(high, *v);
            }
        if (low > high) return;
        const Scale scale = tens(fromZero ? std::min(0.0, low) : low, high);
        std::string points;
        points.reserve(samples.size() * 12);
        for (const ChartSample& s : samples)
            if (const auto& v = s.*member; v && std::isfinite(*v)) {
                if (!points.empty()) points += ' ';
                appendNumber(points, x(s.time));
                points += ',';
                appendNumber(points, scale.y(*v));
            }
        out.push_back("<polyline fill=\"none\" stroke=\"" + std::string(colour) +
                      "\" stroke-width=\"1.5\" points=\"" + points + "\"/>");
        const std::string side = number(right ? RIGHT + 4 : LEFT - 4);
        const char* anchor = right ? "start" : "end";
        for (const double v : {scale.low, scale.high})
            out.push_back("<text x=\"" + side + "\" y=\"" + number(scale.y(v) + 4) +
                          "\" text-anchor=\"" + anchor + "\" fill=\"" + colour + "\">" + number(v) +
                          "</text>");
        out.push_back("<text x=\"" + number(right ? RIGHT : LEFT) + "\" y=\"" + number(TOP - 8) +
                      "\" text-anchor=\"" + (right ? "end" : "start") + "\" fill=\"" + colour +
                      "\">" + name + "</text>");
    };
    figure(&ChartSample::temperature, "#c0392b", "temperature (&#176;C)", false, false);
    figure(&ChartSample::percentageUsed, "#2463b0", "percentage used (%)", true, true);
    out.emplace_back("</svg>");
    return out;
}

} // namespace kyr
