/*
 * Gathers the computer's names into one JSON object. systemName asks the running kernel, while
 * computerInfo reads os-release below root and merges it with the SystemName its caller passes in.
 * Both treat empty text as "not known", and putText turns that into an absent member.
 */
#include "linux/Readers.h"
#include "linux/SysFile.h"

#include <map>
#include <sstream>
#include <sys/utsname.h>

namespace kyr {

namespace {

// One value of os-release: shell-like, optionally in single or double quotes, with backslash
// escapes inside double quotes.
std::string unquoted(const std::string& raw) {
    if (raw.size() < 2 || (raw.front() != '"' && raw.front() != '\'') || raw.back() != raw.front())
        return raw;
    const char quote = raw.front();
    std::string value;
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
        // A backslash just before the closing quote stays as it is: "a\" has 4 characters, so at i
        // = 2 the test 4 < 4 fails. Elsewhere the backslash goes and the next character is kept,
        // so "a\"b" gives a"b.
        if (quote == '"' && raw[i] == '\\' && i + 2 < raw.size()) ++i;
        value += raw[i];
    }
    return value;
}

std::map<std::string, std::string> osRelease(const std::string& root) {
    auto text = readSmallFile(root + "/etc/os-release");
    if (!text) text = readSmallFile(root + "/usr/lib/os-release");
    std::map<std::string, std::string> fields;
    if (!text) return fields;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
        const std::string value = unquoted(line.substr(eq + 1));
        // An empty value gets no entry, so an empty NAME and a missing one look the same to
        // computerInfo.
        if (!value.empty()) fields.emplace(line.substr(0, eq), value);
    }
    return fields;
}

void putText(Json& j, const char* key, const std::string& value) {
    if (!value.empty()) j[key] = value;
}

} // namespace

SystemName systemName() {
    utsname u = {};
    if (uname(&u) != 0) return {};
    return {u.nodename, u.release, u.machine};
}

Json computerInfo(const std::string& root, const SystemName& system) {
    Json j = Json::object();
    putText(j, members::name, system.hostName);
    const auto os = osRelease(root);
    const auto field = [&](const char* key) {
        const auto it = os.find(key);
        return it == os.end() ? std::string() : it->second;
    };
    // Without PRETTY_NAME, NAME=A and VERSION=12 give "A 12"; without NAME as well, the member is
    // left out.
    std::string pretty = field("PRETTY_NAME");
    if (pretty.empty() && !field("NAME").empty())
        pretty = field("VERSION").empty() ? field("NAME") : field("NAME") + " " + field("VERSION");
    putText(j, members::os, pretty);
    putText(j, members::osName, field("NAME"));
    putText(j, members::osVersion, field("VERSION_ID"));
    putText(j, members::kernel, system.kernel);
    putText(j, members::architecture, system.machine);
    return j;
}

} // namespace kyr
