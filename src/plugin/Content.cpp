// The content column "Value".
#include "Barrier.h"
#include "Exports.h"
#include "FindData.h"
#include "HostConventions.h"
#include "PluginState.h"
#include "Resolve.h"
#include "TextBuffers.h"

#include "support/WideText.h"

using namespace talvix;
using namespace talvix::plugin;

namespace {

int contentValue(const WCHAR* fileName, void* fieldValue, int maxlen) {
    const TreeShare t = treeInUse();
    if (!t) return ft_fieldempty;
    const Resolved r = resolve(*t, treePath(fileName));
    if (!r.found || r.isCmd) return ft_fieldempty;
    // maxlen counts bytes.
    if (fieldValue != nullptr && maxlen >= 2)
        copyWide(static_cast<WCHAR*>(fieldValue), static_cast<size_t>(maxlen) / 2,
                 support::widen(r.value));
    return ft_stringw;
}

} // namespace

TALVIX_EXPORT int WINAPI FsContentGetSupportedField(int fieldIndex, char* fieldName, char*,
                                                    int maxlen) {
    return barrier(ft_nomorefields, [&] {
        if (fieldIndex != 0) return ft_nomorefields;
        copyToBuffer(fieldName, maxlen, "Value");
        return ft_stringw;
    });
}

TALVIX_EXPORT int WINAPI FsContentGetValueW(WCHAR* fileName, int fieldIndex, int, void* fieldValue,
                                            int maxlen, int) {
    return barrier(ft_fieldempty, [&] {
        return fieldIndex != 0 ? ft_nosuchfield : contentValue(fileName, fieldValue, maxlen);
    });
}

TALVIX_EXPORT BOOL WINAPI FsContentGetDefaultView(char* viewContents, char* viewHeaders,
                                                  char* viewWidths, char* viewOptions, int maxlen) {
    return barrier(FALSE, [&] {
        copyToBuffer(viewContents, maxlen, "[=<fs>.Value]");
        copyToBuffer(viewHeaders, maxlen, "Value");
        copyToBuffer(viewWidths, maxlen, "150,30,150");
        copyToBuffer(viewOptions, maxlen, "-1|0");
        return TRUE;
    });
}
