/*
 * Turns the configuration's bytes into a tree of lists, contents, values and calibrations. The
 * text is converted to UTF-8 and parsed once, then each level is filled from its JSON object by
 * small readers that take the object and a key. A missing or unsuitable member gives an empty,
 * zero or false field instead of an error, so only an unreadable file or an unusable top level
 * yields null. The readers share no state, and the results are copies that outlive the parsed
 * document.
 */
#include "ConfigTypes.h"
#include "ConfigKeys.h"

#include "support/Ansi.h"
#include "support/AsciiFold.h"
#include "support/FileRead.h"
#include "support/JsonText.h"

#include <charconv>

namespace talvix::config {

using support::JsonValue;

namespace {

// Calls f for every object element of obj[id] when that is an array.
template <class F> void forEachObject(const JsonValue& obj, std::string_view id, F&& f) {
    // A missing key and a value that is not an array both mean no records; elements that are not
    // objects are passed over, and the rest keep their order.
    const auto array = obj.find(id);
    if (!array || !array->isArray()) return;
    for (JsonValue element : *array)
        if (element.isObject()) f(element);
}

TcfDataListContents readContents(const JsonValue& obj) {
    TcfDataListContents c;
    c.id = TcfDataList::ReadStringValue(obj, key::ID);
    c.path = TcfDataList::ReadStringList(obj, key::PATH);
    c.primary = TcfDataList::ReadStringList(obj, key::PRIMARY);
    c.display = TcfDataList::ReadStringValue(obj, key::DISPLAY);
    c.calibration =
        TcfDataList::ReadCalibrations(obj, key::CALIBRATION, key::PATTERN, key::EXPRESSION);
    c.values = TcfDataList::ReadValueRec(obj, key::VALUES);
    c.exec = TcfDataList::ReadStringList(obj, key::EXEC);
    c.execParams = TcfDataList::ReadStringList(obj, key::EXEC_PARAMS);
    c.execSeparator = TcfDataList::ReadStringValue(obj, key::EXEC_SEPARATOR);
    c.text = TcfDataList::ReadStringValue(obj, key::TEXT);
    c.number = TcfDataList::ReadStringValue(obj, key::NUMBER);
    c.where = TcfDataList::ReadStringValue(obj, key::WHERE);
    c.file = TcfDataList::ReadStringList(obj, key::FILE);
    c.fileExtension = TcfDataList::ReadStringValue(obj, key::FILE_EXTENSION);
    c.emptyReason = TcfDataList::ReadStringList(obj, key::EMPTY_REASON);
    return c;
}

} // namespace

// An id, name, path or display alone does not count, nor does a calibration without a unit: one
// with only a pattern and an expression leaves this false.
bool TcfDataListContents::presents() const {
    if (!text.empty() || !number.empty() || !where.empty() || !file.empty()) return true;
    for (const TcfValueRec& v : values)
        if (!v.label.empty() || !v.unit.empty() || !v.scale.empty() || v.hidden ||
            !v.unlessSameAs.empty())
            return true;
    for (const TcfCalibration& c : calibration.settings)
        if (!c.unit.empty()) return true;
    return false;
}

const TcfValueRec* TcfDataListContents::findByID(std::string_view wanted) const {
    // With duplicate ids the earliest entry wins. The pointer leads into values, so it holds only
    // until that vector changes or goes away.
    for (const TcfValueRec& v : values)
        if (support::equalsFoldAZ(v.id, wanted)) return &v;
    return nullptr;
}

std::unique_ptr<TcfDataList> TcfDataList::cfReadDataLists(const std::string& path) {
    const auto bytes = support::readFileShared(path);
    if (!bytes) return nullptr;
    return cfReadDataListsFromBytes(*bytes);
}

std::unique_ptr<TcfDataList> TcfDataList::cfReadDataListsFromBytes(std::string_view bytes) {
    const auto doc = support::JsonDocument::parse(support::ansiToUtf8(bytes));
    if (!doc || !doc->root().isObject()) return nullptr;
    const auto lists = doc->root().find(key::LISTS);
    // An empty array counts as no configuration, but one with elements that are all skipped below
    // still gives a result, with no items.
    if (!lists || !lists->isArray() || lists->size() == 0) return nullptr;

    auto result = std::make_unique<TcfDataList>();
    for (JsonValue element : *lists) {
        if (!element.isObject()) continue;
        TcfDataListRec rec;
        rec.id = ReadStringValue(element, key::ID);
        rec.cmd = ReadStringList(element, key::CMD);
        rec.timelimit = ReadIntValue(element, key::TIMELIMIT);
        rec.waittimer = ReadIntValue(element, key::WAITTIMER);
        forEachObject(element, key::CONTENTS,
                      [&](const JsonValue& c) { rec.contents.push_back(readContents(c)); });
        result->items.push_back(std::move(rec));
    }
    return result;
}

std::string TcfDataList::ReadStringValue(const Json& obj, std::string_view id) {
    const auto member = obj.find(id);
    if (!member) return {};
    // A member that has no text reads the same as a missing one, so callers see an empty string
    // for both.
    return support::jsonText(*member).value_or(std::string());
}

int32_t TcfDataList::ReadIntValue(const Json& obj, std::string_view id) {
    const auto member = obj.find(id);
    if (!member || !member->isNumber()) return 0;
    const std::string_view literal = member->text();
    int32_t value = 0;
    const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // The number must use up the whole literal: "30" gives 30, "1.5" stops at the point and gives
    // 0, and "3000000000" is out of range and gives 0.
    if (r.ec != std::errc() || r.ptr != literal.data() + literal.size()) return 0;
    return value;
}

StringList TcfDataList::ReadStringList(const Json& obj, std::string_view id) {
    StringList out;
    const auto array = obj.find(id);
    if (!array || !array->isArray()) return out;
    for (JsonValue element : *array)
        if (auto text = support::jsonText(element)) out.push_back(std::move(*text));
    return out;
}

std::vector<TcfValueRec> TcfDataList::ReadValueRec(const Json& obj, std::string_view id) {
    std::vector<TcfValueRec> out;
    forEachObject(obj, id, [&](const JsonValue& v) {
        TcfValueRec rec{ReadStringValue(v, key::ID), ReadStringValue(v, key::NAME),
                        ReadStringList(v, key::PATH)};
        rec.label = ReadStringValue(v, key::LABEL);
        rec.unit = ReadStringValue(v, key::UNIT);
        rec.scale = ReadStringValue(v, key::SCALE);
        rec.hidden = ReadTruthValue(v, key::HIDDEN);
        rec.unlessSameAs = ReadStringValue(v, key::UNLESS_SAME_AS);
        out.push_back(std::move(rec));
    });
    return out;
}

TcfCalibrations TcfDataList::ReadCalibrations(const Json& obj, std::string_view id,
                                              std::string_view pat, std::string_view exp) {
    TcfCalibrations out;
    forEachObject(obj, id, [&](const JsonValue& c) {
        // The caller chooses the keys for the pattern and the expression, while the unit's key is
        // fixed.
        TcfCalibration calibration{ReadStringValue(c, pat), ReadStringValue(c, exp),
                                   ReadStringValue(c, key::UNIT)};
        // The length is that of the decoded UTF-8 text in bytes: 1024 is still accepted, 1025 is
        // not.
        if (calibration.expression.size() > MAX_EXPRESSION_LENGTH) {
            // Swapping with an empty string lets go of the long text's memory, which clear() may
            // keep.
            std::string().swap(calibration.expression);
            calibration.expressionRefused = true;
        }
        // A refused calibration is still added, with its pattern and unit, so that the flag can be
        // seen where the pattern applies.
        out.settings.push_back(std::move(calibration));
    });
    return out;
}

bool TcfDataList::ReadTruthValue(const Json& obj, std::string_view id) {
    const auto member = obj.find(id);
    // The string "true" and the number 1 have other kinds and so give false, as a missing key
    // does.
    return member && member->kind() == support::JsonKind::True;
}

} // namespace talvix::config
