#include "ConfigTypes.h"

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
    const auto array = obj.find(id);
    if (!array || !array->isArray()) return;
    for (JsonValue element : *array)
        if (element.isObject()) f(element);
}

TcfDataListContents readContents(const JsonValue& obj) {
    TcfDataListContents c;
    c.id = TcfDataList::ReadStringValue(obj, "id");
    c.path = TcfDataList::ReadStringList(obj, "path");
    c.primary = TcfDataList::ReadStringList(obj, "primary");
    c.display = TcfDataList::ReadStringValue(obj, "display");
    c.calibration = TcfDataList::ReadCalibrations(obj, "calibration", "pattern", "expression");
    c.values = TcfDataList::ReadValueRec(obj, "values");
    c.exec = TcfDataList::ReadStringList(obj, "exec");
    c.execParams = TcfDataList::ReadStringList(obj, "exec-params");
    c.execSeparator = TcfDataList::ReadStringValue(obj, "exec-separator");
    c.text = TcfDataList::ReadStringValue(obj, "text");
    c.number = TcfDataList::ReadStringValue(obj, "number");
    c.where = TcfDataList::ReadStringValue(obj, "where");
    c.file = TcfDataList::ReadStringList(obj, "file");
    c.fileExtension = TcfDataList::ReadStringValue(obj, "file-extension");
    c.emptyReason = TcfDataList::ReadStringList(obj, "empty-reason");
    return c;
}

} // namespace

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
    const auto lists = doc->root().find("lists");
    if (!lists || !lists->isArray() || lists->size() == 0) return nullptr;

    auto result = std::make_unique<TcfDataList>();
    for (JsonValue element : *lists) {
        if (!element.isObject()) continue;
        TcfDataListRec rec;
        rec.id = ReadStringValue(element, "id");
        rec.cmd = ReadStringList(element, "cmd");
        rec.timelimit = ReadIntValue(element, "timelimit");
        rec.waittimer = ReadIntValue(element, "waittimer");
        forEachObject(element, "contents",
                      [&](const JsonValue& c) { rec.contents.push_back(readContents(c)); });
        result->items.push_back(std::move(rec));
    }
    return result;
}

std::string TcfDataList::ReadStringValue(const Json& obj, std::string_view id) {
    const auto member = obj.find(id);
    if (!member) return {};
    return support::jsonText(*member).value_or(std::string());
}

int32_t TcfDataList::ReadIntValue(const Json& obj, std::string_view id) {
    const auto member = obj.find(id);
    if (!member || !member->isNumber()) return 0;
    const std::string_view literal = member->text();
    int32_t value = 0;
    const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), value);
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
        TcfValueRec rec{ReadStringValue(v, "id"), ReadStringValue(v, "name"),
                        ReadStringList(v, "path")};
        rec.label = ReadStringValue(v, "label");
        rec.unit = ReadStringValue(v, "unit");
        rec.scale = ReadStringValue(v, "scale");
        rec.hidden = ReadTruthValue(v, "hidden");
        rec.unlessSameAs = ReadStringValue(v, "unless-same-as");
        out.push_back(std::move(rec));
    });
    return out;
}

TcfCalibrations TcfDataList::ReadCalibrations(const Json& obj, std::string_view id,
                                              std::string_view pat, std::string_view exp) {
    TcfCalibrations out;
    forEachObject(obj, id, [&](const JsonValue& c) {
        TcfCalibration calibration{ReadStringValue(c, pat), ReadStringValue(c, exp),
                                   ReadStringValue(c, "unit")};
        if (calibration.expression.size() > MAX_EXPRESSION_LENGTH) {
            std::string().swap(calibration.expression);
            calibration.expressionRefused = true;
        }
        out.settings.push_back(std::move(calibration));
    });
    return out;
}

bool TcfDataList::ReadTruthValue(const Json& obj, std::string_view id) {
    const auto member = obj.find(id);
    return member && member->kind() == support::JsonKind::True;
}

} // namespace talvix::config
