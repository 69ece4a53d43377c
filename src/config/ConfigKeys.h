// The configuration's keys, named once: the reader reads them by these names, and the lint
// checks a file against the same tables (a key's kind, and the records a key holds).
#pragma once

#include <vector>

namespace talvix::config {

namespace key {
inline constexpr const char LISTS[] = "lists";
inline constexpr const char DRIVES[] = "drives";
inline constexpr const char DRIVEID[] = "driveid";
inline constexpr const char ID[] = "id";
inline constexpr const char CMD[] = "cmd";
inline constexpr const char TIMELIMIT[] = "timelimit";
inline constexpr const char WAITTIMER[] = "waittimer";
inline constexpr const char CONTENTS[] = "contents";
inline constexpr const char PATH[] = "path";
inline constexpr const char PRIMARY[] = "primary";
inline constexpr const char DISPLAY[] = "display";
inline constexpr const char CALIBRATION[] = "calibration";
inline constexpr const char VALUES[] = "values";
inline constexpr const char EXEC[] = "exec";
inline constexpr const char EXEC_PARAMS[] = "exec-params";
inline constexpr const char EXEC_SEPARATOR[] = "exec-separator";
inline constexpr const char TEXT[] = "text";
inline constexpr const char NUMBER[] = "number";
inline constexpr const char WHERE[] = "where";
inline constexpr const char FILE[] = "file";
inline constexpr const char FILE_EXTENSION[] = "file-extension";
inline constexpr const char EMPTY_REASON[] = "empty-reason";
inline constexpr const char NAME[] = "name";
inline constexpr const char LABEL[] = "label";
inline constexpr const char UNIT[] = "unit";
inline constexpr const char SCALE[] = "scale";
inline constexpr const char HIDDEN[] = "hidden";
inline constexpr const char UNLESS_SAME_AS[] = "unless-same-as";
inline constexpr const char PATTERN[] = "pattern";
inline constexpr const char EXPRESSION[] = "expression";
} // namespace key

// What a key holds; Ignored for one an older edition wrote and the reader passes over.
enum class KeyKind { Text, Whole, TextList, Records, Truth, Ignored };

struct ConfigSchema;
struct ConfigKey {
    const char* name;
    KeyKind kind;
    const ConfigSchema* records = nullptr;
};
struct ConfigSchema {
    std::vector<ConfigKey> keys;
};

// The file's top, a list, a list's contents, a contents' value and calibration records.
extern const ConfigSchema TOP_KEYS, LIST_KEYS, CONTENTS_KEYS, VALUE_KEYS, CALIBRATION_KEYS;

} // namespace talvix::config
