// Virtual paths, name lookups and the listing cursor.
#include "DataStorage.h"

#include "support/AsciiFold.h"
#include "support/Trim.h"

namespace talvix::tree {

namespace {

// The first ordinary entry with the name, else the command entry (always last) when wanted.
template <class Entry>
Entry* lookup(std::string_view name, const std::vector<std::unique_ptr<Entry>>& list,
              const NameIndex& index, bool withCommands) {
    const size_t i = index.find(list, name);
    if (i != SIZE_MAX) return list[i].get();
    // The command entry is matched by COMMAND_NAME, as the last entry of the list. The empty test
    // must come first, since back() of an empty vector is undefined.
    if (withCommands && !list.empty() && list.back()->isCommand &&
        support::equalsFoldAZ(name, COMMAND_NAME))
        return list.back().get();
    return nullptr;
}

// The entry after the one at index in list (checked by identity), or none.
template <class Entry>
Entry* after(const std::vector<std::unique_ptr<Entry>>& list, const Entry* current, size_t& index) {
    // If another entry stands at index, or none was found yet, the step ends instead of going on
    // from a wrong place. index moves only on success: at 1 of three entries it becomes 2, and the
    // next call returns null and leaves it at 2.
    if (current == nullptr || index >= list.size() || list[index].get() != current) return nullptr;
    if (index + 1 >= list.size()) return nullptr;
    return list[++index].get();
}

} // namespace

std::vector<std::string> tdtDriveInfoList::splitString(std::string_view separator,
                                                       std::string_view text) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        // An empty separator would be found at start again and again, and the loop would not end;
        // npos makes the whole text one piece.
        const size_t at = separator.empty() ? std::string_view::npos : text.find(separator, start);
        const std::string_view piece = support::trimBlanks(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (!piece.empty()) names.emplace_back(piece);
        if (at == std::string_view::npos) return names;
        // After a separator at the very end, start equals text.size(), which substr still accepts;
        // the empty piece it gives is dropped.
        start = at + separator.size();
    }
}

std::vector<std::string> tdtDriveInfoList::splitPath(std::string_view path) {
    return splitString("\\", path);
}

// drive is overwritten on a miss too, with null.
bool tdtDriveInfoList::findDrive(std::string_view name, tdtDriveInfo*& drive,
                                 bool withCommands) const {
    drive = lookup(name, items, driveIndex, withCommands);
    return drive != nullptr;
}

bool tdtDriveInfoList::findSection(std::string_view name, const tdtDriveInfo& drive,
                                   TdtSectionTable*& section, bool withCommands) {
    section = drive.isCommand ? nullptr
                              : lookup(name, drive.sectionList, drive.sectionIndex, withCommands);
    return section != nullptr;
}

bool tdtDriveInfoList::findValue(std::string_view name, const TdtSectionTable& section,
                                 TdtSectionValues*& item, bool withCommands) {
    item = section.isCommand ? nullptr
                             : lookup(name, section.values, section.valueIndex, withCommands);
    return item != nullptr;
}

// Depth is counted from the path's text, not from the pointers: "" is 0, "C" is 1, "C\Health" is
// 2. findFirst and findNext choose the pointer to follow by it, so path and pointers must be set
// together.
int tdtDriveInfoList::level(const Cursor& c) {
    return static_cast<int>(splitPath(c.current_path.path).size());
}

// The position is cleared even when the path is not found. An unknown drive leaves current_path as
// it was, an unknown section puts it back to the root. Names after the second are ignored, and
// command entries cannot be entered, since both lookups run without them.
bool tdtDriveInfoList::gotoPath(Cursor& c, std::string_view path) const {
    const std::vector<std::string> names = splitPath(path);
    c.current_position = Cursor::CurrentPosition{};
    if (names.empty()) {
        c.current_path = Cursor::CurrentPath{};
        return true;
    }
    tdtDriveInfo* drive = nullptr;
    if (!findDrive(names[0], drive, false)) return false;
    c.current_path = Cursor::CurrentPath{names[0], drive, nullptr};
    if (names.size() < 2) return true;
    TdtSectionTable* section = nullptr;
    if (!findSection(names[1], *drive, section, false)) {
        c.current_path = Cursor::CurrentPath{};
        return false;
    }
    c.current_path.sectiontable = section;
    c.current_path.path = names[0] + "\\" + names[1];
    return true;
}

// Unlike gotoPath, a refusal leaves the cursor untouched. A section list of one entry still
// passes, which leaves room for the command entry; the lookup with commands then refuses that
// entry's own name.
bool tdtDriveInfoList::gotoAbsentSection(Cursor& c, std::string_view path) const {
    const std::vector<std::string> names = splitPath(path);
    tdtDriveInfo* drive = nullptr;
    TdtSectionTable* section = nullptr;
    // Only in a drive that got no section at all: where others came, a name that the data
    // lacks names nothing.
    if (names.size() != 2 || absentSection == nullptr || !findDrive(names[0], drive, false) ||
        drive->sectionList.size() > 1 || findSection(names[1], *drive, section, true))
        return false;
    // The path keeps the name asked for while the table is the shared absentSection, so level()
    // gives 2 and a listing walks that table's values.
    c.current_path = Cursor::CurrentPath{names[0] + "\\" + names[1], drive, absentSection.get()};
    c.current_position = Cursor::CurrentPosition{};
    return true;
}

// pathLevel is capped at 2 for the enum, but the uncapped depth is returned, so a deeper path
// reaches the callers' default case. __isCommand is cleared first, so a step that finds nothing
// does not leave an old value in it.
int tdtDriveInfoList::beginStep(const Cursor& c, TPathLevel& pathLevel, bool& __isCommand) {
    const int lvl = level(c);
    pathLevel = static_cast<TPathLevel>(lvl < 2 ? lvl : 2);
    __isCommand = false;
    return lvl;
}

// Null returns before anything is written, so a failed step keeps the cursor on its last entry.
// slot is one of the position's own pointers; it and index must be stored together, because
// after() compares the two on the next step.
template <class Entry>
bool tdtDriveInfoList::standOn(Cursor& c, Entry* entry, Entry*& slot, size_t index,
                               bool& __isCommand) {
    if (entry == nullptr) return false;
    slot = entry;
    c.current_position.position = entry->getName();
    c.current_position.index = index;
    __isCommand = entry->isCommand;
    return true;
}

// Levels 1 and 2 follow current_path's pointers without a null check, so the cursor must have been
// placed by gotoPath or gotoAbsentSection.
bool tdtDriveInfoList::findFirst(Cursor& c, TPathLevel& pathLevel, bool& __isCommand) const {
    Cursor::CurrentPosition& at = c.current_position;
    switch (beginStep(c, pathLevel, __isCommand)) {
    case 0:
        return !items.empty() && standOn(c, items.front().get(), at.Driveinfo, 0, __isCommand);
    case 1: {
        const tdtDriveInfo* drive = c.current_path.Driveinfo;
        return !drive->isCommand && !drive->sectionList.empty() &&
               standOn(c, drive->sectionList.front().get(), at.sectiontable, 0, __isCommand);
    }
    case 2: {
        const TdtSectionTable* section = c.current_path.sectiontable;
        return !section->isCommand && !section->values.empty() &&
               standOn(c, section->values.front().get(), at.sectionvalues, 0, __isCommand);
    }
    default:
        return false;
    }
}

bool tdtDriveInfoList::findNext(Cursor& c, TPathLevel& pathLevel, bool& __isCommand) const {
    const int lvl = beginStep(c, pathLevel, __isCommand);
    Cursor::CurrentPosition& at = c.current_position;
    // A copy, so that the cursor's index changes only through standOn, once an entry is found.
    size_t index = at.index;
    switch (lvl) {
    case 0: {
        // after() advances index, so it has to run in its own statement: the order in which
        // standOn's arguments are evaluated is not fixed, and the old index could be stored.
        tdtDriveInfo* next = after(items, at.Driveinfo, index);
        return standOn(c, next, at.Driveinfo, index, __isCommand);
    }
    case 1: {
        const tdtDriveInfo* drive = c.current_path.Driveinfo;
        if (drive->isCommand) return false;
        TdtSectionTable* next = after(drive->sectionList, at.sectiontable, index);
        return standOn(c, next, at.sectiontable, index, __isCommand);
    }
    case 2: {
        const TdtSectionTable* section = c.current_path.sectiontable;
        if (section->isCommand) return false;
        TdtSectionValues* next = after(section->values, at.sectionvalues, index);
        return standOn(c, next, at.sectionvalues, index, __isCommand);
    }
    default:
        return false;
    }
}

std::string tdtDriveInfoList::getCurrentPositionValue(const Cursor& c) {
    if (level(c) != 2 || c.current_position.sectionvalues == nullptr) return {};
    return c.current_position.sectionvalues->display;
}

// None stands both for a cursor on no value and for a value that has no size.
std::optional<uint64_t> tdtDriveInfoList::getCurrentPositionSize(const Cursor& c) {
    if (level(c) != 2 || c.current_position.sectionvalues == nullptr) return std::nullopt;
    return c.current_position.sectionvalues->size;
}

} // namespace talvix::tree
