// The checks of how values are read and worked out: units, scales, a calibration's pattern and
// its expression.
#pragma once

#include "Report.h"

#include "support/JsonDocument.h"

#include <string>

namespace talvix::check {

void lintValueEntry(const support::JsonValue& value, const std::string& at, Report& report);
void lintCalibration(const support::JsonValue& calibration, const std::string& at, Report& report);

} // namespace talvix::check
