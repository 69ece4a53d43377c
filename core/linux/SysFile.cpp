#include "linux/SysFile.h"

#include "support/Trim.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kyr {

namespace {

thread_local RunNotes* currentNotes = nullptr;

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
    std::string bytes(limit + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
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
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return resolved.string();
}

} // namespace kyr
