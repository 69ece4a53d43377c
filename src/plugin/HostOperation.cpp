/*
 * Counts, per thread, the file-walking operations now open, from the start and end calls the host
 * makes.
 */
#include "HostOperation.h"

#include "PLUGIN_Types.h"

namespace talvix::plugin {

namespace {

// A count rather than a flag: after two starts and one end it is 1, still inside.
thread_local int fileOperations = 0;

bool walksForFiles(int operation) {
    switch (operation) {
    case FS_STATUS_OP_GET_SINGLE: // also a single folder with everything in it
    case FS_STATUS_OP_GET_MULTI:
    case FS_STATUS_OP_GET_MULTI_THREAD:
    case FS_STATUS_OP_SYNC_GET:
    case FS_STATUS_OP_SEARCH:
    case FS_STATUS_OP_SEARCH_TEXT:
    case FS_STATUS_OP_SYNC_SEARCH:
        return true;
    default:
        return false;
    }
}

} // namespace

void operationStatus(int startEnd, int operation) {
    // Starts and ends pass the same filter, so the count stays paired; an end without a start
    // leaves it at 0.
    if (!walksForFiles(operation)) return;
    if (startEnd == FS_STATUS_START)
        ++fileOperations;
    else if (startEnd == FS_STATUS_END && fileOperations > 0)
        --fileOperations;
}

bool insideFileOperation() {
    return fileOperations > 0;
}

} // namespace talvix::plugin
