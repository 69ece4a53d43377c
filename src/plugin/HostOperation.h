// The operations the host brackets with FsStatusInfoW. While a copy or a search runs, its
// listings name only what can be copied or found: the command entries are no files, and a
// host that copies a folder would ask for them and show an error box for each. Kept per
// thread: the host brackets an operation on the thread that runs it, and a panel listed on
// another thread meanwhile stays as it is.
#pragma once

namespace talvix::plugin {

// What FsStatusInfoW was told on this thread.
void operationStatus(int startEnd, int operation);
// True while this thread is inside a copy or a search.
bool insideFileOperation();

} // namespace talvix::plugin
