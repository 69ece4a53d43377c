// Where the Linux core keeps the disk history: $XDG_STATE_HOME/talvix, or ~/.local/state/talvix.
#include "history/HistoryStore.h"

#include "support/SystemError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kyr {

namespace {

std::string absolute(const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string errorText(int error) {
    std::string text = talvix::support::systemErrorWords(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace

HistoryFolder historyFolder() {
    // A relative path in either is to be ignored, by the XDG base directory rules.
    if (const std::string state = absolute("XDG_STATE_HOME"); !state.empty())
        return {state + "/talvix", ""};
    if (const std::string home = absolute("HOME"); !home.empty())
        return {home + "/.local/state/talvix", ""};
    return {"", "neither XDG_STATE_HOME nor HOME is set"};
}

std::string makeHistoryFolder(const std::string& folder) {
    // Each missing folder on the way, the user's own only (0700), as XDG asks of its folders.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errorText(errno);
        if (slash == std::string::npos) break;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) return errorText(errno);
    return {};
}

std::string historyFile(const std::string& folder) {
    return folder + "/history.sqlite";
}

bool historyFileExists(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0;
}

bool renameHistoryFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

} // namespace kyr
