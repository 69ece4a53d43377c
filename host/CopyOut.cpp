/*
 * Calls FsGetFileW once without flags, and a second time with the overwrite flag only after
 * FS_FILE_EXISTS and a yes. The results therefore hold one or two entries, never none.
 */
#include "CopyOut.h"

#include "plugin/PLUGIN_Types.h"

namespace talvix::host {

CopyOut copyOut(Plugin& p, const support::WideString& remote, const support::WideString& local,
                bool overwriteAnswer) {
    CopyOut c;
    support::WideString r = remote, l = local;
    c.results.push_back(p.FsGetFileW(r.data(), l.data(), 0, nullptr));
    if (c.results.back() != plugin::FS_FILE_EXISTS) return c;
    c.asked = true;
    if (overwriteAnswer)
        c.results.push_back(
            p.FsGetFileW(r.data(), l.data(), plugin::FS_COPYFLAGS_OVERWRITE, nullptr));
    return c;
}

} // namespace talvix::host
