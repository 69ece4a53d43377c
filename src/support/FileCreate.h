// Creating a file that must not exist yet.
#pragma once

#include <string>

namespace talvix::support {

// Creates the file at `path` (UTF-8) holding `bytes`, only when no file of that name exists: an
// existing file is never opened for writing. False when nothing was created (the name exists,
// the folder denies the create, the write failed; a file half written is removed again).
bool createNewFile(const std::string& path, const std::string& bytes);

} // namespace talvix::support
