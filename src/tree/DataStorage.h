// The drive tree: drives, their sections and the sections' value items, with one command entry
// ("~UPDATE~") ending every list; built in one go from the configuration and the core
// program's output, then read through a cursor (listing) and by path (item resolution).
#pragma once

#include "BuildObserver.h"
#include "config/ConfigTypes.h"
#include "support/JsonDocument.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talvix::tree {

using StringList = std::vector<std::string>;

// Text keys to text values, keys compared exactly and held once, in insertion order.
class StringDict {
  public:
    // False, and nothing changes, when the key is already there.
    bool add(std::string key, std::string value);
    const std::string* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    void set(std::string_view key, std::string value); // the key must be there
    bool empty() const { return pairs_.empty(); }
    size_t size() const { return pairs_.size(); }
    auto begin() const { return pairs_.begin(); }
    auto end() const { return pairs_.end(); }

  private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

enum class TPathLevel { plNone, plDrive, plSection };

inline constexpr std::string_view COMMAND_NAME = "~UPDATE~";
// The one drive: the computer the plugin runs on.
inline constexpr std::string_view LOCAL_DRIVE_NAME = "Local";

// Finds the first entry of a list by name, folding only a to z; built once the list is final.
class NameIndex {
  public:
    template <class List> void build(const List& list) {
        first_.clear();
        first_.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            if (!list[i]->isCommand) first_.emplace(folded(list[i]->getName()), i);
    }
    // The index of the first ordinary entry with this name, or SIZE_MAX.
    size_t find(std::string_view name) const;

  private:
    static std::string folded(std::string_view name);
    std::unordered_map<std::string, size_t> first_;
};

struct TdtDriveData {
    std::string name;
    StringDict values; // always holds "name"
};

struct TdtDriveList {
    std::vector<std::unique_ptr<TdtDriveData>> items;
};

struct TdtSectionValues {
    explicit TdtSectionValues(bool _isCommand) : isCommand(_isCommand) {}
    const std::string& getName() const;

    std::string name;
    std::string display;
    StringList exec;
    StringList execParams;
    std::string execSepataror;
    StringDict attrs;
    bool isCommand;

    // What an entry that presents its items (Units.h, Presentation.cpp) adds; without, the
    // properties list attrs and the size column reads display.
    bool presented = false;
    std::vector<std::pair<std::string, std::string>> shown; // the properties' attribute lines
    std::optional<double> number; // the item's number, for the numeric content fields
    std::string numberText;       // that number written with its unit
    std::string numberUnit;       // the unit of `number`
    std::string where;            // where the item is (a mount point, a device), for its field
    std::optional<uint64_t> size; // what the size column shows
    std::string verdict;          // a disk's health verdict: good, caution, bad or unknown
};

struct TdtSectionTable {
    explicit TdtSectionTable(bool _isCommand) : isCommand(_isCommand) {}
    const std::string& getName() const;

    std::string name;
    std::vector<std::unique_ptr<TdtSectionValues>> values;
    bool isCommand;
    NameIndex valueIndex;
};

struct tdtDriveInfo {
    explicit tdtDriveInfo(bool _isCommand) : isCommand(_isCommand) {}
    const std::string& getName() const;

    std::unique_ptr<TdtDriveData> driveData; // none for the command drive
    std::vector<std::unique_ptr<TdtSectionTable>> sectionList;
    bool isCommand;
    NameIndex sectionIndex;
};

// Where one listing stands: the entered folder and the entry on it. The tree has one of its
// own; whoever lists several folders at once (the plugin's listing handles) keeps one per
// listing, so that listings never move each other. The references point into the tree.
struct Cursor {
    struct CurrentPath {
        std::string path;
        tdtDriveInfo* Driveinfo = nullptr;
        TdtSectionTable* sectiontable = nullptr;
    };
    struct CurrentPosition {
        std::string position;
        tdtDriveInfo* Driveinfo = nullptr;
        TdtSectionTable* sectiontable = nullptr;
        TdtSectionValues* sectionvalues = nullptr;
        size_t index = 0; // where the cursor's entry stands in its list
    };
    CurrentPath current_path;
    CurrentPosition current_position;
};

// Runs of the core program during one construction, keyed by the comma text of the command.
using RunCache = std::unordered_map<std::string, std::string>;

class tdtDriveInfoList {
  public:
    explicit tdtDriveInfoList(std::string _core_path);

    // Construction. Never fails outward: a drive whose sections cannot be built keeps only
    // its command section.
    static std::unique_ptr<tdtDriveInfoList> dtGetDriveInfoList(const std::string& core,
                                                                const std::string& config,
                                                                BuildObserver* observer = nullptr);
    static std::unique_ptr<TdtDriveList> dtGetDriveList(const std::string& core,
                                                        const std::string& config);
    static std::vector<std::unique_ptr<TdtSectionTable>>
    dtGetDriveSectionList(const std::string& core, const std::string& config,
                          const std::string& dev, BuildObserver* observer = nullptr,
                          StringDict* why = nullptr);
    static std::string RunCommandCached(const std::string& core, const StringList& cmd,
                                        RunCache& cache, int32_t timelimit, int32_t waittimer,
                                        bool* cached = nullptr);
    // Fills the section's value items from one run's top object.
    static void fillSectionTable(const support::JsonValue& document,
                                 const config::TcfDataListRec& dataList, TdtSectionTable& table,
                                 BuildObserver* observer = nullptr);
    void postprocess();
    void addCommands();

    // Navigation with the tree's own cursor.
    bool gotoPath(std::string_view path) { return gotoPath(cursor, path); }
    bool findFirst(TPathLevel& pathLevel, bool& __isCommand) {
        return findFirst(cursor, pathLevel, __isCommand);
    }
    bool findNext(TPathLevel& pathLevel, bool& __isCommand) {
        return findNext(cursor, pathLevel, __isCommand);
    }
    const std::string& getCurrentPositionString() const { return getCurrentPositionString(cursor); }
    std::string getCurrentPositionValue() const { return getCurrentPositionValue(cursor); }
    std::optional<uint64_t> getCurrentPositionSize() const {
        return getCurrentPositionSize(cursor);
    }
    // The same with a cursor of the caller's, on this tree.
    bool gotoPath(Cursor& c, std::string_view path) const;
    bool findFirst(Cursor& c, TPathLevel& pathLevel, bool& __isCommand) const;
    bool findNext(Cursor& c, TPathLevel& pathLevel, bool& __isCommand) const;
    static const std::string& getCurrentPositionString(const Cursor& c) {
        return c.current_position.position;
    }
    static std::string getCurrentPositionValue(const Cursor& c);
    // The size column of the cursor's entry when its item gives one; otherwise none, and the
    // column comes from the value text.
    static std::optional<uint64_t> getCurrentPositionSize(const Cursor& c);

    // Item resolution, independent of the cursor. A built tree is only read: any number of
    // threads may resolve on it at once.
    bool getPath(std::string_view path, StringList& sl, bool& canUpdate, bool& tryExec,
                 StringList& execParams, std::string& value, bool& isCmd) const;
    bool execForUpdate(const TdtSectionValues& sv, const tdtDriveInfo& di,
                       const StringList& execParams) const;
    static void StringListAddDelimiter(StringList& sl, int count);
    // The ordinary value item a path names, or null (the root, drives, sections, commands).
    const TdtSectionValues* findItem(std::string_view path) const;
    enum class EntryKind { None, Drive, Section, Item, Command };
    EntryKind entryKind(std::string_view path) const;

    std::vector<std::unique_ptr<tdtDriveInfo>> items;

    // The names of a path; blanks around names and empty names dropped.
    static std::vector<std::string> splitPath(std::string_view path);
    static std::vector<std::string> splitString(std::string_view separator, std::string_view text);

  private:
    bool findDrive(std::string_view name, tdtDriveInfo*& drive, bool withCommands) const;
    static bool findSection(std::string_view name, const tdtDriveInfo& drive,
                            TdtSectionTable*& section, bool withCommands);
    static bool findValue(std::string_view name, const TdtSectionTable& section,
                          TdtSectionValues*& item, bool withCommands);
    static int level(const Cursor& c);
    // The level of the entered folder, with pathLevel and __isCommand set as every step starts.
    static int beginStep(const Cursor& c, TPathLevel& pathLevel, bool& __isCommand);
    // Puts the cursor on entry (at index in its list); false for none.
    template <class Entry>
    static bool standOn(Cursor& c, Entry* entry, Entry*& slot, size_t index, bool& __isCommand);
    void buildIndexes();

    bool addDriveLines(const tdtDriveInfo& drive, StringList& sl, bool append) const;
    static bool addValueLines(const TdtSectionValues& item, StringList& sl, bool append);
    void addDriveText(const tdtDriveInfo& drive, StringList& sl) const;

    std::string core_path;
    Cursor cursor;
    NameIndex driveIndex;
};

// Keeps path separators and dots out of names built from primary values.
std::string escapeName(std::string_view name);

// A calibration expression with every "$VALUE", in any letter case, replaced by the number.
std::string calibrationExpression(const std::string& expression, double number);

} // namespace talvix::tree
