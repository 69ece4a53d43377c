// The stand-in's extension interface, as Double Commander offers it on Linux: a packed record
// with the host's dialog functions, handed to ExtensionInitialize. Its DialogBoxLFM records the
// form text and, where the form names its OnShow handler, starts the dialog procedure; its
// SendDlgMsg records the texts set.
#pragma once

#include "Plugin.h"

#include <map>
#include <string>

namespace talvix::host {

enum class ExtensionOffer {
    packed,    // as Double Commander lays out the record
    aligned,   // the pointers on 8-byte boundaries
    wrongSize, // a record of a size the module does not know
    none,      // no ExtensionInitialize call
};

// What the next initPlugin offers; packed unless set.
void setExtensionOffer(ExtensionOffer offer);
// Calls the module's ExtensionInitialize as Double Commander does (twice) with the record;
// nothing when the module has none.
void offerExtension(Plugin& plugin);

struct DialogRecord {
    int shown = 0;                            // DialogBoxLFM calls
    std::string form;                         // the last form text
    std::map<std::string, std::string> texts; // DM_SETTEXT, by control name
};
// The dialogs since the last clear.
DialogRecord& dialogs();

} // namespace talvix::host
