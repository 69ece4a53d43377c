// Writing a file that must not exist yet, or that may be replaced only when the caller says so.
#pragma once

#include <string>

namespace talvix::support {

enum class FileWrite {
    written,
    exists, // without replace: the name exists, and the file was left untouched
    failed,
};

// Writes `bytes` to the file at `path` (UTF-8). Without `replace` only a new file is created:
// an existing one is never opened for writing. With `replace` an existing file is replaced,
// also one that refuses it as it stands (read-only, hidden, system), as a file manager's own
// copy does: what refuses is cleared first, and put back should the file still not open. A
// file that this call leaves half written is removed again.
FileWrite writeFile(const std::string& path, const std::string& bytes, bool replace);

// A new file only; false when nothing was created (the name exists, the folder denies it, the
// write failed).
// Whether a new file can be made in the folder `dir` (UTF-8, ending in a separator): tried with
// a file of its own, which is removed at once.
bool folderTakesNewFiles(const std::string& dir);

inline bool createNewFile(const std::string& path, const std::string& bytes) {
    return writeFile(path, bytes, false) == FileWrite::written;
}

} // namespace talvix::support
