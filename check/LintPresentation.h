// The checks of how a contents entry presents its items: the attributes its text, display,
// number and Where field name, and the path and extension of a file-like item.
#pragma once

#include "Report.h"

#include "support/JsonDocument.h"

#include <string>

namespace talvix::check {

void lintPresentation(const support::JsonValue& entry, const std::string& at, Report& report);

} // namespace talvix::check
