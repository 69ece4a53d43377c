// kyr, the core program: reports the computer's drives as one JSON document.
//   kyr PIPE kyr_XXXX   writes the document into the plugin's channel of that name and ends
//   kyr --print         writes it, indented, to standard output
//   kyr --version
#include "Channel.h"
#include "Core.h"
#include "Report.h"

#include "Version.h"

#include <cstdio>
#include <string>

namespace kyr {

namespace {

constexpr auto RUN_BUDGET = std::chrono::milliseconds(1700); // the whole run stays within 2 s

Json collect() {
    const auto deadline = std::chrono::steady_clock::now() + RUN_BUDGET;
    ReportQueries queries = reportQueries();
    const size_t volumeCount = queries.volumes.size();
    std::vector<std::function<Json()>> tasks = std::move(queries.volumes);
    for (auto& disk : queries.disks)
        tasks.push_back(std::move(disk));
    tasks.push_back(std::move(queries.computer));
    const auto results = runWithDeadline(std::move(tasks), deadline);

    Json doc = Json::object();
    doc["program"] = "kyr";
    doc["version"] = TALVIX_VERSION_TEXT;
    doc["computer"] = results.back().value_or(Json::object());
    Json volumes = Json::array(), disks = Json::array(), health = Json::array();
    for (size_t i = 0; i < volumeCount; ++i)
        if (results[i] && !results[i]->is_null()) volumes.push_back(*results[i]);
    for (size_t i = volumeCount; i + 1 < results.size(); ++i) {
        if (!results[i] || results[i]->is_null()) continue;
        Json disk = *results[i];
        if (disk.contains("health")) {
            for (auto& a : disk["health"])
                health.push_back(a);
            disk.erase("health");
        }
        disks.push_back(std::move(disk));
    }
    doc["volumes"] = std::move(volumes);
    doc["disks"] = std::move(disks);
    doc["health"] = std::move(health);
    return doc;
}

bool isUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "kyr_" and one to eight upper-case hex digits: a process id, nothing that names a path.
bool validChannelName(const std::string& name) {
    if (name.size() < 5 || name.size() > 12 || name.compare(0, 4, "kyr_") != 0) return false;
    for (size_t i = 4; i < name.size(); ++i)
        if (!isUpperHexDigit(name[i])) return false;
    return true;
}

int fail(const char* message, int code) {
    std::fprintf(stderr, "kyr: %s\n", message);
    return code;
}

} // namespace

std::string documentText(const Json& document) {
    // System texts (mount points, device names) are bytes, not always UTF-8.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int run(const std::vector<std::string>& args) {
    const std::string first = args.empty() ? "" : args[0];
    if (args.size() == 1 && first == "--version") {
        std::printf("kyr %s\n", TALVIX_VERSION_TEXT);
        return 0;
    }
    if (args.size() == 1 && first == "--print") {
        const std::string text =
            collect().dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (args.size() == 2 && first == "PIPE") {
        if (!validChannelName(args[1])) return fail("not a channel name of ours", 2);
        switch (deliver(args[1], [] { return documentText(collect()); })) {
        case Delivery::Written:
            return 0;
        case Delivery::CannotOpen:
            return fail("cannot open the channel", 3);
        case Delivery::CannotWrite:
            return fail("cannot write to the channel", 4);
        }
    }
    return fail("usage: kyr PIPE kyr_XXXX | --print | --version", 2);
}

} // namespace kyr
