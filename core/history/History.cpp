#include "history/History.h"
#include "history/Changes.h"
#include "history/HistoryCsv.h"
#include "run/JsonMembers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kyr {

namespace {

constexpr UnixTime DAY = 86400;

thread_local DiskHistory* current = nullptr;

// The chart's title: the disk as the Disks list names it, and the verdict of the newest sample
// the chart draws.
std::string chartTitle(const Json& disk, const DiskSample& newest) {
    // Linux names a disk by its device ("sda"), Windows by its number.
    std::string title = text(disk, members::name);
    if (const auto index = disk.find(members::index);
        title.empty() && index != disk.end() && index->is_number_integer())
        title = std::to_string(index->get<long long>());
    if (!title.empty()) title += " ";
    title += text(disk, members::model);
    if (!newest.verdict.empty()) title += (title.empty() ? "" : ": ") + newest.verdict;
    return title;
}

// The report: its table of the days before the newest sample's, and that sample (this run's
// where it is kept). Where the store kept the table, the run adds the day that closed, if one
// did; else, or where the newest sample brings a figure the table does not show, it is drawn
// from the days (`drawn`).
struct Report {
    DailyTable table;
    std::optional<DiskSample> newest;
    bool drawn = false;
};

Report reportOf(DiskHistory& history, const DiskIdentity& identity, std::optional<DiskPast>& past,
                const DiskSample& sample, bool taken, UnixTime now) {
    Report r;
    if (past && past->table && past->newest) {
        r.table = std::move(*past->table);
        r.newest = std::move(past->newest);
        if (taken && now / DAY > r.newest->time / DAY) {
            if (!addRow(r.table, *r.newest))
                r.table = dailyTable(history.days(identity, now / DAY * DAY), &sample);
            dropRowsBefore(r.table, now - HISTORY_DAYS_KEPT * DAY);
            r.drawn = true;
        }
        if (taken) r.newest = sample;
        if (!fitsTable(r.table, *r.newest)) {
            r.table = dailyTable(history.days(identity, r.newest->time / DAY * DAY), &*r.newest);
            r.drawn = true;
        }
        return r;
    }
    std::vector<DiskSample> days = past ? std::move(past->days) : std::vector<DiskSample>();
    if (taken) {
        if (!days.empty() && days.back().time / DAY == now / DAY) days.pop_back();
        days.push_back(sample);
    }
    // Two years at most, as the store keeps.
    const auto young = std::find_if(days.begin(), days.end(), [now](const DiskSample& d) {
        return d.time >= now - HISTORY_DAYS_KEPT * DAY;
    });
    days.erase(days.begin(), young);
    if (!days.empty()) {
        r.newest = std::move(days.back());
        days.pop_back();
        r.table = dailyTable(days, &*r.newest);
        r.drawn = true;
    }
    return r;
}

// What the store keeps of the disk's past for the next runs, this run's sample added where it
// is taken.
DiskPast summaryAfter(const std::optional<DiskPast>& past, const DiskSample& sample, bool taken,
                      UnixTime now) {
    DiskPast next;
    if (past) {
        next.samples = past->samples;
        next.first = past->first;
        next.monthStart = past->monthStart;
        next.temperatureMax = past->temperatureMax;
        next.monthTemperatureMax = past->monthTemperatureMax;
        next.monthTemperatureMaxTime = past->monthTemperatureMaxTime;
        next.last = past->last;
    }
    if (!taken) return next;
    if (next.samples == 0) next.first = sample;
    if (!next.monthStart) next.monthStart = sample;
    ++next.samples;
    next.last = now;
    if (const auto t = sample.temperature) {
        next.temperatureMax = std::max(next.temperatureMax.value_or(*t), *t);
        // The later of two alike, which stays in the 30 days the longer.
        if (!next.monthTemperatureMax || *t >= *next.monthTemperatureMax) {
            next.monthTemperatureMax = *t;
            next.monthTemperatureMaxTime = now;
        }
    }
    return next;
}

// The disk's power-on hours: the NVMe log's, or ATA attribute 9's raw value (its low 32 bits,
// which every maker counts hours in).
std::optional<double> powerOnHours(const DiskSample& s) {
    if (s.powerOnHours) return s.powerOnHours;
    for (const AtaFigure& a : s.ata)
        if (a.id == 9 && a.raw) return static_cast<double>(*a.raw & 0xFFFFFFFFu);
    return std::nullopt;
}

} // namespace

UnixTime historyNow() {
    if (const char* set = std::getenv("TALVIX_NOW"); set && *set) {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(set, &end, 10);
        if (errno == 0 && *end == '\0' && value >= 0) return value;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string isoTime(UnixTime time) {
    // Days to a civil date (the proleptic Gregorian calendar), free of the C library's time zone.
    // Rounded down, with no step past the bottom of 64 bits.
    const long long days = time / 86400 - (time % 86400 < 0 ? 1 : 0);
    const long long seconds = time % 86400 + (time % 86400 < 0 ? 86400 : 0);
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char out[80];
    std::snprintf(out, sizeof out, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", year, month, day,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
    return out;
}

std::optional<DiskIdentity> diskIdentity(const Json& disk) {
    DiskIdentity id{"", text(disk, members::model), text(disk, members::serial)};
    if (const std::string wwn = text(disk, members::wwn); !wwn.empty()) {
        id.key = "wwn:" + wwn;
        return id;
    }
    if (id.serial.empty()) return std::nullopt;
    id.key = id.model + "\n" + id.serial;
    return id;
}

DiskSample diskSample(UnixTime now, const Json& disk, const DiskFacts& facts) {
    DiskSample s;
    s.time = now;
    s.verdict = text(disk, members::verdict);
    if (!facts.temperatures.empty()) s.temperature = facts.temperatures.front().celsius;
    for (const AtaAttributeFacts& a : facts.ata)
        if (a.id > 0 && a.id < 256) s.ata.push_back({a.id, a.current, a.raw});
    if (const auto log = disk.find(members::nvme); log != disk.end() && log->is_object()) {
        s.percentageUsed = number(*log, members::percentageUsed);
        s.dataUnitsWritten = number(*log, members::dataUnitsWritten);
        s.dataUnitsRead = number(*log, members::dataUnitsRead);
        s.mediaErrors = number(*log, members::mediaErrors);
        s.unsafeShutdowns = number(*log, members::unsafeShutdowns);
        s.powerOnHours = number(*log, members::powerOnHours);
    } else if (facts.nvme) {
        if (facts.nvme->percentageUsed) s.percentageUsed = *facts.nvme->percentageUsed;
        if (facts.nvme->mediaErrors) s.mediaErrors = static_cast<double>(*facts.nvme->mediaErrors);
    }
    return s;
}

namespace {

// Why a disk shows no history: after its name, and as its own "history".
struct Gap {
    const char* afterName;
    const char* own;
};
constexpr Gap IN_STANDBY = {"is in standby",
                            "not read: the disk is in standby, and is not woken for it"};
constexpr Gap NO_SERIAL = {"has no serial number",
                           "none: the disk has no serial number to know it by"};
constexpr Gap FIRST_SAMPLE = {"has its first sample from this run",
                              "begins with this run's sample: what changed shows from the next "
                              "hour's run on"};

const Gap* gapOf(const Json& disk) {
    if (disk.contains(members::changes)) return nullptr;
    if (const auto asleep = disk.find(members::asleep); asleep != disk.end() && *asleep == true)
        return &IN_STANDBY;
    return diskIdentity(disk) ? &FIRST_SAMPLE : &NO_SERIAL;
}

std::string samplesSince(long long samples, UnixTime first) {
    return std::to_string(samples) + (samples == 1 ? " sample" : " samples") + " since " +
           readableTime(first);
}

// "; 2 hours skipped in the last 30 days, the disk in standby (the last 2 Nov 2026, 13:00 UTC)"
std::string skippedWords(const SkippedHours& skipped) {
    if (skipped.hours <= 0) return "";
    return "; " + std::to_string(skipped.hours) + (skipped.hours == 1 ? " hour" : " hours") +
           " skipped in the last 30 days, the disk in standby (the last " +
           readableTime(skipped.last) + ")";
}

} // namespace

std::string historyGap(const Json& disk) {
    const Gap* gap = gapOf(disk);
    return gap != nullptr ? gap->afterName : "";
}

void addHistoryGap(Json& disk) {
    if (const Gap* gap = gapOf(disk); gap != nullptr && !disk.contains(members::history))
        disk[members::history] = gap->own;
}

std::string readableTime(UnixTime time) {
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string iso = isoTime(time); // 2026-12-14T09:00:00Z
    const int month = std::atoi(iso.substr(5, 2).c_str());
    const int day = std::atoi(iso.substr(8, 2).c_str());
    return std::to_string(day) + " " + MONTHS[(month + 11) % 12] + " " + iso.substr(0, 4) + ", " +
           iso.substr(11, 5) + " UTC";
}

HistoryScope::HistoryScope(DiskHistory* history) : previous_(current) {
    current = history;
}

HistoryScope::~HistoryScope() {
    current = previous_;
}

void judgeAndRecord(Json& disk, DiskFacts facts) {
    DiskHistory* history = current;
    // Not woken for a sample: the history notes the hour it has none of.
    if (history && facts.asleep)
        if (const auto asleep = diskIdentity(disk)) history->skip(*asleep, history->now());
    const auto identity = history && !facts.asleep ? diskIdentity(disk) : std::nullopt;
    if (!identity) {
        addVerdict(disk, facts);
        return;
    }
    const UnixTime now = history->now();
    DiskSample sample = diskSample(now, disk, facts);
    auto past = history->past(*identity, now);
    if (past) {
        const DiskSample* newest = past->newest          ? &*past->newest
                                   : !past->days.empty() ? &past->days.back()
                                                         : nullptr;
        // Far back, not a counter's glitch: another disk of the same name. (NaN for none, so
        // that no comparison holds; an optional here makes -Os warn of a use uninitialised.)
        const double before = newest ? powerOnHours(*newest).value_or(NAN) : NAN;
        const double hours = powerOnHours(sample).value_or(NAN);
        if (hours + 48 <= before && hours * 2 < before) {
            history->newLife(*identity, before, hours);
            past.reset();
        }
    }
    if (past && past->samples > 0) facts.growth = sectorGrowth(*past, sample, facts);
    facts.accepted = history->accepted(*identity);
    addVerdict(disk, facts);
    history->judged(*identity, facts);
    sample.verdict = text(disk, members::verdict);
    // One sample an hour, and none from a clock set back behind the newest.
    const bool taken = !past || (past->last / 3600 < now / 3600);
    if (taken) history->add(*identity, sample);

    Report report = reportOf(*history, *identity, past, sample, taken, now);
    HistoryLines lines;
    if (report.newest)
        lines = historyLines(report.table, *report.newest, facts, chartTitle(disk, *report.newest));
    if (report.newest && (taken || (report.drawn && past && past->whole && now >= past->last))) {
        DiskPast next = summaryAfter(past, sample, taken, now);
        if (report.drawn) next.table = std::move(report.table);
        history->keep(*identity, next);
    }

    if (!past || past->samples == 0) return;
    const long long samples = past->samples + (taken ? 1 : 0);
    disk[members::history] =
        samplesSince(samples, past->first.time) + skippedWords(history->skipped(*identity, now));
    Json changes = diskChanges(*past, sample, facts, samples);
    // The lines moved, not copied: a year's table is hundreds of them.
    const auto array = [](std::vector<std::string>& lines) {
        Json out = Json::array();
        for (std::string& line : lines)
            out.push_back(std::move(line));
        return out;
    };
    changes.get_ref<Json::object_t&>().reserve(changes.size() + 2);
    changes[members::csv] = array(lines.csv);
    if (!lines.svg.empty()) changes[members::svg] = array(lines.svg);
    disk[members::changes] = std::move(changes);
}

} // namespace kyr
