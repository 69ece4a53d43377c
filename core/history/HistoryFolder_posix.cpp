// Where the Linux core keeps the disk history: $XDG_STATE_HOME/talvix, or ~/.local/state/talvix.
#include "history/HistoryStore.h"

#include "support/SystemError.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kyr {

namespace {

// Empty stands for unset, empty and relative alike, so callers need only one test before they go
// on to the next variable.
std::string absolute(const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string errorText(int error) {
    std::string text = talvix::support::systemErrorWords(error);
    // The words stand inside a sentence, often in parentheses: "Permission denied" becomes
    // "permission denied". Only an ASCII capital is changed.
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
    // An empty path is the sign of failure, and the second member then says why.
    return {"", "neither XDG_STATE_HOME nor HOME is set"};
}

std::string makeHistoryFolder(const std::string& folder) {
    // Each missing folder on the way, the user's own only (0700), as XDG asks of its folders.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // The search starts at 1 to pass the root's own slash: /home/u/x gives /home, /home/u and
        // then /home/u/x. At npos substr takes the whole path, so the last folder is made before
        // the loop ends.
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errorText(errno);
        if (slash == std::string::npos) break;
    }
    // The folder may have existed already with other rights. Write and search are both needed, as
    // SQLite makes its journal files beside the database.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return errorText(errno);
    // It holds the disks' serials: a folder of wider rights, made by hand or by another
    // program, is narrowed to the user's own.
    struct stat st = {};
    if (stat(folder.c_str(), &st) == 0 && (st.st_mode & 077) &&
        chmod(folder.c_str(), st.st_mode & 0700) != 0)
        return "its permissions cannot be narrowed to the user's (" + errorText(errno) + ")";
    return {};
}

std::string historyFile(const std::string& folder) {
    return folder + "/history.sqlite";
}

bool historyFileExists(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0;
}

// An existing file at `to` is replaced, as POSIX rename does.
bool renameHistoryFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool removeHistoryFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

std::string systemErrorText(int error) {
    return errorText(error);
}

// Any failure to open gives an empty text, the same as an empty file does.
std::string readHistoryFile(const std::string& path, std::size_t most) {
    std::string out;
    // O_NOFOLLOW refuses a link in the file's place, and O_NONBLOCK keeps the open from waiting
    // for a writer where the path is a FIFO. The type is then checked on the open descriptor, so
    // what is checked is what is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return out;
    struct stat st = {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The size is fixed here: bytes added to the file later are not read, and if it shrinks
        // the text is cut to what was got.
        out.resize(std::min<std::size_t>(most, static_cast<std::size_t>(st.st_size)));
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = read(fd, out.data() + got, out.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        out.resize(got);
    }
    close(fd);
    return out;
}

unsigned long long historyFileSize(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_size) : 0;
}

std::vector<std::string> historyFilesBeside(const std::string& path, const std::string& suffix) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name. For /a/history.sqlite
    // and the suffix ".x", names beginning with "history.sqlite.x" match, whatever follows.
    const std::string start = path.substr(slash + 1) + suffix;
    std::vector<std::string> out;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strncmp(entry->d_name, start.c_str(), start.size()) == 0)
                out.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    return out;
}

// Returns nothing where the store may be opened, else the end of a sentence about the file.
// SQLite's side files are checked too, as they hold the same data.
std::string prepareHistoryFile(const std::string& path, bool create) {
    for (const char* beside : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = path + beside;
        struct stat st = {};
        // lstat looks at a link itself; stat would follow it, and the link test below could never
        // be true.
        if (lstat(file.c_str(), &st) != 0) {
            if (errno != ENOENT) return "cannot be read (" + errorText(errno) + ")";
            // `*beside` is zero only for the database itself, so a missing side file is left for
            // SQLite to make.
            if (*beside || !create) continue;
            // Made here rather than by SQLite, which would make it as the umask leaves it.
            const int fd =
                open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            // EEXIST means that another process made the file after the lstat above, which is no
            // failure to make it.
            if (fd < 0 && errno != EEXIST) return "cannot be made (" + errorText(errno) + ")";
            if (fd >= 0) close(fd);
            continue;
        }
        if (S_ISLNK(st.st_mode))
            return "is a symbolic link, which the store is never opened through";
        // The owner's bits stay and the others go: 0644 becomes 0600.
        if (S_ISREG(st.st_mode) && (st.st_mode & 077) && chmod(file.c_str(), st.st_mode & 0700))
            return "is open to other users and cannot be narrowed (" + errorText(errno) + ")";
    }
    return {};
}

} // namespace kyr
