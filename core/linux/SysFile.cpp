#include "linux/SysFile.h"

#include "support/Trim.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kyr {

namespace {

thread_local RunNotes* currentNotes = nullptr;

// A page: what sysfs gives at most, and more than most of procfs' files hold.
constexpr size_t FIRST_READ = 4096;

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

NotesScope::NotesScope(RunNotes* notes) : previous_(currentNotes) {
    currentNotes = notes;
}

NotesScope::~NotesScope() {
    currentNotes = previous_;
}

void noteRefused(const std::string& path, const std::string& reason) {
    if (currentNotes) currentNotes->add("file", path, reason);
}

std::optional<std::string> readSmallFile(const std::string& path, size_t limit) {
    // Looked at before it is opened: opening a FIFO or a device may block, or do something.
    struct stat before = {};
    if (stat(path.c_str(), &before) != 0) return std::nullopt;
    if (!S_ISREG(before.st_mode)) {
        noteRefused(path, "not a regular file");
        return std::nullopt;
    }
    // Non-blocking and checked again on the descriptor: it may have been replaced meanwhile.
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened = {};
    if (fd.get() < 0 || fstat(fd.get(), &opened) != 0) return std::nullopt;
    if (!S_ISREG(opened.st_mode)) {
        noteRefused(path, "not a regular file");
        return std::nullopt;
    }
    // sysfs and procfs give no true size: read one byte past the limit to see it is passed.
    // The buffer grows with what the file holds, so a large limit costs nothing unless used.
    const size_t most = limit + 1;
    std::string bytes(std::min(most, FIRST_READ), '\0');
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() == most) break;
            bytes.resize(std::min(most, bytes.size() * 2));
        }
        const ssize_t n = read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limit) {
        noteRefused(path, "larger than " + std::to_string(limit) + " bytes");
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

std::optional<std::string> readAttribute(const std::string& path) {
    const auto text = readSmallFile(path);
    if (!text) return std::nullopt;
    std::string value(talvix::support::trimBlanks(*text));
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<long long> readNumber(const std::string& path) {
    const auto text = readAttribute(path);
    if (!text) return std::nullopt;
    long long n = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), n);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return n;
}

std::optional<std::string> resolvedPath(const std::string& path) {
    // The kernel walks the path once and names where it ended: three calls, where resolving it
    // by hand reads every part of the path as a link. By hand only where /proc is missing.
    if (const Descriptor fd(open(path.c_str(), O_PATH | O_CLOEXEC)); fd.get() >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        char target[PATH_MAX];
        const ssize_t n = readlink(self.c_str(), target, sizeof target);
        if (n > 0 && static_cast<size_t>(n) < sizeof target && target[0] == '/')
            return std::string(target, static_cast<size_t>(n));
    } else if (errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return resolved.string();
}

} // namespace kyr
