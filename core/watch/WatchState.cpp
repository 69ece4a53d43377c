/*
 * Turns the watch's state into JSON text and back. Reading returns an empty state when the file
 * cannot be read or parsed; writing fills a neighbouring file first and then moves it over the old
 * one. diskJson and diskOf must use the same member names, or a value written by one is lost on
 * the next read.
 */
#include "watch/WatchState.h"
#include "run/JsonMembers.h"
#include "watch/WatchFile.h"

#include "support/FileCreate.h"
#include "support/FileRead.h"

namespace kyr {

namespace {

constexpr const char* STORE_NAME = "history.sqlite";

Json diskJson(const WatchDisk& d) {
    Json j = Json::object();
    j["name"] = d.name;
    j["verdict"] = d.verdict;
    j["counts"] = d.counts;
    j["lifeShort"] = d.lifeShort;
    j["noticed"] = d.noticed;
    if (d.last)
        j["last"] = {{"time", d.last->time},
                     {"title", d.last->title},
                     {"body", d.last->body},
                     {"shown", d.last->shown}};
    // The time goes with the counts: with none accepted it is not written, and diskOf falls back
    // to 0.
    if (!d.accepted.empty()) {
        j["accepted"] = d.accepted;
        j["acceptedTime"] = d.acceptedTime;
    }
    return j;
}

WatchDisk diskOf(const Json& j) {
    WatchDisk d;
    d.name = memberOr<std::string>(j, "name", "");
    d.verdict = memberOr<std::string>(j, "verdict", "");
    d.counts = memberOr<std::map<std::string, std::uint64_t>>(j, "counts", {});
    d.lifeShort = memberOr<bool>(j, "lifeShort", false);
    d.noticed = memberOr<std::map<std::string, UnixTime>>(j, "noticed", {});
    // Anything but an object leaves `last` unset, so "no notice yet" stays distinct from a notice
    // with empty texts.
    if (const auto last = j.find("last"); last != j.end() && last->is_object())
        d.last = WatchNotice{
            memberOr<UnixTime>(*last, "time", 0), memberOr<std::string>(*last, "title", ""),
            memberOr<std::string>(*last, "body", ""), memberOr<bool>(*last, "shown", false)};
    d.accepted = memberOr<std::map<std::string, std::uint64_t>>(j, "accepted", {});
    d.acceptedTime = memberOr<UnixTime>(j, "acceptedTime", 0);
    return d;
}

} // namespace

std::string watchStateFile(const std::string& historyFile) {
    // Only a path that ends in the store's name counts: "C:\data\history.sqlite" matches at 8, and
    // 8 + 14 is its length of 22, so the result is "C:\data\watch.json"; "history.sqlite.bak"
    // gives an empty string.
    const size_t name = historyFile.rfind(STORE_NAME);
    if (name == std::string::npos ||
        name + std::char_traits<char>::length(STORE_NAME) != historyFile.size())
        return {};
    return historyFile.substr(0, name) + "watch.json";
}

WatchState readWatchState(const std::string& file) {
    WatchState state;
    if (file.empty()) return state;
    const auto bytes = talvix::support::readFileShared(file);
    if (!bytes) return state;
    // With false as the last argument a syntax error gives a discarded value, not an exception; it
    // is no object, so the check below returns the empty state.
    const Json j = Json::parse(*bytes, nullptr, false);
    const auto disks = j.is_object() ? j.find("disks") : j.end();
    if (!j.is_object() || disks == j.end() || !disks->is_object()) return state;
    for (auto it = disks->begin(); it != disks->end(); ++it)
        if (it->is_object()) state.disks[it.key()] = diskOf(*it);
    state.lastRun = memberOr<UnixTime>(j, "lastRun", 0);
    return state;
}

bool writeWatchState(const std::string& file, const WatchState& state) {
    if (file.empty()) return false;
    Json disks = Json::object();
    for (const auto& [key, disk] : state.disks)
        disks[key] = diskJson(disk);
    Json j = Json::object();
    j["disks"] = std::move(disks);
    if (state.lastRun) j["lastRun"] = state.lastRun;
    const std::string next = file + ".new";
    // The order matters: the old file is replaced only once the new one is reported written, so a
    // failed write leaves the old state in place.
    return talvix::support::writeFile(next, j.dump(1) + "\n", true) ==
               talvix::support::FileWrite::written &&
           replaceWatchFile(next, file);
}

std::vector<AcceptedCount> acceptedCounts(const WatchDisk& disk) {
    std::vector<AcceptedCount> out;
    const std::string date = isoTime(disk.acceptedTime).substr(0, 10);
    for (const auto& [key, count] : disk.accepted)
        out.push_back({key, count, date});
    return out;
}

} // namespace kyr
