/*
 * Tests the values of a configuration entry and adds a line to the caller's Report for each one
 * that would not work as written. Both entry points check the unit first, then hand the remaining
 * texts to the scale reader, the regex compiler or the expression parser and report what these
 * refuse. Findings go only into the report, and a member that is absent or of an unexpected JSON
 * type is passed over.
 */
#include "LintValues.h"
#include "LintSpelling.h"

#include "config/ConfigKeys.h"
#include "config/ConfigTypes.h"
#include "expr/MathExpParser.h"
#include "support/JsonText.h"
#include "support/NumberText.h"
#include "support/Regex.h"
#include "tree/DataStorage.h"
#include "tree/Units.h"

namespace talvix::check {

using support::JsonValue;

namespace {

// A unit that looks like a misspelt one of ours; any other text is a label of its own.
void unit(const JsonValue& obj, const std::string& at, Report& report) {
    const auto u = obj.find(config::key::UNIT);
    if (!u || !u->isString()) return;
    const std::string given(u->text());
    // Exact matches are looked for in a full pass of their own: otherwise a known unit that
    // differs from another known one by a letter or two could be reported as its misspelling.
    for (std::string_view known : tree::KNOWN_UNITS) {
        if (given == known) return;
    }
    for (std::string_view known : tree::KNOWN_UNITS) {
        // Up to two edits count as a misspelling, and the first known unit within that reach is
        // suggested, so the order of KNOWN_UNITS decides when several are near.
        if (editDistance(foldedName(given), std::string(known)) < 3) {
            report.problem(at + ".unit " + quoted(given) +
                           " is not a unit the plugin "
                           "knows (did you mean " +
                           quoted(std::string(known)) +
                           "?): it is written after the number as it stands");
            return;
        }
    }
}

} // namespace

void lintValueEntry(const JsonValue& v, const std::string& at, Report& report) {
    unit(v, at, report);
    const auto scale = v.find(config::key::SCALE);
    // The type test has to come first, because the result of jsonText is dereferenced without a
    // check of its own.
    if (scale && (scale->isString() || scale->isNumber()) &&
        !tree::readScale(*support::jsonText(*scale)))
        report.problem(at + ".scale " + quoted(std::string(scale->text())) +
                       (support::beyondDoubleRange(scale->text())
                            ? " is beyond the range of numbers"
                            : " is not a number") +
                       ": the attribute is shown as it stands");
}

void lintCalibration(const JsonValue& c, const std::string& at, Report& report) {
    unit(c, at, report);
    if (const auto pattern = c.find(config::key::PATTERN); pattern && pattern->isString()) {
        size_t offset = 0;
        const std::string error = support::Regex::compileError(pattern->text(), &offset);
        // An empty error text means that the pattern compiled; offset is of use only when it did
        // not.
        if (!error.empty())
            report.problem(at + ".pattern " + quoted(std::string(pattern->text())) +
                           " does not compile: " + error + " at offset " + std::to_string(offset) +
                           "; it matches nothing");
    }
    if (const auto e = c.find(config::key::EXPRESSION); e && (e->isString() || e->isNumber())) {
        if (e->text().size() > config::MAX_EXPRESSION_LENGTH) {
            report.problem(at + ".expression is " + std::to_string(e->text().size()) +
                           " bytes long, more than the " +
                           std::to_string(config::MAX_EXPRESSION_LENGTH) +
                           " the plugin reads: it is refused, and the values keep their raw text");
            // Leaving here keeps an overlong expression away from the parser; no later check is
            // skipped, as the expression is the last one.
            return;
        }
        // The expression is tried out with 1000 in the value's place, so a failure that only other
        // values cause is not found here.
        const std::string sample = tree::calibrationExpression(std::string(e->text()), 1000);
        try {
            const expr::TExpressionParser parser('.', 2);
            parser.ParseExpressionToString(sample);
        } catch (const expr::ExpressionError& error) {
            report.problem(at + ".expression " + quoted(std::string(e->text())) +
                           " fails for the value 1000 (" + error.what() +
                           "): values keep their raw text");
        }
    }
}

} // namespace talvix::check
