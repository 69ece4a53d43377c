// The text of a JSON value, as the configuration and the section data read it.
#pragma once

#include "JsonDocument.h"

#include <optional>
#include <string>

namespace talvix::support {

// A string's text or a number's text form (default number format); none for other kinds.
std::optional<std::string> jsonText(const JsonValue& v);
// As jsonText, and "true" or "false" for the two literals.
std::optional<std::string> valueText(const JsonValue& v);

} // namespace talvix::support
