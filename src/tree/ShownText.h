// What the host is shown: every text of a built tree is cleaned here, once, as the tree is
// finished, and every name is made one that a path can carry and the host can tell apart.
#pragma once

#include <string>
#include <string_view>

namespace talvix::tree {

// Control characters (C0, DEL and C1) cut, move or colour what a window shows: each becomes
// one space. True when one was found.
bool spaceControls(std::string& text);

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
};

// The name as a path can carry it: controls spaced, separators replaced, blanks trimmed in
// that order, and a name for none. Returns what changed.
unsigned makePathName(std::string& name);

// The changes in words: "a tab became a space, blanks at the ends were cut".
std::string describeNameChanges(unsigned changes, std::string_view before);

} // namespace talvix::tree
