// What the host is shown: every text of a built tree is cleaned here, once, as the tree is
// finished, and every name is made one that a path can carry and the host can tell apart.
#pragma once

#include <string>
#include <string_view>

namespace talvix::tree {

// Control characters (C0, DEL and C1) cut, move or colour what a window shows: each becomes
// one space. True when one was found.
bool spaceControls(std::string& text);
// Whether text holds one that spaceControls would space.
bool hasControls(std::string_view text);

// The name given to an entry whose name is empty.
inline constexpr std::string_view NO_NAME = "(no name)";

// What making a name fit a path changed, for whoever reports it.
enum NameChange : unsigned {
    ControlsSpaced = 1, // control characters (tabs, line breaks, ...) became spaces
    SeparatorsKept = 2, // a "\" or "/" became a division slash
    BlanksTrimmed = 4,  // blanks at either end were cut
    Unnamed = 8,        // nothing was left: named NO_NAME
    CommandsName = 16,  // the name of the refresh entry, which it would hide
    Taken = 32,         // an earlier entry bore the name (letter case aside)
    DotsOnly = 64,      // dots alone, which name this folder or one above it
    Cut = 128,          // longer than the host's find record holds
};

// The most UTF-16 units a listed name takes: the host's find record holds 260 with its zero.
inline constexpr size_t MAX_NAME_UNITS = 259;
// The most an extension takes, so that a name keeps room before it.
inline constexpr size_t MAX_EXTENSION_UNITS = 64;

// The name as a path can carry it: controls spaced, separators replaced, blanks trimmed in
// that order, cut so that `extension` still fits after it, a name for none, and dots alone
// made into full-width stops. Returns what changed.
unsigned makePathName(std::string& name, std::string_view extension = {});

// A namesake's new name: `name` (ending in `extension`) with "_N" before its extension, cut
// so that the whole still fits a find record.
std::string numberedName(std::string_view name, std::string_view extension, int counter);

// A file-like item's extension (".csv") as a name carries it at its end: no blanks after it,
// none where nothing but the dot is left, and cut to MAX_EXTENSION_UNITS.
void makeExtension(std::string& extension);

// The changes in words: "a tab became a space, blanks at the ends were cut".
std::string describeNameChanges(unsigned changes, std::string_view before);

} // namespace talvix::tree
