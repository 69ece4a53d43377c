/*
 * Follows the names in a contents entry through the table of the core's members and reports units
 * that disagree with it. memberUnits resolves the entry's own path to the member that holds the
 * items, then walks on from there with each value's id and path. The unit of the member found is
 * turned into the plugin's word by shownAs and compared with the configured one. What cannot be
 * resolved is passed over without a report.
 */
#include "DocumentPaths.h"

#include "config/ConfigKeys.h"
#include "config/ConfigTypes.h"
#include "tree/Units.h"

namespace talvix::check {

namespace {

using members::Holder;
using members::Member;
using members::Unit;

// A unit word of the plugin's; one it does not know is no constant.
consteval std::string_view known(std::string_view word) {
    for (std::string_view k : tree::KNOWN_UNITS)
        if (k == word) return k;
    // known runs at compile time only, so reaching this throw stops the build: shownAs cannot use
    // a word that KNOWN_UNITS lacks.
    throw "not a unit of the plugin's";
}

// The plugin's unit that shows a member of this unit as it is meant, or empty.
std::string_view shownAs(Unit unit) {
    switch (unit) {
    case Unit::Bytes:
        return known("bytes");
    case Unit::Percent:
        return known("percent");
    case Unit::Celsius:
        return known("celsius");
    case Unit::Hours:
        return known("hours");
    case Unit::Count:
        return known("count");
    case Unit::Flag:
        return known("yesno");
    case Unit::Verdict:
        return known("verdict");
    default:
        // Empty tells memberUnits that no word fits, and it then reports nothing.
        return {};
    }
}

// The member `names` reach from an object of `holder`, each name but the last holding members.
const Member* walk(Holder holder, const std::vector<std::string>& names) {
    const Member* m = nullptr;
    for (const std::string& name : names) {
        if (m != nullptr) holder = m->holds;
        if (holder == Holder::None) return nullptr;
        m = members::findMember(holder, name);
        if (m == nullptr) return nullptr;
    }
    // Still null when there were no names at all.
    return m;
}

} // namespace

const Member* memberAtPath(const std::vector<std::string>& path) {
    return walk(Holder::Document, path);
}

void memberUnits(const support::JsonValue& entry, const std::string& at, Report& report) {
    using config::TcfDataList;
    const Member* items = memberAtPath(TcfDataList::ReadStringList(entry, config::key::PATH));
    if (items == nullptr || items->holds == Holder::None) return;
    const auto calibration = entry.find(config::key::CALIBRATION);
    const bool calibrated = calibration && calibration->isArray() && calibration->size() > 0;
    const auto values = entry.find(config::key::VALUES);
    if (!values || !values->isArray()) return;
    size_t i = 0;
    for (support::JsonValue v : *values) {
        const std::string place = at + ".values[" + std::to_string(i++) + "]";
        if (!v.isObject()) continue;
        const std::string unit = TcfDataList::ReadStringValue(v, config::key::UNIT);
        // A scale makes another figure of it; a calibration gives the value its own unit.
        if (unit.empty() || !TcfDataList::ReadStringValue(v, config::key::SCALE).empty()) continue;
        const std::string id = TcfDataList::ReadStringValue(v, config::key::ID);
        const std::string name = TcfDataList::ReadStringValue(v, config::key::NAME);
        // The name goes before the id: in a calibrated entry, id "raw" with name "value" is
        // skipped, while id "value" with name "raw" is checked.
        if (calibrated && (name.empty() ? id : name) == "value") continue;
        // The id is the first step from the item and the path goes on from it: id "a" with path
        // ["b"] walks a, then b.
        std::vector<std::string> names{id};
        for (const std::string& p : TcfDataList::ReadStringList(v, config::key::PATH))
            names.push_back(p);
        const Member* m = walk(items->holds, names);
        if (m == nullptr) continue;
        const std::string_view own = shownAs(m->unit);
        bool ours = false;
        for (std::string_view k : tree::KNOWN_UNITS)
            ours = ours || k == unit;
        // Only a known word that differs counts: for a member in bytes, "percent" is reported,
        // while "bytes" or a word outside KNOWN_UNITS is not.
        if (!ours || own.empty() || own == unit) continue;
        report.problem(place + ".unit " + quoted(unit) + " does not fit " + m->name + " of " +
                       members::holderTitle(m->holder) + ", which the core gives in " +
                       members::unitWord(m->unit) + ": it is shown as " + unit + " all the same (" +
                       quoted(std::string(own)) + " shows it as meant)");
    }
}

} // namespace talvix::check
