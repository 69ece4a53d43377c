/*
 * Compares a parsed object with its schema and reports members that are repeated, unknown or of
 * the wrong kind. Control goes round in a circle: lintObject finds the key, member switches on its
 * kind, and records calls lintObject again for each object in an array, followed by the checks
 * that sort of record has beyond its keys. The place text grows on the way down, so a problem deep
 * inside carries its full path, such as lists[0].timelimit.
 */
#include "LintKeys.h"
#include "DocumentPaths.h"
#include "LintLists.h"
#include "LintPresentation.h"
#include "LintSpelling.h"
#include "LintValues.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace talvix::check {

using support::JsonKind;
using support::JsonValue;

namespace {

using Kind = config::KeyKind;
using Key = config::ConfigKey;
using Schema = config::ConfigSchema;

const char* kindName(JsonKind k) {
    switch (k) {
    case JsonKind::Null:
        return "null";
    case JsonKind::False:
    case JsonKind::True:
        return "a truth value";
    case JsonKind::Number:
        return "a number";
    case JsonKind::String:
        return "a text";
    case JsonKind::Array:
        return "an array";
    default:
        return "an object";
    }
}

// The literal must be used up to its last character: "12" passes, "1.5" and "1e3" stop early at
// the point or the e, and "3000000000" is out of range.
bool isWhole32(std::string_view literal) {
    int32_t v = 0;
    const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), v);
    return r.ec == std::errc() && r.ptr == literal.data() + literal.size();
}

void elementsOfTextList(const JsonValue& v, const std::string& place, Report& report) {
    size_t i = 0;
    for (JsonValue e : v) {
        // A number passes as a text here, as it does for Kind::Text.
        if (!e.isString() && !e.isNumber())
            report.problem(place + "[" + std::to_string(i) + "] is " + kindName(e.kind()) +
                           ": skipped");
        // Skipped elements count too, so the index in a problem is the element's place in the
        // file.
        ++i;
    }
}

// k.records must point to the elements' schema: it is dereferenced for each object found.
void records(const JsonValue& v, const Key& k, const std::string& place, Report& report) {
    if (!v.isArray()) {
        report.problem(place + " is " + kindName(v.kind()) +
                       ", not an array: the plugin reads none");
        return;
    }
    size_t i = 0;
    for (JsonValue e : v) {
        const std::string at = place + "[" + std::to_string(i++) + "]";
        if (!e.isObject()) {
            report.problem(at + " is " + kindName(e.kind()) + ", not an object: skipped");
            continue;
        }
        // The comparisons after this call go by the schema's address. A key that pointed to a copy
        // of LIST_KEYS would still have its members checked here but would miss lintTimeLimits.
        lintObject(e, *k.records, at, report);
        // A record's checks beyond its keys; a list's time limit depends on the lists beside it.
        if (k.records == &config::CALIBRATION_KEYS) lintCalibration(e, at, report);
        if (k.records == &config::LIST_KEYS) lintTimeLimits(e, at, v, report);
        if (k.records == &config::VALUE_KEYS) lintValueEntry(e, at, report);
        if (k.records == &config::CONTENTS_KEYS) {
            lintPresentation(e, at, report);
            memberUnits(e, at, report);
        }
    }
}

void member(const JsonValue& v, const Key& k, const std::string& place, Report& report) {
    switch (k.kind) {
    case Kind::Ignored:
        return;
    case Kind::Text:
        if (!v.isString() && !v.isNumber())
            report.problem(place + " is " + kindName(v.kind()) +
                           ", not a text: the plugin reads the empty text");
        return;
    case Kind::Truth:
        if (v.kind() != JsonKind::True && v.kind() != JsonKind::False)
            report.problem(place + " is " + kindName(v.kind()) +
                           ", not true or false: the plugin reads false");
        return;
    case Kind::Whole:
        // The kind is tested before the literal, so a quoted "5" is reported as a text though its
        // characters form a whole number.
        if (!v.isNumber() || !isWhole32(v.text()))
            report.problem(place + " is " +
                           (v.isNumber() ? std::string("not a whole number within 32 bits")
                                         : std::string(kindName(v.kind()))) +
                           ": the plugin reads 0");
        return;
    case Kind::TextList:
        if (!v.isArray()) {
            report.problem(place + " is " + kindName(v.kind()) +
                           ", not a list: the plugin reads an empty list");
            return;
        }
        elementsOfTextList(v, place, report);
        return;
    case Kind::Records:
        records(v, k, place, report);
        return;
    }
}

} // namespace

// Goes by the members that are there: a key of the schema that the object lacks is not reported,
// and an empty object gives no problem.
void lintObject(const JsonValue& obj, const Schema& schema, const std::string& where,
                Report& report) {
    std::set<std::string> seen;
    for (JsonValue m : obj) {
        const std::string key(m.key());
        const std::string place = where.empty() ? key : where + "." + key;
        // A repeated key gets this one problem and no further check, as its value is not the one
        // that counts. Unknown keys are entered too, so a second copy of one is reported as a
        // repeat.
        if (!seen.insert(key).second) {
            report.problem(place + " is given twice: the first counts");
            continue;
        }
        const auto k = std::find_if(schema.keys.begin(), schema.keys.end(),
                                    [&](const Key& x) { return key == x.name; });
        if (k == schema.keys.end()) {
            // Empty when no key of the schema is near enough; the problem then makes no
            // suggestion.
            const std::string meant = likelyKey(key, schema);
            report.problem(
                place + " is not a key the plugin knows" +
                (meant.empty() ? std::string() : " (did you mean " + quoted(meant) + "?)") +
                "; it is ignored");
            continue;
        }
        member(m, *k, place, report);
    }
}

} // namespace talvix::check
