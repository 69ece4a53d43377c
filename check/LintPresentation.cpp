/*
 * Checks a contents entry's presentation against the names its own value entries give.
 * lintPresentation gathers these names in a set, then looks up in it what text, display, number
 * and where refer to; a name outside the set is a problem. fileLike checks file and
 * file-extension, which do not depend on the set. Members that are absent or of an unsuitable kind
 * are passed over here.
 */
#include "LintPresentation.h"

#include "config/ConfigKeys.h"
#include "config/ConfigTypes.h"
#include "support/JsonText.h"
#include "tree/Presentation.h"

#include <algorithm>
#include <set>

namespace talvix::check {

using support::JsonValue;

namespace {

// A file-like item's extension: one its name can carry whole, and only with a file. The
// file's path starts at the item's object, whose members have names: a number first
// reaches nothing, and every item is dropped.
void fileLike(const JsonValue& entry, const std::string& at, Report& report) {
    // Only the first element is judged, as the loop breaks after it; an empty array runs no round
    // and gives no problem.
    if (const auto file = entry.find(config::key::FILE); file && file->isArray())
        for (JsonValue first : *file) {
            if (first.isNumber())
                report.problem(at + ".file starts with the number " + std::string(first.text()) +
                               ": an item is an object, whose members have names, so the "
                               "path reaches no lines and every item is dropped");
            break;
        }
    const auto extension = entry.find(config::key::FILE_EXTENSION);
    // jsonText's result is dereferenced below, so only a text or a number may get past this line.
    if (!extension || !(extension->isString() || extension->isNumber())) return;
    const std::string text = *support::jsonText(*extension);
    // The default: no extension, which needs no file and no words.
    if (text.empty()) return;
    // Does not return, so one extension can be reported twice: for the missing file and for its
    // characters.
    if (config::TcfDataList::ReadStringList(entry, config::key::FILE).empty())
        report.problem(at + ".file-extension " + quoted(text) +
                       " without a file: the items are no files, and their names carry no "
                       "extension");
    // The ranges are spelled out to keep to ASCII whatever the locale: "mp3" passes, while
    // "tar.gz" fails at the point.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (!plain)
        report.problem(at + ".file-extension " + quoted(text) +
                       " is not letters and digits alone: a name cannot carry it as it "
                       "stands (a \".\", \"/\", \",\" or \"\\\" is replaced)");
}

} // namespace

// The attribute names an entry's items can have, and whether its text and number name only
// those.
void lintPresentation(const JsonValue& entry, const std::string& at, Report& report) {
    std::set<std::string> names;
    // Has to be complete before the lookups below, or a name given by a later value entry would be
    // reported as unknown.
    if (const auto values = entry.find(config::key::VALUES); values && values->isArray())
        for (JsonValue v : *values) {
            if (!v.isObject()) continue;
            const std::string id = config::TcfDataList::ReadStringValue(v, config::key::ID);
            const std::string name = config::TcfDataList::ReadStringValue(v, config::key::NAME);
            // The name replaces the id instead of joining it: a value with id "size" and name
            // "Total" enters only "Total", so a display of "size" is a problem. The lookups are
            // exact, and "total" would miss as well.
            names.insert(name.empty() ? id : name);
        }
    if (const auto text = entry.find(config::key::TEXT); text && text->isString()) {
        std::vector<std::string> used;
        // Gives two results: the returned text tells what is wrong with the template, empty if
        // nothing is, and used receives the names in it. The names are looked up even when there
        // is a problem, so one text can give several reports.
        const std::string problem = tree::templateProblem(text->text(), &used);
        if (!problem.empty())
            report.problem(at + ".text " + quoted(std::string(text->text())) + " has " + problem +
                           ": what follows it is left out");
        for (const std::string& name : used)
            if (names.count(name) == 0)
                report.problem(at + ".text names {" + name +
                               "}, which no value entry gives: it is always missing");
    }
    if (const auto display = entry.find(config::key::DISPLAY); display && display->isString()) {
        const std::string name(display->text());
        // An empty text names no attribute and is no problem; number and where below follow the
        // same rule.
        if (!name.empty() && names.count(name) == 0)
            report.problem(at + ".display " + quoted(name) +
                           " is not an attribute any value entry gives: the items show no "
                           "value");
    }
    if (const auto number = entry.find(config::key::NUMBER); number && number->isString()) {
        const std::string name(number->text());
        if (!name.empty() && names.count(name) == 0)
            report.problem(at + ".number " + quoted(name) +
                           " is not an attribute any value entry gives: the items have no "
                           "number");
    }
    fileLike(entry, at, report);
    if (const auto where = entry.find(config::key::WHERE); where && where->isString()) {
        const std::string name(where->text());
        if (!name.empty() && names.count(name) == 0)
            report.problem(at + ".where " + quoted(name) +
                           " is not an attribute any value entry gives: the Where field "
                           "stays empty");
    }
}

} // namespace talvix::check
