// Writing a copied-out item to the local disk, as the host's overwrite question wants it.
#pragma once

#include <string>

namespace talvix::plugin {

enum class LocalWrite {
    written,
    exists, // the file is there and was left untouched
    failed,
};

// Writes bytes to the file at path (UTF-8). An existing file is replaced only when overwrite
// is set, also when it is read-only, hidden or system; otherwise it stays as it was.
LocalWrite writeLocalFile(const std::string& path, const std::string& bytes, bool overwrite);

} // namespace talvix::plugin
