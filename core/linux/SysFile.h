// Reading the small text files of /proc, /sys and /etc: one value each, blanks trimmed. Every
// read is bounded and never blocks: a FIFO, a device or a file far larger than a value costs
// only its own value, and the run's notes say which file it was.
#pragma once

#include "run/RunNotes.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kyr {

// What a value file may hold: sysfs gives at most a page; os-release is a few hundred bytes.
constexpr size_t VALUE_FILE_LIMIT = 8192;

// The file's bytes, when it is a regular file of at most limit bytes; none otherwise. A file
// refused for what it is (not a regular file, too large) is noted.
std::optional<std::string> readSmallFile(const std::string& path, size_t limit = VALUE_FILE_LIMIT);
// The file's text without surrounding blanks; none when it cannot be read or holds nothing.
std::optional<std::string> readAttribute(const std::string& path);
// The file's text as a decimal whole number, with a sign where negative (temperatures); none
// when it is not one.
std::optional<long long> readNumber(const std::string& path);
// Where a symbolic link (or a chain of them) leads; none when it leads nowhere.
std::optional<std::string> resolvedPath(const std::string& path);

// While one lives, what the reads of its thread refuse goes into notes (part "file").
class NotesScope {
  public:
    explicit NotesScope(RunNotes* notes);
    ~NotesScope();
    NotesScope(const NotesScope&) = delete;
    NotesScope& operator=(const NotesScope&) = delete;

  private:
    RunNotes* previous_;
};

// Tells the notes of this thread's scope, if any, that the file's value was not taken.
void noteRefused(const std::string& path, const std::string& reason);

} // namespace kyr
