// POSIX only: writing a whole buffer to a file descriptor.
#pragma once

#include <string_view>

namespace talvix::support {

// Writes every byte, resuming after interruptions; false on the first error.
bool writeAll(int fd, std::string_view bytes);

} // namespace talvix::support
