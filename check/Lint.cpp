/*
 * Judges a configuration's bytes in a fixed order, from byte-order mark and syntax to the top
 * value, its keys and its lists, and returns what is left to use. What makes the whole file
 * unusable goes through the lambda none, which reports it and gives the verdict. Problems that
 * lintObject finds in the keys do not change the verdict.
 */
#include "Lint.h"
#include "LintKeys.h"
#include "SyntaxPlace.h"

#include "config/ConfigKeys.h"
#include "support/Ansi.h"
#include "support/JsonDocument.h"

#include <nlohmann/json.hpp>

namespace talvix::check {

using support::JsonValue;

FileVerdict lintConfiguration(const std::string& bytes, Report& report) {
    report.line("file: " + std::to_string(bytes.size()) + " bytes, read as the plugin reads it (" +
                support::ansiEncodingName() + ")");
    // Looked for in the raw bytes, since the conversion may turn these three into other text.
    const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string text = support::ansiToUtf8(bytes);
    const auto doc = support::JsonDocument::parse(text);
    report.line("problems:");
    // The report may already hold problems; "none" is printed only if this call adds no more.
    const size_t before = report.problems();
    const auto none = [&](const std::string& why) {
        report.problem(why);
        report.line("no configuration: the plugin shows the local drive with only its ~UPDATE~ "
                    "entry");
        return FileVerdict::NoConfiguration;
    };
    if (bom)
        return none("the file starts with a UTF-8 byte-order mark, which the plugin reads as "
                    "text: save the file without it");
    if (!doc) {
        // The first parser gives no reason, so a second one reads the same text: it either throws
        // with the place of the error or accepts the text and names its type.
        try {
            const auto parsed = nlohmann::json::parse(text);
            return none(std::string("the file is not one JSON value: it is read as ") +
                        parsed.type_name());
        } catch (const nlohmann::json::parse_error& e) {
            const std::string member = memberAtError(text);
            // The parser counts bytes from 1, so byte 5 becomes offset 4; a 0 stays 0 instead of
            // wrapping round.
            return none("syntax error at " + position(text, e.byte > 0 ? e.byte - 1 : 0) +
                        (member.empty() ? std::string() : ", in " + member) + " (" + e.what() +
                        ")");
        }
    }
    const JsonValue root = doc->root();
    if (!root.isObject()) return none("the top value is not an object");
    lintObject(root, config::TOP_KEYS, "", report);
    const auto lists = root.find(config::key::LISTS);
    if (!lists) return none("\"lists\" is missing");
    if (!lists->isArray()) return none("\"lists\" is not an array");
    if (lists->size() == 0) return none("\"lists\" is empty");
    size_t usable = 0;
    for (JsonValue l : *lists)
        if (l.isObject()) ++usable;
    if (report.problems() == before) report.line("none", 1);
    if (usable == 0) {
        report.line("\"lists\" holds no object: a configuration without data lists");
        return FileVerdict::NoDataLists;
    }
    return FileVerdict::Usable;
}

} // namespace talvix::check
