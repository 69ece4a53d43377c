// POSIX only: where the runner's Unix-domain socket for a short name lies. The runner and the
// core program both ask here, so they always meet at the same path.
#pragma once

#include <string>

namespace talvix::runner {

// $XDG_RUNTIME_DIR when it is set, absolute and a directory of ours that only we can reach
// (no symlink), otherwise /tmp/talvix-<uid>. The runner creates the second with mode 0700 and
// refuses it when it is not such a directory.
std::string channelDirectory();
// channelDirectory() + "/" + shortName, for example /run/user/1000/kyr_BEE.
std::string channelPath(const std::string& shortName);
// The runner's side: creates channelDirectory() when it is missing (mode 0700) and tells
// whether it may be used: a real directory (no symlink), owned by us, closed to everyone else.
bool prepareChannelDirectory();

} // namespace talvix::runner
