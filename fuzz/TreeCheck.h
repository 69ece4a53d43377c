// What every built tree promises the host, checked entry by entry: each listed name is one a
// path carries (no dots alone, no blank at an end, within the find record's length, apart from
// its folder's others letter case aside), opens the very entry that was listed, and no text
// shown of it holds a control character; an item's number is finite. A broken promise aborts with
// what broke.
#pragma once

#include "support/NameFold.h"
#include "tree/DataStorage.h"
#include "tree/ShownText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

namespace talvix::fuzz {

// Aborting lets the fuzzer keep the input that led here. Callers rely on this never returning: the
// checks after a failed test assume it passed. The precision in the format is needed because a
// string_view need not end in NUL.
[[noreturn]] inline void broken(const char* what, std::string_view where) {
    std::fprintf(stderr, "broken: %s at \"%.*s\"\n", what, static_cast<int>(where.size()),
                 where.data());
    std::abort();
}

inline bool hasControl(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, or bytes from 0x80 up could turn negative and count as below 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080 to U+009F are controls too, written in UTF-8 as C2 and a second byte 80 to 9F: C2
        // 85 is caught, C2 A0 (a no-break space) is not.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

inline void checkShown(std::string_view text, std::string_view where) {
    if (hasControl(text)) broken("a control character in shown text", where);
}

inline void checkName(std::string_view name, std::string_view where) {
    if (name.empty()) broken("an empty name", where);
    if (static_cast<unsigned char>(name.front()) <= ' ' ||
        static_cast<unsigned char>(name.back()) <= ' ')
        broken("a blank at an end of a name", where);
    if (name.find_first_of("\\/") != std::string_view::npos) broken("a separator in a name", where);
    if (hasControl(name)) broken("a control character in a name", where);
    if (name.find_first_not_of('.') == std::string_view::npos)
        broken("a name of dots alone, which names a folder", where);
    if (support::utf16Units(name) > tree::MAX_NAME_UNITS)
        broken("a name longer than the host's find record holds", where);
}

// A file-like item's file: lines each ended by CR LF, no zero, no other line break; its name
// ends in its extension.
inline void checkFile(const tree::TdtSectionValues& item, std::string_view where) {
    // The caller has to make sure the item has a file.
    const std::string& file = *item.file;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\0') broken("a zero in a copied-out file", where);
        if (file[i] == '\r' && (i + 1 == file.size() || file[i + 1] != '\n'))
            broken("a CR without its LF in a copied-out file", where);
        if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r'))
            broken("an LF without its CR in a copied-out file", where);
    }
    // The loop has already shown that each LF follows a CR, so looking at the last byte is enough.
    // An empty file passes.
    if (!file.empty() && file.back() != '\n')
        broken("a copied-out file's last line unended", where);
    const std::string& ext = item.extension;
    // The length test guards the subtraction, which would wrap round for a name shorter than its
    // extension. For "a.txt" and ".txt" the comparison starts at 1.
    if (item.name.size() < ext.size() ||
        item.name.compare(item.name.size() - ext.size(), ext.size(), ext) != 0)
        broken("a file's name without its extension", where);
}

using Kind = tree::tdtDriveInfoList::EntryKind;

// Checks one entry by looking its path up afresh and comparing the result with what the listing
// cursor `c` stands on. `depth` is that of the folder listed, so 0 means the entry is a drive.
inline void checkEntry(const tree::tdtDriveInfoList& t, const tree::Cursor& c,
                       const std::string& path, bool isCommand, int depth) {
    const Kind kind = t.entryKind(path);
    // The command flag is tested before the depth, since a command can be listed at any level.
    const Kind listed = isCommand    ? Kind::Command
                        : depth == 0 ? Kind::Drive
                        : depth == 1 ? Kind::Section
                                     : Kind::Item;
    if (kind != listed) broken("a listed name that opens something else or nothing", path);
    tree::StringList sl, params;
    bool canUpdate = false, tryExec = false, isCmd = false;
    std::string value;
    if (!t.getPath(path, sl, canUpdate, tryExec, params, value, isCmd))
        broken("a listed name without properties", path);
    for (const std::string& line : sl)
        checkShown(line, path);
    checkShown(value, path);
    checkShown(tree::tdtDriveInfoList::getCurrentPositionValue(c), path);
    // Drives, sections and commands have no item values to compare, so their checks end here.
    if (listed != Kind::Item) return;
    const tree::TdtSectionValues* item = t.findItem(path);
    // Compares addresses, not contents: if two items in a section shared a name, the path could
    // open just one of them, and the other would fail here even with equal values.
    if (item == nullptr || item != c.current_position.sectionvalues)
        broken("a listed item that resolves to another", path);
    if (item->number && !std::isfinite(*item->number)) broken("a number that is not finite", path);
    checkShown(item->numberText, path);
    checkShown(item->numberUnit, path);
    checkShown(item->verdict, path);
    if (item->file) checkFile(*item, path);
}

// Lists every folder of the tree (down to its items) and checks each entry listed.
inline void checkTree(const tree::tdtDriveInfoList& t, const std::string& folder = {},
                      int depth = 0) {
    tree::Cursor c;
    if (!t.gotoPath(c, folder)) broken("a listed folder that cannot be entered", folder);
    std::vector<std::pair<std::string, bool>> entries;
    std::unordered_set<std::string> names; // letter case aside, as the hosts compare them
    tree::TPathLevel level;
    bool command = false;
    for (bool more = t.findFirst(c, level, command); more; more = t.findNext(c, level, command)) {
        const std::string name = tree::tdtDriveInfoList::getCurrentPositionString(c);
        const std::string path = folder + "\\" + name;
        if (command) {
            if (name != tree::COMMAND_NAME) broken("a command entry with another name", path);
        } else {
            checkName(name, path);
            if (!names.insert(support::foldName(name)).second)
                broken("two names the host takes for one", path);
        }
        checkEntry(t, c, path, command, depth);
        entries.emplace_back(path, command);
    }
    if (depth < 2)
        for (const auto& [path, isCommand] : entries)
            if (!isCommand) checkTree(t, path, depth + 1);
}

} // namespace talvix::fuzz
