// Checks a configuration file as the plugin reads it: the bytes, the syntax, every key and
// the kind of every member, time limits, patterns and expressions.
#pragma once

#include "Report.h"

#include <string>

namespace talvix::check {

enum class FileVerdict { NoConfiguration, NoDataLists, Usable };

FileVerdict lintConfiguration(const std::string& bytes, Report& report);

} // namespace talvix::check
