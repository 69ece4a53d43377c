/*
 * Turns a JSON value into text by its kind: valueText answers the two literals itself and leaves
 * the rest to jsonText, so null, arrays and objects give none.
 */
#include "JsonText.h"

#include "NumberFormat.h"
#include "NumberText.h"

namespace talvix::support {

std::optional<std::string> jsonText(const JsonValue& v) {
    switch (v.kind()) {
    case JsonKind::String:
        // A copy, so it outlives the document.
        return std::string(v.text());
    case JsonKind::Number:
        return jsonNumberText(v.text(), defaultNumberFormat().decimalSeparator);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> valueText(const JsonValue& v) {
    switch (v.kind()) {
    case JsonKind::True:
        return "true";
    case JsonKind::False:
        return "false";
    default:
        return jsonText(v);
    }
}

} // namespace talvix::support
