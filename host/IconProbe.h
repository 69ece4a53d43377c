// Which of a module's icon resources an icon handle is: the stand-in's way of telling which
// icon the plugin gave an entry.
#pragma once

#include "Plugin.h"

#include <string>

namespace talvix::host {

struct IconAnswer {
    int result = 0;   // what FsExtractCustomIconW returned
    std::string name; // the module's icon resource it gave, or empty
};

// Asks the plugin for the icon of path at 16 or 32 pixels. False where the module has no
// FsExtractCustomIconW (the Linux edition).
bool extractIcon(Plugin& p, const support::WideString& path, bool small, IconAnswer& answer);

} // namespace talvix::host
