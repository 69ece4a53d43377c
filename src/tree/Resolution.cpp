// Resolving a full path to an entry's content lines, value, command flag and action.
#include "DataStorage.h"

#include "runner/PipeRunner.h"

namespace talvix::tree {

// Empty lines already at the end are dropped first, so the list ends with exactly count of them:
// with one there, a call with 2 leaves two, not three.
void tdtDriveInfoList::StringListAddDelimiter(StringList& sl, int count) {
    while (!sl.empty() && sl.back().empty())
        sl.pop_back();
    for (int i = 0; i < count; ++i)
        sl.emplace_back();
}

// Two empty lines set an appended drive off from what sl holds; an empty sl gets none, so the text
// never starts with a gap.
bool tdtDriveInfoList::addDriveLines(const tdtDriveInfo& drive, StringList& sl, bool append) const {
    if (!append)
        sl.clear();
    else if (!sl.empty())
        StringListAddDelimiter(sl, 2);
    sl.push_back("Item: " + drive.driveData->name);
    sl.emplace_back("Attributes:");
    for (const auto& [key, value] : drive.driveData->values)
        sl.push_back(std::string(key) + " = " + std::string(value));
    return true;
}

// Each item brings its own closing empty line, so items appended in a row stand one line apart. A
// presented item lists its shown pairs in place of the raw attributes.
bool tdtDriveInfoList::addValueLines(const TdtSectionValues& item, StringList& sl, bool append) {
    if (!append) sl.clear();
    sl.push_back("Item: " + item.name);
    if (!item.display.empty()) sl.push_back("Value: " + item.display);
    sl.emplace_back("Attributes:");
    if (item.presented) {
        for (const auto& [label, text] : item.shown)
            sl.push_back(std::string(label) + " = " + std::string(text));
    } else {
        for (const auto& [key, value] : item.attrs)
            sl.push_back(std::string(key) + " = " + std::string(value));
    }
    StringListAddDelimiter(sl, 1);
    return true;
}

void tdtDriveInfoList::addDriveText(const tdtDriveInfo& drive, StringList& sl) const {
    addDriveLines(drive, sl, false);
    StringListAddDelimiter(sl, 1);
    for (const auto& section : drive.sectionList) {
        if (section->isCommand) continue;
        sl.push_back("Group: " + section->name);
        StringListAddDelimiter(sl, 1);
        for (const auto& item : section->values)
            if (!item->isCommand) addValueLines(*item, sl, true);
        StringListAddDelimiter(sl, 2);
    }
}

// Goes down one level per name (drive, section, item) and stops where the path ends; names after
// the third are ignored. False means a name was not found, and sl is then empty. On entry tryExec
// asks for a run, on return it tells whether one was made; it changes only when an item is
// reached.
bool tdtDriveInfoList::getPath(std::string_view path, StringList& sl, bool& canUpdate,
                               bool& tryExec, StringList& execParams, std::string& value,
                               bool& isCmd) const {
    sl.clear();
    canUpdate = false;
    isCmd = false;
    value.clear();
    const std::vector<std::string> names = splitPath(path);
    if (names.empty()) {
        for (const auto& drive : items)
            if (!drive->isCommand) addDriveLines(*drive, sl, true);
        return true;
    }
    // A command entry answers with its fixed name and no lines: sl is still empty wherever this is
    // called. The callers test for it before the path's length, so names below a command are
    // ignored.
    const auto command = [&] {
        value = std::string(COMMAND_NAME);
        isCmd = true;
        return true;
    };
    tdtDriveInfo* drive = nullptr;
    if (!findDrive(names[0], drive, true)) return false;
    if (drive->isCommand) return command();
    if (names.size() == 1) {
        addDriveText(*drive, sl);
        return true;
    }
    TdtSectionTable* section = nullptr;
    if (!findSection(names[1], *drive, section, true)) return false;
    if (section->isCommand) return command();
    if (names.size() == 2) {
        for (const auto& item : section->values)
            if (!item->isCommand) addValueLines(*item, sl, true);
        return true;
    }
    TdtSectionValues* item = nullptr;
    if (!findValue(names[2], *section, item, true)) return false;
    if (item->isCommand) return command();

    addValueLines(*item, sl, false);
    value = item->display;
    canUpdate = !item->exec.empty();
    if (item->exec.empty()) {
        tryExec = false;
    } else if (tryExec) {
        tryExec = execForUpdate(*item, *drive, execParams);
    } else {
        // Without a run the caller receives the item's own parameters; with one, execParams is
        // input and stays as passed.
        execParams = item->execParams;
    }
    return true;
}

// No value means the path leads nowhere or to a command; an empty view stands for the root, a
// drive or a section. An item's view points into the tree, so it must not outlive the item or a
// change to its display.
std::optional<std::string_view> tdtDriveInfoList::shownValue(std::string_view path) const {
    const std::vector<std::string> names = splitPath(path);
    if (names.empty()) return std::string_view();
    tdtDriveInfo* drive = nullptr;
    if (!findDrive(names[0], drive, true) || drive->isCommand) return std::nullopt;
    if (names.size() == 1) return std::string_view();
    TdtSectionTable* section = nullptr;
    if (!findSection(names[1], *drive, section, true) || section->isCommand) return std::nullopt;
    if (names.size() == 2) return std::string_view();
    TdtSectionValues* item = nullptr;
    if (!findValue(names[2], *section, item, true) || item->isCommand) return std::nullopt;
    return std::string_view(item->display);
}

// The root gives None just as an unknown path does, so a caller cannot tell the two apart here.
tdtDriveInfoList::EntryKind tdtDriveInfoList::entryKind(std::string_view path) const {
    const std::vector<std::string> names = splitPath(path);
    if (names.empty()) return EntryKind::None;
    tdtDriveInfo* drive = nullptr;
    if (!findDrive(names[0], drive, true)) return EntryKind::None;
    if (drive->isCommand) return EntryKind::Command;
    if (names.size() == 1) return EntryKind::Drive;
    TdtSectionTable* section = nullptr;
    if (!findSection(names[1], *drive, section, true)) return EntryKind::None;
    if (section->isCommand) return EntryKind::Command;
    if (names.size() == 2) return EntryKind::Section;
    TdtSectionValues* item = nullptr;
    if (!findValue(names[2], *section, item, true)) return EntryKind::None;
    return item->isCommand ? EntryKind::Command : EntryKind::Item;
}

const TdtSectionValues* tdtDriveInfoList::findItem(std::string_view path) const {
    const std::vector<std::string> names = splitPath(path);
    if (names.size() < 3) return nullptr;
    tdtDriveInfo* drive = nullptr;
    TdtSectionTable* section = nullptr;
    TdtSectionValues* item = nullptr;
    // The order matters: each lookup dereferences what the one before it found, and || stops at
    // the first failure.
    if (!findDrive(names[0], drive, false) || !findSection(names[1], *drive, section, false) ||
        !findValue(names[2], *section, item, false))
        return nullptr;
    return item;
}

bool tdtDriveInfoList::execForUpdate(const TdtSectionValues&, const tdtDriveInfo&,
                                     const StringList&) const {
    // The core program gets only its pipe parameter, so the action's command words, the
    // chosen parameters and the drive's name go nowhere; the run's output is not used either.
    std::string ignored;
    // The result is true however the run went, so tryExec in getPath says that a run was made, not
    // that it succeeded.
    runner::RunCommand(core_path, ignored, 10000, 1000);
    return true;
}

} // namespace talvix::tree
