#include "Lint.h"
#include "DocumentPaths.h"
#include "SyntaxPlace.h"

#include "config/ConfigKeys.h"
#include "expr/MathExpParser.h"
#include "support/Ansi.h"
#include "support/JsonDocument.h"
#include "support/JsonText.h"
#include "support/NumberText.h"
#include "support/Regex.h"
#include "tree/DataStorage.h"
#include "tree/Presentation.h"
#include "tree/Units.h"

#include <nlohmann/json.hpp>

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
const Schema& CALIBRATION = config::CALIBRATION_KEYS;
const Schema& VALUE = config::VALUE_KEYS;
const Schema& CONTENTS = config::CONTENTS_KEYS;
const Schema& LIST = config::LIST_KEYS;
const Schema& TOP = config::TOP_KEYS;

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

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
}

size_t distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The known key a misspelt one most likely meant, or empty.
std::string likelyKey(const std::string& key, const Schema& schema) {
    std::string best;
    size_t bestDistance = 3;
    for (const Key& k : schema.keys) {
        const size_t d = distance(lower(key), lower(k.name));
        if (d < bestDistance) best = k.name, bestDistance = d;
    }
    return best;
}

bool isWhole32(std::string_view literal) {
    int32_t v = 0;
    const auto r = std::from_chars(literal.data(), literal.data() + literal.size(), v);
    return r.ec == std::errc() && r.ptr == literal.data() + literal.size();
}

class Linter {
  public:
    explicit Linter(Report& r) : report_(r) {}

    void object(const JsonValue& obj, const Schema& schema, const std::string& where) {
        std::set<std::string> seen;
        for (JsonValue member : obj) {
            const std::string key(member.key());
            const std::string place = where.empty() ? key : where + "." + key;
            if (!seen.insert(key).second) {
                report_.problem(place + " is given twice: the first counts");
                continue;
            }
            const auto k = std::find_if(schema.keys.begin(), schema.keys.end(),
                                        [&](const Key& x) { return key == x.name; });
            if (k == schema.keys.end()) {
                const std::string meant = likelyKey(key, schema);
                report_.problem(
                    place + " is not a key the plugin knows" +
                    (meant.empty() ? std::string() : " (did you mean " + quoted(meant) + "?)") +
                    "; it is ignored");
                continue;
            }
            member_(member, *k, place);
        }
    }

    std::vector<std::string> patternsChecked;

  private:
    void member_(const JsonValue& v, const Key& k, const std::string& place) {
        switch (k.kind) {
        case Kind::Ignored:
            return;
        case Kind::Text:
            if (!v.isString() && !v.isNumber())
                report_.problem(place + " is " + kindName(v.kind()) +
                                ", not a text: the plugin reads the empty text");
            return;
        case Kind::Truth:
            if (v.kind() != JsonKind::True && v.kind() != JsonKind::False)
                report_.problem(place + " is " + kindName(v.kind()) +
                                ", not true or false: the plugin reads false");
            return;
        case Kind::Whole:
            if (!v.isNumber() || !isWhole32(v.text()))
                report_.problem(place + " is " +
                                (v.isNumber() ? std::string("not a whole number within 32 bits")
                                              : std::string(kindName(v.kind()))) +
                                ": the plugin reads 0");
            return;
        case Kind::TextList:
            if (!v.isArray()) {
                report_.problem(place + " is " + kindName(v.kind()) +
                                ", not a list: the plugin reads an empty list");
                return;
            }
            elementsOfTextList(v, place);
            return;
        case Kind::Records: {
            if (!v.isArray()) {
                report_.problem(place + " is " + kindName(v.kind()) +
                                ", not an array: the plugin reads none");
                return;
            }
            size_t i = 0;
            for (JsonValue e : v) {
                const std::string at = place + "[" + std::to_string(i++) + "]";
                if (!e.isObject()) {
                    report_.problem(at + " is " + kindName(e.kind()) + ", not an object: skipped");
                    continue;
                }
                object(e, *k.records, at);
                if (k.records == &CALIBRATION) calibration(e, at);
                if (k.records == &LIST) limits(e, at, v);
                if (k.records == &VALUE) valueEntry(e, at);
                if (k.records == &CONTENTS) {
                    presentation(e, at);
                    memberUnits(e, at, report_);
                }
            }
            return;
        }
        }
    }

    void elementsOfTextList(const JsonValue& v, const std::string& place) {
        size_t i = 0;
        for (JsonValue e : v) {
            if (!e.isString() && !e.isNumber())
                report_.problem(place + "[" + std::to_string(i) + "] is " + kindName(e.kind()) +
                                ": skipped");
            ++i;
        }
    }

    // A list's command words, as the plugin reads them: they name its run.
    static std::vector<std::string> commandWords(const JsonValue& list) {
        std::vector<std::string> words;
        if (const auto cmd = list.find(config::key::CMD); cmd && cmd->isArray())
            for (JsonValue w : *cmd)
                if (w.isString() || w.isNumber()) words.emplace_back(w.text());
        return words;
    }

    static std::string listName(const JsonValue& list, size_t index) {
        const auto id = list.find(config::key::ID);
        if (id && (id->isString() || id->isNumber()) && !id->text().empty())
            return quoted(std::string(id->text()));
        return "lists[" + std::to_string(index) + "]";
    }

    // What a time limit of 0 empties: the run is made by the first list that names its command,
    // and every list that shares the run gets its output.
    std::string whatTimesOut(const JsonValue& list, const JsonValue& lists) {
        const auto words = commandWords(list);
        std::vector<std::string> sharing;
        size_t index = 0;
        bool first = true;
        for (JsonValue other : lists) {
            if (other.isObject() && commandWords(other) == words) {
                const bool self = other == list;
                if (sharing.empty() && !self) first = false;
                sharing.push_back(listName(other, index));
            }
            ++index;
        }
        if (!first)
            return ": it does not count, as " + sharing.front() +
                   " makes the same run first with its own time limit";
        if (sharing.size() < 2) return ": the run times out at once and the list shows nothing";
        std::string names;
        for (size_t i = 0; i < sharing.size(); ++i)
            names += (i == 0 ? "" : i + 1 == sharing.size() ? " and " : ", ") + sharing[i];
        return ": the run times out at once, and the sections of every list that shares it (" +
               names + ") show nothing";
    }

    void limits(const JsonValue& list, const std::string& at, const JsonValue& lists) {
        const auto t = list.find(config::key::TIMELIMIT);
        const auto w = list.find(config::key::WAITTIMER);
        const auto whole = [](const std::optional<JsonValue>& m) -> std::optional<int32_t> {
            if (!m || !m->isNumber() || !isWhole32(m->text())) return std::nullopt;
            int32_t v = 0;
            std::from_chars(m->text().data(), m->text().data() + m->text().size(), v);
            return v;
        };
        const auto tl = whole(t);
        if (!tl || *tl == 0)
            report_.problem(at + ".timelimit " + (t ? "reads as 0" : "is missing") +
                            whatTimesOut(list, lists));
        else if (*tl < 0)
            report_.problem(at + ".timelimit is negative: every run counts as timed out");
        if (whole(w) == -1)
            report_.problem(at + ".waittimer is -1: the first wait has no end, so the time limit "
                                 "no longer bounds the run");
    }

    // A unit that looks like a misspelt one of ours; any other text is a label of its own.
    void unit(const JsonValue& obj, const std::string& at) {
        const auto u = obj.find(config::key::UNIT);
        if (!u || !u->isString()) return;
        const std::string given(u->text());
        for (std::string_view known : tree::KNOWN_UNITS) {
            if (given == known) return;
        }
        for (std::string_view known : tree::KNOWN_UNITS) {
            if (distance(lower(given), std::string(known)) < 3) {
                report_.problem(at + ".unit " + quoted(given) +
                                " is not a unit the plugin "
                                "knows (did you mean " +
                                quoted(std::string(known)) +
                                "?): it is written after the number as it stands");
                return;
            }
        }
    }

    void valueEntry(const JsonValue& v, const std::string& at) {
        unit(v, at);
        const auto scale = v.find(config::key::SCALE);
        if (scale && (scale->isString() || scale->isNumber()) &&
            !tree::readScale(*support::jsonText(*scale)))
            report_.problem(at + ".scale " + quoted(std::string(scale->text())) +
                            (support::beyondDoubleRange(scale->text())
                                 ? " is beyond the range of numbers"
                                 : " is not a number") +
                            ": the attribute is shown as it stands");
    }

    // The attribute names an entry's items can have, and whether its text and number name
    // only those.
    void presentation(const JsonValue& entry, const std::string& at) {
        std::set<std::string> names;
        if (const auto values = entry.find(config::key::VALUES); values && values->isArray())
            for (JsonValue v : *values) {
                if (!v.isObject()) continue;
                const std::string id = config::TcfDataList::ReadStringValue(v, config::key::ID);
                const std::string name = config::TcfDataList::ReadStringValue(v, config::key::NAME);
                names.insert(name.empty() ? id : name);
            }
        if (const auto text = entry.find(config::key::TEXT); text && text->isString()) {
            std::vector<std::string> used;
            const std::string problem = tree::templateProblem(text->text(), &used);
            if (!problem.empty())
                report_.problem(at + ".text " + quoted(std::string(text->text())) + " has " +
                                problem + ": what follows it is left out");
            for (const std::string& name : used)
                if (names.count(name) == 0)
                    report_.problem(at + ".text names {" + name +
                                    "}, which no value entry gives: it is always missing");
        }
        if (const auto display = entry.find(config::key::DISPLAY); display && display->isString()) {
            const std::string name(display->text());
            if (!name.empty() && names.count(name) == 0)
                report_.problem(at + ".display " + quoted(name) +
                                " is not an attribute any value entry gives: the items show no "
                                "value");
        }
        if (const auto number = entry.find(config::key::NUMBER); number && number->isString()) {
            const std::string name(number->text());
            if (!name.empty() && names.count(name) == 0)
                report_.problem(at + ".number " + quoted(name) +
                                " is not an attribute any value entry gives: the items have no "
                                "number");
        }
        fileLike(entry, at);
        if (const auto where = entry.find(config::key::WHERE); where && where->isString()) {
            const std::string name(where->text());
            if (!name.empty() && names.count(name) == 0)
                report_.problem(at + ".where " + quoted(name) +
                                " is not an attribute any value entry gives: the Where field "
                                "stays empty");
        }
    }

    // A file-like item's extension: one its name can carry whole, and only with a file. The
    // file's path starts at the item's object, whose members have names: a number first
    // reaches nothing, and every item is dropped.
    void fileLike(const JsonValue& entry, const std::string& at) {
        if (const auto file = entry.find(config::key::FILE); file && file->isArray())
            for (JsonValue first : *file) {
                if (first.isNumber())
                    report_.problem(at + ".file starts with the number " +
                                    std::string(first.text()) +
                                    ": an item is an object, whose members have names, so the "
                                    "path reaches no lines and every item is dropped");
                break;
            }
        const auto extension = entry.find(config::key::FILE_EXTENSION);
        if (!extension || !(extension->isString() || extension->isNumber())) return;
        const std::string text = *support::jsonText(*extension);
        // The default: no extension, which needs no file and no words.
        if (text.empty()) return;
        if (config::TcfDataList::ReadStringList(entry, config::key::FILE).empty())
            report_.problem(at + ".file-extension " + quoted(text) +
                            " without a file: the items are no files, and their names carry no "
                            "extension");
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
        if (!plain)
            report_.problem(at + ".file-extension " + quoted(text) +
                            " is not letters and digits alone: a name cannot carry it as it "
                            "stands (a \".\", \"/\", \",\" or \"\\\" is replaced)");
    }

    void calibration(const JsonValue& c, const std::string& at) {
        unit(c, at);
        if (const auto pattern = c.find(config::key::PATTERN); pattern && pattern->isString()) {
            size_t offset = 0;
            const std::string error = support::Regex::compileError(pattern->text(), &offset);
            if (!error.empty())
                report_.problem(at + ".pattern " + quoted(std::string(pattern->text())) +
                                " does not compile: " + error + " at offset " +
                                std::to_string(offset) + "; it matches nothing");
        }
        if (const auto e = c.find(config::key::EXPRESSION); e && (e->isString() || e->isNumber())) {
            if (e->text().size() > config::MAX_EXPRESSION_LENGTH) {
                report_.problem(at + ".expression is " + std::to_string(e->text().size()) +
                                " bytes long, more than the " +
                                std::to_string(config::MAX_EXPRESSION_LENGTH) +
                                " the plugin reads: it is refused, and the values keep their raw "
                                "text");
                return;
            }
            const std::string sample = tree::calibrationExpression(std::string(e->text()), 1000);
            try {
                const expr::TExpressionParser parser('.', 2);
                parser.ParseExpressionToString(sample);
            } catch (const expr::ExpressionError& error) {
                report_.problem(at + ".expression " + quoted(std::string(e->text())) +
                                " fails for the value 1000 (" + error.what() +
                                "): values keep their raw text");
            }
        }
    }

    Report& report_;
};

} // namespace

FileVerdict lintConfiguration(const std::string& bytes, Report& report) {
    report.line("file: " + std::to_string(bytes.size()) + " bytes, read as the plugin reads it (" +
                support::ansiEncodingName() + ")");
    const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string text = support::ansiToUtf8(bytes);
    const auto doc = support::JsonDocument::parse(text);
    report.line("problems:");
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
        try {
            const auto parsed = nlohmann::json::parse(text);
            return none(std::string("the file is not one JSON value: it is read as ") +
                        parsed.type_name());
        } catch (const nlohmann::json::parse_error& e) {
            const std::string member = memberAtError(text);
            return none("syntax error at " + position(text, e.byte > 0 ? e.byte - 1 : 0) +
                        (member.empty() ? std::string() : ", in " + member) + " (" + e.what() +
                        ")");
        }
    }
    const JsonValue root = doc->root();
    if (!root.isObject()) return none("the top value is not an object");
    Linter linter(report);
    linter.object(root, TOP, "");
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
