#include "history/Changes.h"

#include "run/SpanWords.h"

#include "support/CheckedNumber.h"
#include "support/FigureText.h"
#include "verdict/Attributes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kyr {

namespace {

constexpr double DAY = 86400;
constexpr int SECTOR_IDS[] = {0x05, 0xC5, 0xC6};
constexpr int TOTAL_LBAS_WRITTEN = 0xF1;
constexpr double LONGEST_ESTIMATE_YEARS = 50;
// The greatest count told: beyond it a double no longer holds each whole count, and the words
// say "?".
constexpr double MOST_TOLD = 1e15;

// Days between two times, in floating point: their difference may not fit 64 bits.
double daysBetween(UnixTime from, UnixTime to) {
    return std::max(0.0, (static_cast<double>(to) - static_cast<double>(from)) / DAY);
}

using talvix::support::roundedFigure;

const AtaAttributeFacts* attribute(const DiskFacts& facts, int id) {
    const auto a = std::find_if(facts.ata.begin(), facts.ata.end(),
                                [id](const AtaAttributeFacts& x) { return x.id == id; });
    return a == facts.ata.end() ? nullptr : &*a;
}

std::optional<std::uint64_t> raw(const DiskSample& sample, int id) {
    for (const AtaFigure& f : sample.ata)
        if (f.id == id) return f.raw;
    return std::nullopt;
}

// The sample's count of sectors as the verdict reads the attribute that the disk reports now.
std::optional<std::uint64_t> sectors(const DiskSample& sample, const DiskFacts& facts, int id) {
    const auto value = raw(sample, id);
    return value ? sectorsOf(facts, id, *value) : std::nullopt;
}

// A counter's growth between two samples: never below 0, as a counter that went down (a reset)
// has not grown; none where either count is past what can be told.
std::optional<double> growth(const std::optional<double>& from, const std::optional<double>& to) {
    const auto told = [](double x) { return std::fabs(x) <= MOST_TOLD; }; // NaN is not
    if (!from || !to || !told(*from) || !told(*to)) return std::nullopt;
    return std::max(0.0, *to - *from);
}

struct Span {
    double days = 0;
    std::optional<std::uint64_t> sectorGrowth[std::size(SECTOR_IDS)];
    std::optional<double> mediaErrors, unsafeShutdowns, percentageUsed, writtenPerDay,
        temperatureMax;
};

Span span(const DiskSample& from, const DiskSample& now, const DiskFacts& facts,
          const std::optional<double>& pastTemperatureMax) {
    Span s;
    s.days = daysBetween(from.time, now.time);
    for (size_t i = 0; i < std::size(SECTOR_IDS); ++i) {
        const auto a = sectors(from, facts, SECTOR_IDS[i]), b = sectors(now, facts, SECTOR_IDS[i]);
        if (a && b) s.sectorGrowth[i] = *b > *a ? *b - *a : 0;
    }
    s.mediaErrors = growth(from.mediaErrors, now.mediaErrors);
    s.unsafeShutdowns = growth(from.unsafeShutdowns, now.unsafeShutdowns);
    s.percentageUsed = growth(from.percentageUsed, now.percentageUsed);
    // A rate wants a day at least: over minutes, any write is an absurd daily figure.
    if (s.days >= 1) {
        if (const auto units = growth(from.dataUnitsWritten, now.dataUnitsWritten)) {
            s.writtenPerDay = *units * NVME_DATA_UNIT_BYTES / s.days;
        } else if (const AtaAttributeFacts* a = attribute(facts, TOTAL_LBAS_WRITTEN);
                   a && a->name == "Total LBAs Written") {
            const auto a0 = raw(from, TOTAL_LBAS_WRITTEN), a1 = raw(now, TOTAL_LBAS_WRITTEN);
            if (a0 && a1 && *a1 >= *a0)
                s.writtenPerDay = static_cast<double>(*a1 - *a0) * 512 / s.days;
        }
    }
    s.temperatureMax = pastTemperatureMax;
    if (now.temperature)
        s.temperatureMax = std::max(s.temperatureMax.value_or(*now.temperature), *now.temperature);
    return s;
}

// The figure to the nearest whole; none (null, left out) where no 64-bit integer holds it.
Json whole(double value) {
    if (const auto n = talvix::support::checkedInteger<long long>(std::round(value))) return *n;
    return nullptr;
}

void putWhole(Json& j, const char* key, const std::optional<double>& value) {
    if (!value) return;
    if (Json n = whole(*value); !n.is_null()) j[key] = std::move(n);
}

Json spanJson(const Span& s) {
    Json j = Json::object();
    j[members::days] = std::round(s.days * 10) / 10;
    constexpr const char* KEYS[] = {members::reallocatedSectors, members::pendingSectors,
                                    members::uncorrectableSectors};
    for (size_t i = 0; i < std::size(SECTOR_IDS); ++i)
        if (s.sectorGrowth[i]) j[KEYS[i]] = *s.sectorGrowth[i];
    putWhole(j, members::mediaErrors, s.mediaErrors);
    putWhole(j, members::unsafeShutdowns, s.unsafeShutdowns);
    putWhole(j, members::percentageUsed, s.percentageUsed);
    putWhole(j, members::writtenPerDay, s.writtenPerDay);
    if (s.temperatureMax && std::isfinite(*s.temperatureMax)) {
        const double t = *s.temperatureMax;
        if (t != std::floor(t))
            j[members::temperatureMax] = t;
        else
            putWhole(j, members::temperatureMax, t);
    }
    return j;
}

// "14 GiB", "512 MiB", "1.5 TiB"
std::string bytesWords(double bytes) {
    constexpr const char* UNITS[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB"};
    size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < std::size(UNITS)) {
        bytes /= 1024;
        ++unit;
    }
    return roundedFigure(bytes, bytes < 10 && unit > 0 ? 1 : 0) + " " + UNITS[unit];
}

std::string counted(double n, const char* one, const char* many) {
    return "+" + roundedFigure(n, 0) + " " + (std::round(n) == 1 ? one : many);
}

} // namespace

std::optional<std::uint64_t> sectorsOf(const DiskFacts& facts, int id, std::uint64_t raw) {
    const AtaAttributeFacts* now = attribute(facts, id);
    if (!now) return std::nullopt;
    AtaAttributeFacts then = *now;
    then.raw = raw;
    return sectorCount(facts, then);
}

std::vector<CounterGrowth> sectorGrowth(const DiskPast& past, const DiskSample& now,
                                        const DiskFacts& facts) {
    std::vector<CounterGrowth> grown;
    if (!past.monthStart) return grown;
    const DiskSample& from = *past.monthStart;
    const double days = daysBetween(from.time, now.time);
    for (const int id : SECTOR_IDS) {
        const auto a = sectors(from, facts, id), b = sectors(now, facts, id);
        if (a && b && *b != *a) grown.push_back({id, *a, *b, days});
    }
    return grown;
}

Json diskChanges(const DiskPast& past, const DiskSample& now, const DiskFacts& facts,
                 long long samples) {
    Json j = Json::object();
    j[members::first] = isoTime(past.first.time);
    j[members::samples] = samples;
    j[members::days] = std::round(daysBetween(past.first.time, now.time) * 10) / 10;
    const Span all = span(past.first, now, facts, past.temperatureMax);
    std::optional<Span> month;
    if (past.monthStart) month = span(*past.monthStart, now, facts, past.monthTemperatureMax);

    // The rate of wear over the whole history, the longest span there is; only where it is long
    // enough and percentage used grew by a point at least (it counts whole points).
    std::optional<double> lifeDays;
    if (all.days >= LIFE_ESTIMATE_DAYS && all.percentageUsed && *all.percentageUsed >= 1 &&
        now.percentageUsed && *now.percentageUsed < 100)
        lifeDays = (100 - *now.percentageUsed) * all.days / *all.percentageUsed;

    // In words, over the last 30 days where the history has samples in them.
    const Span& told = month ? *month : all;
    const std::string in = " in " + spanWords(told.days);
    std::vector<std::string> texts;
    std::optional<std::string> summary;
    const auto say = [&](std::string text, bool matters) {
        if (matters && !summary) summary = text;
        texts.push_back(std::move(text));
    };
    for (size_t i = 0; i < std::size(SECTOR_IDS); ++i)
        if (told.sectorGrowth[i].value_or(0) > 0)
            say("+" + std::to_string(*told.sectorGrowth[i]) + " " +
                    sectorWords(SECTOR_IDS[i], *told.sectorGrowth[i]) + in,
                true);
    if (told.mediaErrors.value_or(0) > 0)
        say(counted(*told.mediaErrors, "media error", "media errors") + in, true);
    std::string wear;
    if (told.writtenPerDay) wear = bytesWords(*told.writtenPerDay) + " written a day";
    if (lifeDays)
        wear += (wear.empty() ? "life " : "; life ") + lifeWords(*lifeDays, LONGEST_ESTIMATE_YEARS);
    if (!wear.empty()) say(wear, lifeDays.has_value());
    if (told.unsafeShutdowns.value_or(0) > 0)
        say(counted(*told.unsafeShutdowns, "unsafe shutdown", "unsafe shutdowns") + in, false);
    if (told.temperatureMax)
        say("warmest " + roundedFigure(*told.temperatureMax) + " °C" + in, false);

    if (summary) j[members::summary] = *summary;
    j[members::texts] = texts;
    if (month) j[members::last30Days] = spanJson(*month);
    j[members::sinceFirst] = spanJson(all);
    if (lifeDays) {
        j[members::lifeLeft] = lifeWords(*lifeDays, LONGEST_ESTIMATE_YEARS);
        putWhole(j, members::lifeLeftDays, lifeDays);
    }
    return j;
}

} // namespace kyr
