// The checks of a data list's time limits, which decide whether its run shows anything.
#pragma once

#include "Report.h"

#include "support/JsonDocument.h"

#include <string>

namespace talvix::check {

// LIST stands at AT in LISTS, the file's lists: the lists that share its run share its fate.
void lintTimeLimits(const support::JsonValue& list, const std::string& at,
                    const support::JsonValue& lists, Report& report);

} // namespace talvix::check
