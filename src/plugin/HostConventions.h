// What differs between the hosts of the interface: Total Commander on Windows, Double Commander
// on Linux.
#pragma once

#include "PLUGIN_Types.h"

#include "support/WideText.h"

#include <chrono>
#include <string>

namespace talvix::plugin {

// A path from the host as the tree reads it: UTF-8, "\" between the names. Double Commander
// separates with "/"; both are taken there.
std::string treePath(const WCHAR* hostPath);
// Where the name of a path's last entry begins: after its last separator (0 without one).
size_t lastNameStart(support::WideStringView hostPath);
// The time a listed entry shows. Total Commander takes the interface's unknown-time marker;
// Double Commander cannot copy an entry marked so and gets the time its tree was built.
FILETIME entryTime(std::chrono::system_clock::time_point treeBuilt);
// After a refresh has sent the host to the parent folder: Total Commander is asked, a moment
// later, to re-read its panel; Double Commander lists the folder afresh by itself.
void askHostToReread();
// Between the lines of a text we hand out (a copied-out file, a window's text).
extern const char LINE_END[];

} // namespace talvix::plugin
