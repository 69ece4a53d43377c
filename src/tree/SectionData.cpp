// Filling a section from one run's document: the node each contents entry's path reaches, one
// item from an object or one per element of an array, names, attributes, the shown value and
// the calibration of "value".
#include "DataStorage.h"
#include "Presentation.h"
#include "ShownText.h"

#include "expr/MathExpParser.h"
#include "support/Ansi.h"
#include "support/JsonText.h"
#include "support/NumberFormat.h"
#include "support/NumberText.h"
#include "support/Regex.h"
#include "support/Trim.h"

#include <optional>

namespace talvix::tree {

using config::TcfDataListContents;
using support::JsonValue;

namespace {

// What one contents entry needs for each of its items, prepared once: the compiled
// calibration patterns and, per value entry, the names its walk follows (its id, then its
// path).
struct Prepared {
    Prepared(const TcfDataListContents& e, BuildObserver* o)
        : entry(e), observer(o), presents(e.presents()) {
        for (const auto& c : entry.calibration.settings)
            patterns.emplace_back(c.pattern);
        for (const auto& v : entry.values) {
            std::vector<std::string_view> names{v.id};
            names.insert(names.end(), v.path.begin(), v.path.end());
            walks.push_back(std::move(names));
        }
    }
    const TcfDataListContents& entry;
    BuildObserver* observer;
    bool presents;
    std::vector<support::Regex> patterns;
    std::vector<std::vector<std::string_view>> walks;
};

// An array's element by its number counted from 1, as the verdict's reasons are numbered:
// digits alone, no leading zero.
std::optional<JsonValue> elementAt(const JsonValue& array, std::string_view name) {
    if (name.empty() || name.size() > 9 || name[0] == '0') return std::nullopt;
    size_t number = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<size_t>(c - '0');
    }
    if (number > array.size()) return std::nullopt;
    for (JsonValue element : array)
        if (--number == 0) return element;
    return std::nullopt;
}

// A member of an object; with indexArrays also an array's element by its number.
std::optional<JsonValue> memberOf(const JsonValue& node, std::string_view name, bool indexArrays) {
    if (node.isObject()) return node.find(name);
    if (indexArrays && node.isArray()) return elementAt(node, name);
    return std::nullopt;
}

// A contents entry's path enters arrays but never indexes them; a value entry's walk
// (indexArrays) may.
JsonValue walkJson(const JsonValue& start, const std::vector<std::string_view>& names,
                   bool indexArrays = false) {
    JsonValue current = start;
    for (std::string_view name : names) {
        if (const auto member = memberOf(current, name, indexArrays);
            member && (member->isObject() || member->isArray()))
            current = *member;
    }
    return current;
}

// The lines of a file-like item: the texts of the array its entry's file path reaches, each
// ended by CR LF, a zero or a line break inside one as a space; none where no array is there.
std::optional<std::string> fileLines(const JsonValue& object, const config::StringList& path) {
    JsonValue current = object;
    for (const std::string& name : path) {
        const auto member = memberOf(current, name, true);
        if (!member) return std::nullopt;
        current = *member;
    }
    if (!current.isArray()) return std::nullopt;
    std::string text;
    for (JsonValue element : current) {
        const auto line = support::jsonText(element);
        if (!line) continue;
        for (const char c : *line)
            text += c == '\0' || c == '\r' || c == '\n' ? ' ' : c;
        text += "\r\n";
    }
    return text;
}

std::string buildItemName(const JsonValue& object, const TcfDataListContents& entry) {
    std::string text;
    for (const std::string& id : entry.primary) {
        const config::TcfValueRec* valueRec = entry.findByID(id);
        if (valueRec == nullptr) continue;
        std::optional<std::string> piece;
        if (const auto member = object.find(id)) piece = support::valueText(*member);
        if (!piece) {
            std::vector<std::string_view> names{id};
            names.insert(names.end(), valueRec->path.begin(), valueRec->path.end());
            const JsonValue node = walkJson(object, names, true);
            if (const auto member = memberOf(node, names.back(), true))
                piece = support::valueText(*member);
        }
        if (piece) {
            text += ' ';
            text += *piece;
            support::trimBlanksInPlace(text);
        }
    }
    return escapeName(text);
}

// The calibrated value, or none when the expression fails.
std::optional<std::string> applyCalibration(double number, const std::string& expression) {
    try {
        const expr::TExpressionParser parser('.', 2);
        return parser.ParseExpressionToString(calibrationExpression(expression, number));
    } catch (...) {
        return std::nullopt;
    }
}

std::string calibrateValue(const std::string& id, const std::string& value, const Prepared& p,
                           int& applied) {
    const auto number = support::readNumber(value, support::defaultNumberFormat().decimalSeparator);
    applied = -1;
    std::optional<std::string> result;
    if (number) {
        for (size_t i = 0; i < p.patterns.size() && applied < 0; ++i) {
            const support::Regex::Found found = p.patterns[i].search(id);
            // A pattern that may match ends the search: a later one is never tried after it.
            if (found == support::Regex::Found::TooCostly) break;
            if (found == support::Regex::Found::Yes) {
                applied = static_cast<int>(i);
                const config::TcfCalibration& c = p.entry.calibration.settings[i];
                if (!c.expressionRefused) result = applyCalibration(*number, c.expression);
            }
        }
    }
    const bool failed = applied >= 0 && !result;
    if (!result) result = value;
    if (p.observer != nullptr)
        p.observer->calibration(p.entry, id, value, applied, *result, failed);
    return *result;
}

// from: for each attribute, in order, the value entry it came from; calibration: the index of
// the calibration applied to "value", or -1.
void fillAttributes(const JsonValue& object, const Prepared& p, TdtSectionValues& item,
                    std::vector<size_t>& from, int& calibration) {
    const TcfDataListContents& entry = p.entry;
    from.reserve(entry.values.size());
    for (size_t i = 0; i < entry.values.size(); ++i) {
        const config::TcfValueRec& v = entry.values[i];
        std::optional<JsonValue> member;
        if (!v.path.empty()) {
            const JsonValue node = walkJson(object, p.walks[i], true);
            // A walk that ends at an array takes its element by number.
            if (node.isObject()) member = node.find(v.id);
            if (!member || !support::valueText(*member))
                member = memberOf(node, v.path.back(), true);
        } else {
            member = object.find(v.id);
        }
        if (!member) continue;
        auto text = support::valueText(*member);
        if (!text) continue;
        support::trimBlanksInPlace(*text);
        // Of two entries with one attribute name, the first found stays.
        if (!text->empty() && item.attrs.add(v.getName(), std::move(*text))) from.push_back(i);
    }
    calibration = -1;
    const auto value = item.attrs.find("value");
    const auto id = item.attrs.find("id");
    if (value && id)
        item.attrs.set("value",
                       calibrateValue(std::string(*id), std::string(*value), p, calibration));
}

void addItem(const JsonValue& node, std::string name, const Prepared& p, TdtSectionTable& table) {
    auto item = std::make_unique<TdtSectionValues>(false);
    item->name = std::move(name);
    item->exec = p.entry.exec;
    item->execParams = p.entry.execParams;
    item->execSepataror = p.entry.execSeparator;
    std::vector<size_t> from;
    int calibration = -1;
    fillAttributes(node, p, *item, from, calibration);
    if (!p.entry.display.empty())
        if (const auto shown = item->attrs.find(p.entry.display)) item->display = *shown;
    if (p.presents) presentItem(p.entry, from, calibration, *item);
    if (!p.entry.file.empty()) item->file = fileLines(node, p.entry.file);
    if (item->file) {
        item->file->shrink_to_fit();
        // Added to the name once it is one a path carries (Construction.cpp).
        if (!p.entry.fileExtension.empty()) {
            std::string extension = "." + escapeName(p.entry.fileExtension);
            spaceControls(extension);
            makeExtension(extension);
            item->extension = extension;
        }
        // The size column holds the bytes copying it out writes, unless the entry names a
        // number.
        if (!item->size) item->size = support::utf8ToAnsi(*item->file).size();
    }
    // A file-like entry's item is its file: an object without the lines makes none.
    const bool kept = !item->attrs.empty() && (p.entry.file.empty() || item->file);
    if (p.observer != nullptr) p.observer->item(p.entry, *item, kept);
    if (!kept) return;
    item->attrs.shrink_to_fit();
    item->shown.shrink_to_fit();
    table.values.push_back(std::move(item));
}

} // namespace

void tdtDriveInfoList::fillSectionTable(const JsonValue& document,
                                        const config::TcfDataListRec& dataList,
                                        TdtSectionTable& table, BuildObserver* observer) {
    table.values.clear();
    for (const TcfDataListContents& entry : dataList.contents) {
        const Prepared p(entry, observer);
        const JsonValue node =
            walkJson(document, std::vector<std::string_view>(entry.path.begin(), entry.path.end()));
        if (observer != nullptr)
            observer->contentsNode(entry, node == document ? NodeReached::TopObject
                                          : node.isArray() ? NodeReached::Array
                                                           : NodeReached::Object);
        if (node.isObject()) {
            addItem(node, entry.id, p, table);
        } else if (node.isArray()) {
            for (JsonValue element : node)
                if (element.isObject()) addItem(element, buildItemName(element, entry), p, table);
        }
    }
}

std::string calibrationExpression(const std::string& expression, double number) {
    // Expressions know neither exponents nor a unary minus.
    const std::string plain =
        number < 0 ? "(0-" + support::formatPlain(-number) + ")" : support::formatPlain(number);
    std::string substituted;
    for (size_t i = 0; i < expression.size();) {
        if (expression.size() - i >= 6 && expression[i] == '$') {
            std::string word = expression.substr(i + 1, 5);
            for (char& c : word)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            if (word == "VALUE") {
                substituted += plain;
                i += 6;
                continue;
            }
        }
        substituted += expression[i++];
    }
    return substituted;
}

std::string escapeName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '/' || c == ',' || c == '\\')
            out += "\xE2\x88\x95"; // U+2215 division slash
        else if (c == '.')
            out += "\xEF\xBC\x8E"; // U+FF0E fullwidth full stop
        else
            out += c;
    }
    return out;
}

} // namespace talvix::tree
