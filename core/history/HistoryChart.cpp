#include "history/HistoryChart.h"

#include "history/History.h"
#include "support/CheckedNumber.h"
#include "support/FigureText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace kyr {

namespace {

constexpr int WIDTH = 480;
constexpr double LEFT = 44, RIGHT = 436, TOP = 24;
// The plot of temperature and wear, and the one of the counts below it.
constexpr double FIGURES_HEIGHT = 144, COUNTS_HEIGHT = 96, LINE = 14;
// The most intervals between a scale's marked values.
constexpr double MOST_MARKS = 5;
// Bytes of the title that fit the picture's width in its bold face.
constexpr size_t LONGEST_TITLE = 64;

using talvix::support::appendChartFigure;

std::string number(double v) {
    std::string text;
    appendChartFigure(text, v);
    return text;
}

// The day of a time, "2026-11-02" (UTC): the date part of its ISO 8601 text.
std::string date(int64_t time) {
    return isoTime(time).substr(0, 10);
}

// Text for the file: markup characters escaped, and every character past ASCII as its
// reference (the UTF-8 decoded; a byte that is no part of a character as U+FFFD).
std::string xmlText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '&')
                out += "&amp;";
            else if (c == '<')
                out += "&lt;";
            else if (c == '>')
                out += "&gt;";
            else if (c == '"')
                out += "&quot;";
            else if (c >= 0x20)
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        unsigned code = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
        bool whole = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            whole = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        if (!whole) {
            code = 0xFFFD;
            i += 1;
        } else {
            i += static_cast<size_t>(length);
        }
        out += "&#" + std::to_string(code) + ";";
    }
    return out;
}

struct Scale {
    double low, high, top, bottom;
    // In halves, so that no difference of finite figures overflows.
    double y(double v) const {
        return bottom - (v / 2 - low / 2) / (high / 2 - low / 2) * (bottom - top);
    }
};

// A step of 1, 2 or 5 times a power of ten that cuts the span into at most MOST_MARKS parts.
double markStep(double span) {
    const double rough = span / MOST_MARKS;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) return m * power;
    return 10 * power;
}

// The scale's marked values, from its foot up.
std::vector<double> marks(const Scale& s) {
    std::vector<double> out;
    const double step = markStep(s.high - s.low);
    // Counted, not summed: far from zero a step may be less than one between doubles.
    const double first = std::ceil(s.low / step) * step;
    for (int i = 0; i <= MOST_MARKS + 1; ++i) {
        const double v = first + i * step;
        if (!(v <= s.high + step / 1000)) break;
        if (out.empty() || v > out.back()) out.push_back(v);
    }
    return out;
}

// What each figure is: the sample's member, its name and colour, and on which plot it is drawn.
struct Figure {
    std::optional<double> ChartSample::*member;
    const char* name;
    const char* colour;
    bool count; // drawn with the counts, on one scale from 0
};
constexpr Figure FIGURES[] = {
    {&ChartSample::temperature, "temperature (&#176;C)", "#c0392b", false},
    {&ChartSample::percentageUsed, "percentage used (%)", "#2463b0", false},
    {&ChartSample::reallocated, "05 Reallocated Sectors Count", "#e67e00", true},
    {&ChartSample::pending, "C5 Current Pending Sector Count", "#8e44ad", true},
    {&ChartSample::uncorrectable, "C6 Offline Uncorrectable Sector Count", "#16a085", true},
    {&ChartSample::mediaErrors, "media and data integrity errors", "#7f4f24", true},
};

bool finite(const std::optional<double>& v) {
    return v && std::isfinite(*v);
}

// A figure's values over the samples: the lowest, the highest, the first and the last.
struct Span {
    double low = INFINITY, high = -INFINITY, first = 0, last = 0;
    bool any() const { return low <= high; }
};

Span spanOf(const std::vector<ChartSample>& samples, std::optional<double> ChartSample::*member) {
    Span s;
    for (const ChartSample& sample : samples)
        if (const auto& v = sample.*member; finite(v)) {
            if (!s.any()) s.first = *v;
            s.low = std::min(s.low, *v);
            s.high = std::max(s.high, *v);
            s.last = *v;
        }
    return s;
}

// Whole tens around the figures, at least ten apart, and always apart: far from zero ten is
// less than a step between doubles, and the next double serves.
Scale tens(double low, double high, double top, double bottom) {
    Scale s{std::floor(low / 10) * 10, std::ceil(high / 10) * 10, top, bottom};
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

// From 0 to a marked value at or above the highest count.
Scale fromZero(double high, double top, double bottom) {
    const double most = std::max(high, 1.0);
    const double step = markStep(most);
    return {0, std::ceil(most / step) * step, top, bottom};
}

std::string text(double x, double y, const std::string& anchor, const std::string& colour,
                 const std::string& content) {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" +
           (anchor.empty() ? "" : " text-anchor=\"" + anchor + "\"") +
           (colour.empty() ? "" : " fill=\"" + colour + "\"") + ">" + content + "</text>";
}

} // namespace

std::vector<std::string> historyChart(std::vector<ChartSample> samples, const std::string& title) {
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [](const ChartSample& s) {
                                     return std::none_of(
                                         std::begin(FIGURES), std::end(FIGURES),
                                         [&](const Figure& f) { return finite(s.*f.member); });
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

    Span spans[std::size(FIGURES)];
    bool figures = false, counts = false;
    for (size_t i = 0; i < std::size(FIGURES); ++i) {
        spans[i] = spanOf(samples, FIGURES[i].member);
        // A count that stayed 0 says nothing a reader needs drawn.
        if (FIGURES[i].count && spans[i].high <= 0) spans[i] = Span();
        (FIGURES[i].count ? counts : figures) |= spans[i].any();
    }
    double countsHigh = 0;
    for (size_t i = 0; i < std::size(FIGURES); ++i)
        if (FIGURES[i].count && spans[i].any()) countsHigh = std::max(countsHigh, spans[i].high);

    std::vector<std::string> body;
    std::vector<std::pair<const char*, std::string>> legend; // colour, text
    double y = TOP;
    // One plot: its frame, and each of its figures as a line on its scale, with the scale's
    // marked values at its side (the first figure's left, the second's right).
    const auto plot = [&](bool ofCounts, double height) {
        const double top = y, bottom = y + height;
        body.push_back("<rect x=\"" + number(LEFT) + "\" y=\"" + number(top) + "\" width=\"" +
                       number(RIGHT - LEFT) + "\" height=\"" + number(height) +
                       "\" fill=\"none\" stroke=\"#999\"/>");
        int drawn = 0;
        for (size_t i = 0; i < std::size(FIGURES); ++i) {
            const Figure& f = FIGURES[i];
            const Span& span = spans[i];
            if (f.count != ofCounts || !span.any()) continue;
            const bool percent = f.member == &ChartSample::percentageUsed;
            const Scale scale = ofCounts  ? fromZero(countsHigh, top, bottom)
                                : percent ? tens(std::min(0.0, span.low), span.high, top, bottom)
                                          : tens(span.low, span.high, top, bottom);
            std::string points;
            points.reserve(samples.size() * 12);
            for (const ChartSample& s : samples)
                if (const auto& v = s.*f.member; finite(v)) {
                    if (!points.empty()) points += ' ';
                    appendChartFigure(points, x(s.time));
                    points += ',';
                    appendChartFigure(points, scale.y(*v));
                }
            // The first figure of a plot (or the counts' one scale) marks its values at the
            // left with lines across; a second one at the right.
            const bool right = !ofCounts && drawn == 1;
            if (!ofCounts || drawn == 0)
                for (const double v : marks(scale)) {
                    const double at = scale.y(v);
                    if (!right && v > scale.low)
                        body.push_back("<line x1=\"" + number(LEFT) + "\" y1=\"" + number(at) +
                                       "\" x2=\"" + number(RIGHT) + "\" y2=\"" + number(at) +
                                       "\" stroke=\"#e4e4e4\"/>");
                    body.push_back(text(right ? RIGHT + 4 : LEFT - 4, at + 4,
                                        right ? "start" : "end", ofCounts ? "#555" : f.colour,
                                        number(v)));
                }
            body.push_back("<polyline fill=\"none\" stroke=\"" + std::string(f.colour) +
                           "\" stroke-width=\"" + (ofCounts ? "2" : "1.5") + "\" points=\"" +
                           points + "\"/>");
            // The figure's name with where it began and where it is now, and its range where
            // that went beyond the two.
            std::string words = f.name + std::string(": ") + number(span.first);
            if (span.low == span.high) {
                words += " throughout";
            } else {
                words += " &#8594; " + number(span.last);
                if (span.low < std::min(span.first, span.last) ||
                    span.high > std::max(span.first, span.last))
                    words += " (" + number(span.low) + " to " + number(span.high) + ")";
            }
            legend.emplace_back(f.colour, std::move(words));
            ++drawn;
        }
        y = bottom;
    };
    if (figures) plot(false, FIGURES_HEIGHT);
    if (figures && counts) y += LINE + 8; // room for both scales' marks
    if (counts) plot(true, COUNTS_HEIGHT);

    std::string heading = title.size() > LONGEST_TITLE ? title.substr(0, LONGEST_TITLE) : title;
    // Not cut inside a character.
    while (heading.size() < title.size() && !heading.empty() &&
           (static_cast<unsigned char>(title[heading.size()]) & 0xC0) == 0x80)
        heading.pop_back();
    if (heading.size() < title.size()) heading += "...";

    std::vector<std::string> out;
    const double dates = y + LINE + 2;
    const double height = dates + 6 + LINE * static_cast<double>(legend.size()) + 4;
    const std::string w = std::to_string(WIDTH), h = number(height);
    out.push_back("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                  "\" viewBox=\"0 0 " + w + " " + h +
                  "\" font-family=\"sans-serif\" font-size=\"11\">");
    out.push_back("<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h +
                  "\" fill=\"white\"/>");
    if (!heading.empty())
        out.push_back("<text x=\"8\" y=\"16\" font-size=\"12\" font-weight=\"bold\">" +
                      xmlText(heading) + "</text>");
    for (std::string& line : body)
        out.push_back(std::move(line));
    out.push_back(text(LEFT, dates, "", "", date(first)));
    out.push_back(text(RIGHT, dates, "end", "", date(last)));
    double at = dates + 6;
    for (const auto& [colour, entry] : legend) {
        at += LINE;
        out.push_back("<line x1=\"" + number(LEFT) + "\" y1=\"" + number(at - 4) + "\" x2=\"" +
                      number(LEFT + 16) + "\" y2=\"" + number(at - 4) + "\" stroke=\"" +
                      std::string(colour) + "\" stroke-width=\"2\"/>");
        out.push_back(text(LEFT + 22, at, "", "", entry));
    }
    out.emplace_back("</svg>");
    return out;
}

} // namespace kyr
