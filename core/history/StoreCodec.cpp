// The bytes of what the store keeps in blobs: the attributes, and the report's table and chart.
#include "history/HistoryCsv.h"
#include "history/StoreParts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace kyr::store {

namespace {

// A number in 7-bit groups, lowest first, each but the last with its top bit set.
void putNumber(std::string& out, std::uint64_t n) {
    do {
        out += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
        n >>= 7;
    } while (n != 0);
}

// Reads a number putNumber wrote at `at`, moving past it.
bool getNumber(std::string_view bytes, size_t& at, std::uint64_t& n) {
    n = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size()) return false;
        const auto b = static_cast<unsigned char>(bytes[at++]);
        n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

} // namespace

// The attributes in a few bytes each: the id, a byte that says which values follow (1: the
// normalised value, 2: the raw value), the normalised value as a byte, the raw value as
// putNumber writes it.
std::string ataBytes(const std::vector<AtaFigure>& ata) {
    std::string out;
    for (const AtaFigure& a : ata) {
        const bool value = a.value && *a.value >= 0 && *a.value <= 255;
        out += static_cast<char>(a.id & 0xFF);
        out += static_cast<char>((value ? 1 : 0) | (a.raw ? 2 : 0));
        if (value) out += static_cast<char>(*a.value);
        if (a.raw) putNumber(out, *a.raw);
    }
    return out;
}

// Reads what ataBytes wrote; stops at the first attribute that does not fit what is left.
std::vector<AtaFigure> ataFigures(std::string_view bytes) {
    std::vector<AtaFigure> ata;
    size_t i = 0;
    const auto byte = [&](unsigned& b) {
        if (i >= bytes.size()) return false;
        b = static_cast<unsigned char>(bytes[i++]);
        return true;
    };
    unsigned id = 0, which = 0, b = 0;
    while (byte(id) && byte(which)) {
        AtaFigure a;
        a.id = static_cast<int>(id);
        if (which & 1) {
            if (!byte(b)) break;
            a.value = static_cast<int>(b);
        }
        if (which & 2) {
            std::uint64_t raw = 0;
            if (!getNumber(bytes, i, raw)) break;
            a.raw = raw;
        }
        ata.push_back(a);
    }
    return ata;
}

// The table's columns: each its key, whether it is shown, and the length and bytes of the value
// every row has.
std::string columnsBytes(const std::vector<DailyTable::Column>& columns) {
    std::string out;
    for (const DailyTable::Column& c : columns) {
        putNumber(out, static_cast<std::uint64_t>(c.key));
        out += static_cast<char>(c.shown ? 1 : 0);
        putNumber(out, c.value.size());
        out += c.value;
    }
    return out;
}

// The chart's figures, each by its bit in a point's byte of which follow.
constexpr std::optional<double> ChartSample::*POINT_FIGURES[] = {
    &ChartSample::temperature, &ChartSample::percentageUsed, &ChartSample::reallocated,
    &ChartSample::pending,     &ChartSample::uncorrectable,  &ChartSample::mediaErrors};

// The chart's points: each its time, which figures follow (bit n: POINT_FIGURES[n]) and each as
// its 8 bytes.
std::string pointsBytes(const std::vector<ChartSample>& points) {
    std::string out;
    for (const ChartSample& p : points) {
        putNumber(out, static_cast<std::uint64_t>(p.time));
        unsigned which = 0;
        for (size_t n = 0; n < std::size(POINT_FIGURES); ++n)
            if (p.*POINT_FIGURES[n]) which |= 1u << n;
        out += static_cast<char>(which);
        for (const auto f : POINT_FIGURES)
            if (const auto& v = p.*f) {
                char bytes[sizeof(double)];
                std::memcpy(bytes, &*v, sizeof bytes);
                out.append(bytes, sizeof bytes);
            }
    }
    return out;
}

// Reads what columnsBytes, pointsBytes and the rows wrote; none where they are not whole, or the
// rows are not one a point.
std::optional<DailyTable> tableFrom(std::string_view columns, std::string rows,
                                    std::string_view points) {
    DailyTable t;
    for (size_t i = 0; i < columns.size();) {
        std::uint64_t key = 0, size = 0;
        if (!getNumber(columns, i, key) || key > 1024 || i >= columns.size()) return std::nullopt;
        DailyTable::Column c;
        c.key = static_cast<int>(key);
        c.shown = columns[i++] != 0;
        if (!getNumber(columns, i, size) || size > columns.size() - i) return std::nullopt;
        c.value = std::string(columns.substr(i, size));
        i += size;
        t.columns.push_back(std::move(c));
    }
    for (size_t i = 0; i < points.size();) {
        ChartSample p;
        std::uint64_t time = 0;
        if (!getNumber(points, i, time) || i >= points.size()) return std::nullopt;
        p.time = static_cast<std::int64_t>(time);
        const auto which = static_cast<unsigned char>(points[i++]);
        for (size_t n = 0; n < std::size(POINT_FIGURES); ++n)
            if (which & (1u << n)) {
                if (points.size() - i < sizeof(double)) return std::nullopt;
                double v = 0;
                std::memcpy(&v, points.data() + i, sizeof v);
                i += sizeof v;
                p.*POINT_FIGURES[n] = v;
            }
        t.points.push_back(p);
    }
    if (static_cast<size_t>(std::count(rows.begin(), rows.end(), '\n')) != t.points.size() ||
        (!rows.empty() && rows.back() != '\n'))
        return std::nullopt;
    t.rows = std::move(rows);
    // Times out of range and rows of another width are made anew from the samples.
    if (!wellFormed(t)) return std::nullopt;
    return t;
}

} // namespace kyr::store
