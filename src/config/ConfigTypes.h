// The configuration file talvix.json and its reader.
#pragma once

#include "support/JsonDocument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvix::config {

using StringList = std::vector<std::string>;

// The longest calibration expression the reader takes, in bytes. The evaluator's work grows
// faster than an expression's length; no calibration needs more than a few dozen bytes.
inline constexpr size_t MAX_EXPRESSION_LENGTH = 1024;

struct TcfCalibration {
    std::string pattern;    // matched against the item's "id" attribute
    std::string expression; // "$VALUE" stands for the value
    std::string unit;       // the unit of the calibrated value; empty: the value entry's
    // The expression was longer than MAX_EXPRESSION_LENGTH: it is not read (left empty), and
    // the calibration fails wherever it applies, so that its values keep their raw text.
    bool expressionRefused = false;
};

struct TcfCalibrations {
    std::vector<TcfCalibration> settings;
};

struct TcfValueRec {
    TcfValueRec(std::string _id = {}, std::string _name = {}, StringList _path = {})
        : id(std::move(_id)), name(std::move(_name)), path(std::move(_path)) {}

    std::string id;
    std::string name;
    StringList path;
    // How the attribute is shown (all empty or false in a configuration that names none).
    std::string label;   // its name in the properties; empty: getName()
    std::string unit;    // how its number is written (see tree/Units.h)
    std::string scale;   // a factor its number is multiplied by first; empty: 1
    bool hidden = false; // kept for the shown value, not listed in the properties
    // Not listed in the properties where its text is that of the attribute of this name, which
    // the properties already hold ("Reason 1" of a disk with one reason, which "Why" says).
    std::string unlessSameAs;

    // name, or id when name is empty.
    const std::string& getName() const { return name.empty() ? id : name; }
};

struct TcfDataListContents {
    std::string id;
    StringList path;
    StringList primary;
    std::string display;
    TcfCalibrations calibration;
    std::vector<TcfValueRec> values;
    StringList exec;
    StringList execParams;
    std::string execSeparator;
    std::string text;   // the shown value made from attributes; empty: display
    std::string number; // the attribute whose number is the item's number (size column, fields)
    std::string where;  // the attribute that says where the item is (the Where field)
    // A file-like item: member names from the item's object to an array of texts, the lines
    // of its copied-out file; and the extension its name then carries ("csv": "name.csv").
    StringList file;
    std::string fileExtension;
    // Member names from the document's top object to a text that says why the entry gives no
    // item, for the drive's properties when its list makes no section.
    StringList emptyReason;

    // Whether the entry asks for anything of the above (and of the value entries' or
    // calibrations' units): without, its items are made exactly as they always were.
    bool presents() const;

    // The first value entry whose id equals id, folding only a to z; null when none.
    const TcfValueRec* findByID(std::string_view id) const;
};

struct TcfDataListRec {
    std::string id;
    StringList cmd;
    int32_t timelimit = 0;
    int32_t waittimer = 0;
    std::vector<TcfDataListContents> contents;
};

// The reader's operations are class-level and keep no state.
struct TcfDataList {
    std::vector<TcfDataListRec> items;

    using Json = support::JsonValue;

    // Null for "no configuration": a file that cannot be read, is not one JSON object, or
    // whose "lists" is missing, not an array or empty.
    static std::unique_ptr<TcfDataList> cfReadDataLists(const std::string& path);
    // The same from the file's bytes, decoded in the ANSI code page.
    static std::unique_ptr<TcfDataList> cfReadDataListsFromBytes(std::string_view bytes);

    static std::string ReadStringValue(const Json& obj, std::string_view id);
    // A number literal that is a decimal whole number within the signed 32-bit range; every
    // other value, a fraction, an exponent or a number out of range among them, gives 0.
    static int32_t ReadIntValue(const Json& obj, std::string_view id);
    static StringList ReadStringList(const Json& obj, std::string_view id);
    static std::vector<TcfValueRec> ReadValueRec(const Json& obj, std::string_view id);
    static TcfCalibrations ReadCalibrations(const Json& obj, std::string_view id,
                                            std::string_view pat, std::string_view exp);
    // True only for the JSON literal true.
    static bool ReadTruthValue(const Json& obj, std::string_view id);
};

} // namespace talvix::config
