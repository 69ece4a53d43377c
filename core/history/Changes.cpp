#include "history/Changes.h"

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

// "47", "38.5": a dot whatever the locale, in whole tenths at most (in integers: the floating
// formatter with a precision would double the core's size).
std::string decimal(double value, int places = 1) {
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return "?";
    const long long scale = places > 0 ? 10 : 1;
    const long long n = std::llround(value * static_cast<double>(scale));
    const long long whole = n / scale, tenth = std::llabs(n % scale);
    std::string text = (n < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
    if (tenth != 0) text += "." + std::to_string(tenth);
    return text;
}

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
// has not grown.
std::optional<double> growth(const std::optional<double>& from, const std::optional<double>& to) {
    if (!from || !to) return std::nullopt;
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
    s.days = std::max<double>(0, static_cast<double>(now.time - from.time) / DAY);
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

Json whole(double value) {
    return static_cast<long long>(std::llround(value));
}

Json spanJson(const Span& s) {
    Json j = Json::object();
    j["days"] = std::round(s.days * 10) / 10;
    constexpr const char* KEYS[] = {"reallocatedSectors", "pendingSectors", "uncorrectableSectors"};
    for (size_t i = 0; i < std::size(SECTOR_IDS); ++i)
        if (s.sectorGrowth[i]) j[KEYS[i]] = *s.sectorGrowth[i];
    if (s.mediaErrors) j["mediaErrors"] = whole(*s.mediaErrors);
    if (s.unsafeShutdowns) j["unsafeShutdowns"] = whole(*s.unsafeShutdowns);
    if (s.percentageUsed) j["percentageUsed"] = whole(*s.percentageUsed);
    if (s.writtenPerDay) j["writtenPerDay"] = whole(*s.writtenPerDay);
    if (s.temperatureMax) {
        const double t = *s.temperatureMax;
        j["temperatureMax"] = t == std::floor(t) ? whole(t) : Json(t);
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
    return decimal(bytes, bytes < 10 && unit > 0 ? 1 : 0) + " " + UNITS[unit];
}

// "about 6 years at this rate"
std::string lifeWords(double days) {
    std::string about;
    if (days > LONGEST_ESTIMATE_YEARS * 365.25)
        about = "more than " + decimal(LONGEST_ESTIMATE_YEARS, 0) + " years";
    else if (days < 60)
        about = "about " + decimal(days, 0) + " days";
    else if (days < 730)
        about = "about " + decimal(days / 30.44, 0) + " months";
    else
        about = "about " + decimal(days / 365.25, 0) + " years";
    return about + " at this rate";
}

std::string counted(double n, const char* one, const char* many) {
    return "+" + decimal(n, 0) + " " + (std::llround(n) == 1 ? one : many);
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
    const double days = std::max<double>(0, static_cast<double>(now.time - from.time) / DAY);
    for (const int id : SECTOR_IDS) {
        const auto a = sectors(from, facts, id), b = sectors(now, facts, id);
        if (a && b && *b != *a) grown.push_back({id, *a, *b, days});
    }
    return grown;
}

Json diskChanges(const DiskPast& past, const DiskSample& now, const DiskFacts& facts,
                 long long samples) {
    Json j = Json::object();
    j["first"] = isoTime(past.first.time);
    j["samples"] = samples;
    j["days"] =
        std::round(std::max<double>(0, static_cast<double>(now.time - past.first.time) / DAY) *
                   10) /
        10;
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
    if (lifeDays) wear += (wear.empty() ? "life " : "; life ") + lifeWords(*lifeDays);
    if (!wear.empty()) say(wear, lifeDays.has_value());
    if (told.unsafeShutdowns.value_or(0) > 0)
        say(counted(*told.unsafeShutdowns, "unsafe shutdown", "unsafe shutdowns") + in, false);
    if (told.temperatureMax) say("warmest " + decimal(*told.temperatureMax) + " °C" + in, false);

    if (summary) j["summary"] = *summary;
    j["texts"] = texts;
    if (month) j["last30Days"] = spanJson(*month);
    j["sinceFirst"] = spanJson(all);
    if (lifeDays) {
        j["lifeLeft"] = lifeWords(*lifeDays);
        j["lifeLeftDays"] = std::llround(*lifeDays);
    }
    return j;
}

} // namespace kyr
