/*
 * Makes names and extensions fit to stand in a virtual path and in the file manager's records.
 * makePathName repairs a name step by step and returns a mask of what it changed, which
 * describeNameChanges puts into words with the help of the name as it was before. numberedName
 * puts a counter into a name, and shares with makePathName the cut to MAX_NAME_UNITS. Lengths are
 * counted in UTF-16 units while the texts are UTF-8.
 */
#include "ShownText.h"

#include "DataStorage.h"

#include "support/AsciiFold.h"
#include "support/NameFold.h"
#include "support/Trim.h"

#include <algorithm>

namespace talvix::tree {

namespace {

// The byte must be unsigned: as a signed char, a UTF-8 byte such as 0xE2 is negative and would
// pass for a control.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// U+0080 to U+009F in UTF-8.
bool isC1(std::string_view text, size_t i) {
    // The second byte decides: C2 85 is a control, C2 A0 is the no-break space and is not.
    return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC2 &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

constexpr std::string_view DIVISION_SLASH = "\xE2\x88\x95"; // U+2215

bool dotsOnly(std::string_view name) {
    return !name.empty() && name.find_first_not_of('.') == std::string_view::npos;
}

// Cut to what leaves `units` UTF-16 units free in a find record, and trimmed again.
bool cutToFit(std::string& name, size_t units) {
    // The min keeps the unsigned subtraction from wrapping to a huge room when units exceeds the
    // limit; room is then 0.
    const size_t room = MAX_NAME_UNITS - std::min(units, MAX_NAME_UNITS);
    if (name.size() <= room) return false; // no UTF-8 text takes more units than bytes
    const size_t kept = support::utf16Prefix(name, room).size();
    if (kept == name.size()) return false;
    name.resize(kept);
    // The cut may fall just after a blank, which would then end the name.
    support::trimBlanksInPlace(name);
    return true;
}

} // namespace

bool hasControls(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (isControl(static_cast<unsigned char>(text[i])) || isC1(text, i)) return true;
    return false;
}

// Works in place: out never passes i, so no unread byte is overwritten. A two-byte control becomes
// one space, so the four bytes 41 C2 85 42 shrink to "A B".
bool spaceControls(std::string& text) {
    bool found = false;
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isControl(c)) {
            text[out++] = ' ';
            found = true;
        } else if (isC1(text, i)) {
            text[out++] = ' ';
            ++i;
            found = true;
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
    return found;
}

// The order matters. Controls become spaces before the trim, so a tab at the end goes too, and the
// tests for dots, no name and the command name come last because trimming or cutting can produce
// such names. The extension is not appended; room is only kept for it.
unsigned makePathName(std::string& name, std::string_view extension) {
    unsigned changes = 0;
    if (spaceControls(name)) changes |= ControlsSpaced;
    if (name.find_first_of("\\/") != std::string::npos) {
        std::string kept;
        kept.reserve(name.size() + 4);
        for (char c : name)
            if (c == '\\' || c == '/')
                kept += DIVISION_SLASH;
            else
                kept += c;
        name = std::move(kept);
        changes |= SeparatorsKept;
    }
    const size_t before = name.size();
    support::trimBlanksInPlace(name);
    // A name of blanks alone is reported as Unnamed, not as trimmed.
    if (name.size() != before && !name.empty()) changes |= BlanksTrimmed;
    if (cutToFit(name, support::utf16Units(extension))) changes |= Cut;
    // Each dot is replaced by a character that is also one UTF-16 unit, so the name still fits
    // after the cut.
    if (dotsOnly(name)) {
        // As the dots of a name made from values are replaced.
        name = escapeName(name);
        changes |= DotsOnly;
    }
    if (name.empty()) {
        name = std::string(NO_NAME);
        changes |= Unnamed;
    } else if (support::equalsFoldAZ(name, COMMAND_NAME)) {
        name += "_2";
        changes |= CommandsName;
    }
    return changes;
}

// The counter goes before the extension: "Log.txt" with ".txt" and 2 gives "Log_2.txt". A name
// that does not end in the extension, or is nothing else, gets the counter at its end.
std::string numberedName(std::string_view name, std::string_view extension, int counter) {
    const bool hasExtension = !extension.empty() && name.size() > extension.size() &&
                              name.substr(name.size() - extension.size()) == extension;
    if (!hasExtension) extension = {};
    std::string base(name.substr(0, name.size() - extension.size()));
    const std::string suffix = "_" + std::to_string(counter);
    // The base alone is shortened, so the counter and the extension survive whole.
    cutToFit(base, support::utf16Units(suffix) + support::utf16Units(extension));
    return base + suffix + std::string(extension);
}

// extension comes with its dot. Blanks are removed after the cut, which may expose one, and a dot
// left alone means no extension: ". " becomes "." and then "".
void makeExtension(std::string& extension) {
    extension.resize(support::utf16Prefix(extension, MAX_EXTENSION_UNITS).size());
    while (!extension.empty() && support::isBlank(extension.back()))
        extension.pop_back();
    if (extension == ".") extension.clear();
}

// before must be the name as it was before makePathName, since afterwards the controls are spaces
// and their kinds cannot be told apart. No changes give an empty text.
std::string describeNameChanges(unsigned changes, std::string_view before) {
    std::string out;
    const auto add = [&](std::string_view what) {
        if (!out.empty()) out += ", ";
        out += what;
    };
    if (changes & ControlsSpaced) {
        bool tab = false, line = false, other = false;
        for (size_t i = 0; i < before.size(); ++i) {
            const auto c = static_cast<unsigned char>(before[i]);
            if (c == '\t')
                tab = true;
            else if (c == '\n' || c == '\r')
                line = true;
            else if (isControl(c) || isC1(before, i))
                other = true;
        }
        if (tab) add("tabs became spaces");
        if (line) add("line breaks became spaces");
        if (other) add("control characters became spaces");
    }
    if (changes & SeparatorsKept)
        add("\"\\\" and \"/\" became \xE2\x88\x95, which a path can carry");
    if (changes & BlanksTrimmed) add("blanks at the ends were cut");
    if (changes & Cut)
        add("it was cut to fit the " + std::to_string(MAX_NAME_UNITS) +
            " characters a name listed to the file manager holds");
    if (changes & DotsOnly)
        add("a name of dots alone names a folder, not an entry: its dots became \xEF\xBC\x8E");
    if (changes & Unnamed) add("it had no name");
    if (changes & CommandsName) add("it would hide the ~UPDATE~ entry");
    // makePathName does not set Taken; it has to be added to the mask by whoever compares the
    // entries.
    if (changes & Taken) add("an earlier entry bears the name, letter case aside");
    return out;
}

} // namespace talvix::tree
