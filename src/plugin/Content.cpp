// The content columns (ContentFields.h).
#include "Barrier.h"
#include "ContentFields.h"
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

// The index is checked before the tree, so an unknown field gives ft_nosuchfield even when no tree
// is in use; a known one then gives ft_fieldempty.
int contentValue(const WCHAR* fileName, int fieldIndex, void* fieldValue, int maxlen) {
    const ContentField* field = contentField(fieldIndex);
    if (field == nullptr) return ft_nosuchfield;
    // Held in a local because the getter reads through it until it returns.
    const TreeShare t = treeInUse();
    if (!t) return ft_fieldempty;
    return field->get(*t, treePath(fileName), fieldValue, maxlen);
}

} // namespace

TALVIX_EXPORT int WINAPI FsContentGetSupportedField(int fieldIndex, char* fieldName, char*,
                                                    int maxlen) {
    // A host counts up from 0 until ft_nomorefields: 0 to 4 name the table's fields, 5 ends the
    // list. An exception ends it too.
    return barrier(ft_nomorefields, [&] {
        const ContentField* field = contentField(fieldIndex);
        if (field == nullptr) return ft_nomorefields;
        copyToBuffer(fieldName, maxlen, field->name);
        return field->type;
    });
}

TALVIX_EXPORT int WINAPI FsContentGetValueW(WCHAR* fileName, int fieldIndex, int, void* fieldValue,
                                            int maxlen, int) {
    return barrier(ft_fieldempty,
                   [&] { return contentValue(fileName, fieldIndex, fieldValue, maxlen); });
}

TALVIX_EXPORT BOOL WINAPI FsContentGetDefaultView(char* viewContents, char* viewHeaders,
                                                  char* viewWidths, char* viewOptions, int maxlen) {
    return barrier(FALSE, [&] {
        // Contents and headers get five entries, widths seven, as Name and Ext come first:
        // "150,30,200,160,80,50,90" for Value, Where, Number, Unit, Verdict.
        const DefaultView view = defaultView();
        // maxlen is the limit of each buffer, not of the four together.
        copyToBuffer(viewContents, maxlen, view.contents);
        copyToBuffer(viewHeaders, maxlen, view.headers);
        copyToBuffer(viewWidths, maxlen, view.widths);
        copyToBuffer(viewOptions, maxlen, view.options);
        return TRUE;
    });
}

// The same view for hosts that prefer the wide form (Double Commander asks for it first).
TALVIX_EXPORT BOOL WINAPI FsContentGetDefaultViewW(WCHAR* viewContents, WCHAR* viewHeaders,
                                                   WCHAR* viewWidths, WCHAR* viewOptions,
                                                   int maxlen) {
    return barrier(FALSE, [&] {
        // Must come before the cast below: a maxlen of -1 would become the largest size_t and lift
        // the limit on the copies. The buffers stay untouched, yet the answer is TRUE.
        if (maxlen < 1) return TRUE;
        const DefaultView view = defaultView();
        const auto size = static_cast<size_t>(maxlen);
        copyWide(viewContents, size, support::widen(view.contents));
        copyWide(viewHeaders, size, support::widen(view.headers));
        copyWide(viewWidths, size, support::widen(view.widths));
        copyWide(viewOptions, size, support::widen(view.options));
        return TRUE;
    });
}
