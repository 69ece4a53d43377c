// What a configuration's paths reach in the core's document, by the table of its members: the
// member a contents entry's path ends at, and value entries whose unit writes a member in
// another unit than the core's.
#pragma once

#include "Report.h"

#include "support/DocumentMembers.h"
#include "support/JsonDocument.h"

#include <string>
#include <vector>

namespace talvix::check {

// The member of the core's document that the path's last name is, where each name before it
// is a member that holds members; null where the path leaves the table.
const members::Member* memberAtPath(const std::vector<std::string>& path);

// Each value entry of the contents entry (at `at`) that reads a member of the core's document
// in a unit of the plugin's, but not the member's own, is a problem.
void memberUnits(const support::JsonValue& entry, const std::string& at, Report& report);

} // namespace talvix::check
