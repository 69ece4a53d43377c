// The content fields, one table: what FsContentGetSupportedField names, FsContentGetValueW
// writes and FsContentGetDefaultView shows. "Value" is field 0.
#pragma once

#include "tree/DataStorage.h"

#include <span>
#include <string>

namespace talvix::plugin {

struct ContentField {
    const char* name;
    int type;  // the ft_* type FsContentGetSupportedField reports
    int width; // of its column in the default view, where it has one
    // Writes the field of the entry at path into the host's buffer of maxlen bytes; gives the
    // type written, or ft_fieldempty.
    int (*get)(const tree::tdtDriveInfoList& t, const std::string& path, void* buffer, int maxlen);
};

std::span<const ContentField> contentFields();
// The field at index, or null.
const ContentField* contentField(int index);

// The default view, in the interface's form: the fields that fit, each a column, after Name
// and Ext.
struct DefaultView {
    std::string contents, headers, widths, options;
};
DefaultView defaultView();

} // namespace talvix::plugin
