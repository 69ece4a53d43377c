#include "PropertiesProbe.h"

#include "StandInExtension.h"

#include "support/Trim.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace talvix::host {

namespace {

// One object of a Lazarus form text: its name, type and properties as written.
struct FormObject {
    std::string name, type;
    std::map<std::string, std::string> properties;
};

// The root object and its children, in order; nested objects deeper than that are skipped.
std::vector<FormObject> readForm(const std::string& form) {
    std::vector<FormObject> objects;
    std::vector<size_t> open; // indexes into objects, or SIZE_MAX for a skipped object
    std::istringstream in(form);
    for (std::string raw; std::getline(in, raw);) {
        const std::string_view line = support::trimBlanks(raw);
        if (line.substr(0, 7) == "object ") {
            const size_t colon = line.find(':');
            // The stack's depth is the nesting level: 0 for the root, 1 for a child, 2 or more for
            // what is skipped. A skipped object is pushed too, so that its "end" pops its own
            // entry and not its parent's.
            if (open.size() >= 2 || colon == std::string_view::npos) {
                open.push_back(SIZE_MAX);
                continue;
            }
            // In "object Memo: TMemo" the colon is at 11, so the name is the 4 characters from 7,
            // and the type is what follows the colon.
            objects.push_back({std::string(support::trimBlanks(line.substr(7, colon - 7))),
                               std::string(support::trimBlanks(line.substr(colon + 1))),
                               {}});
            open.push_back(objects.size() - 1);
        } else if (line == "end") {
            if (!open.empty()) open.pop_back();
        } else if (const size_t eq = line.find('=');
                   eq != std::string_view::npos && !open.empty() && open.back() != SIZE_MAX) {
            // The split is at the first equals sign, so a value may contain others. Properties of
            // a skipped object never get here and are not credited to its parent.
            objects[open.back()].properties[std::string(support::trimBlanks(line.substr(0, eq)))] =
                std::string(support::trimBlanks(line.substr(eq + 1)));
        }
    }
    return objects;
}

// 'text' with '' for a quote.
std::string unquoted(const std::string& value) {
    // A value without a quote at both ends, such as True, comes back unchanged.
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') return value;
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        out += value[i];
        // The second quote of a pair is stepped over, so 'it''s' gives it's.
        if (value[i] == '\'' && value[i + 1] == '\'') ++i;
    }
    return out;
}

std::string property(const FormObject& o, const std::string& key) {
    const auto it = o.properties.find(key);
    return it == o.properties.end() ? std::string() : it->second;
}

// A property that is absent or does not start with a number gives 0.
int number(const FormObject& o, const std::string& key) {
    return std::atoi(property(o, key).c_str());
}

// Splits at \n and drops a \r just before it: "a\r\nb" gives a and b. A break at the very end adds
// no empty line, and empty text gives no lines.
std::vector<support::WideString> linesOf(const std::string& text) {
    std::vector<support::WideString> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const size_t cut = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(support::widen(text.substr(start, cut - start)));
        start = end + 1;
    }
    return lines;
}

} // namespace

PropertiesView showProperties(Plugin& plugin, HWND host, const support::WideString& path, UINT,
                              WPARAM) {
    PropertiesView view;
    dialogs() = DialogRecord{};
    // The call takes writable text, so both arguments are copies owned here.
    support::WideString remote = path, verb = support::widen("properties");
    view.result = plugin.FsExecuteFileW(host, remote.data(), verb.data());
    const DialogRecord& shown = dialogs();
    const std::vector<FormObject> form = readForm(shown.form);
    // With no dialog shown, or no object in its form, only result is filled in.
    if (shown.shown == 0 || form.empty()) return view;
    view.shown = true;
    const FormObject& root = form.front();
    view.className = support::widen(root.type);
    view.caption = support::widen(unquoted(property(root, "Caption")));
    view.clientWidth = number(root, "ClientWidth");
    view.clientHeight = number(root, "ClientHeight");
    view.position = property(root, "Position");
    // Index 0 is the root, so the search for the memo starts at 1.
    for (size_t i = 1; i < form.size(); ++i) {
        const FormObject& memo = form[i];
        if (memo.type != "TMemo") continue;
        view.multiLine = true;
        view.readOnly = property(memo, "ReadOnly") == "True";
        const std::string bars = property(memo, "ScrollBars");
        view.verticalScroll = bars == "ssVertical" || bars == "ssBoth" ||
                              bars == "ssAutoVertical" || bars == "ssAutoBoth";
        view.horizontalScroll = bars == "ssHorizontal" || bars == "ssBoth" ||
                                bars == "ssAutoHorizontal" || bars == "ssAutoBoth";
        // The text is the last one the module set under the memo's object name, not a property of
        // the form.
        const auto text = shown.texts.find(memo.name);
        if (text != shown.texts.end()) view.lines = linesOf(text->second);
        break;
    }
    return view;
}

} // namespace talvix::host
