// The checks of keys: each member of an object against its schema (known, given once, of the
// kind the plugin reads), down through the records a key holds, with each record's own checks.
#pragma once

#include "Report.h"

#include "config/ConfigKeys.h"
#include "support/JsonDocument.h"

#include <string>

namespace talvix::check {

// WHERE names the object in the problems ("lists[0].contents[1]"); empty for the file's top.
void lintObject(const support::JsonValue& obj, const config::ConfigSchema& schema,
                const std::string& where, Report& report);

} // namespace talvix::check
