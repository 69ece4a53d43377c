// The drive tree: drives, their sections and the sections' value items, with one command entry
// ("~UPDATE~") ending every list; built in one go from the configuration and the core
// program's output, then read through a cursor (listing) and by path (item resolution).
#pragma once

#include "BuildObserver.h"
#include "SpareText.h"
#include "config/ConfigTypes.h"
#include "support/JsonDocument.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace talvix::tree {

using StringList = std::vector<std::string>;

// Pairs of texts in insertion order, all in one block: an item holds several, and a string
// of its own for each text would cost its room and often an allocation, item by item.
class TextPairs {
  public:
    using Pair = std::pair<std::string_view, std::string_view>;
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Pair;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Pair;
        Iterator() = default;
        Pair operator*() const;
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }

      private:
        friend class TextPairs;
        explicit Iterator(const char* at) : at_(at) {}
        const char* at_ = nullptr;
    };

    void emplace_back(std::string_view first, std::string_view second);
    bool empty() const { return block_.empty(); }
    size_t size() const;
    Iterator begin() const { return Iterator(block_.data()); }
    Iterator end() const { return Iterator(block_.data() + block_.size()); }
    // Gives back the room the block grew beyond its texts.
    void shrink_to_fit() { block_.shrink_to_fit(); }
    // Each text passed through fix (which says whether it changed it); the block is made anew
    // only where one changed.
    void cleanEach(const std::function<bool(std::string&)>& fix);
    // The second text of the first pair whose first text is first, in place; none is added.
    void setSecond(std::string_view first, std::string_view second);

  private:
    std::string block_; // per pair: both lengths (32 bits each), then both texts
};

// Text keys to text values, keys compared exactly and held once, in insertion order. Views
// that find and the iteration give stay valid until the next add or set.
class StringDict {
  public:
    // False, and nothing changes, when the key is already there.
    bool add(std::string_view key, std::string_view value);
    std::optional<std::string_view> find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key).has_value(); }
    void set(std::string_view key, std::string_view value); // the key must be there
    // Each key and value passed through fix (which says whether it changed them).
    void cleanEach(const std::function<bool(std::string&)>& fix) { pairs_.cleanEach(fix); }
    bool empty() const { return pairs_.empty(); }
    size_t size() const { return pairs_.size(); }
    auto begin() const { return pairs_.begin(); }
    auto end() const { return pairs_.end(); }
    void shrink_to_fit() { pairs_.shrink_to_fit(); }

  private:
    TextPairs pairs_;
};

enum class TPathLevel { plNone, plDrive, plSection };

inline constexpr std::string_view COMMAND_NAME = "~UPDATE~";
// The one drive: the computer the plugin runs on.
inline constexpr std::string_view LOCAL_DRIVE_NAME = "Local";

// Finds the first entry of a list by name, folding only a to z; built once the list is final.
// A table of positions in the list, found by a hash of the folded name and compared with the
// list's own names: no name is copied.
class NameIndex {
  public:
    template <class List> void build(const List& list) {
        size_t slots = 8;
        while (slots < 2 * list.size())
            slots *= 2;
        slots_.assign(list.size() == 0 ? 0 : slots, 0);
        for (size_t i = 0; i < list.size(); ++i)
            if (!list[i]->isCommand)
                insert(
                    list[i]->getName(), i, [&](size_t j) -> auto& { return list[j]->getName(); });
        slots_.shrink_to_fit();
    }
    // The index of the first ordinary entry with this name, or SIZE_MAX.
    template <class List> size_t find(const List& list, std::string_view name) const {
        if (slots_.empty()) return SIZE_MAX;
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash(name) & mask;; at = (at + 1) & mask) {
            const uint32_t slot = slots_[at];
            if (slot == 0) return SIZE_MAX;
            if (sameName(list[slot - 1]->getName(), name)) return slot - 1;
        }
    }

  private:
    static size_t hash(std::string_view name);
    static bool sameName(std::string_view a, std::string_view b);
    template <class NameAt> void insert(std::string_view name, size_t index, NameAt nameAt) {
        if (index >= UINT32_MAX) throw std::length_error("list too long");
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash(name) & mask;; at = (at + 1) & mask) {
            uint32_t& slot = slots_[at];
            if (slot == 0) {
                slot = static_cast<uint32_t>(index + 1);
                return;
            }
            if (sameName(nameAt(slot - 1), name)) return; // the first stays
        }
    }
    std::vector<uint32_t> slots_; // a position in the list plus one; 0 for a free slot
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
    SpareText execSepataror;
    StringDict attrs;
    bool isCommand;

    // What an entry that presents its items (Units.h, Presentation.cpp) adds; without, the
    // properties list attrs and the size column reads display.
    bool presented = false;
    TextPairs shown;              // the properties' attribute lines
    std::optional<double> number; // the item's number, for the numeric content fields
    SpareText numberText;         // that number written with its unit
    SpareText numberUnit;         // the unit of `number`
    SpareText where;              // where the item is (a mount point, a device), for its field
    std::optional<uint64_t> size; // what the size column shows
    SpareText verdict;            // a disk's health verdict: good, caution, bad or unknown
    // A file-like item's copied-out file: its lines (UTF-8), each ended by CR LF; and the
    // extension its name ends in (".csv"), which a namesake's "_2" goes before.
    std::optional<std::string> file;
    SpareText extension;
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
    // Names made ones a path carries and unique in their list (letter case aside), and every
    // shown text cleaned of control characters; an observer hears of each name changed.
    void postprocess();
    void postprocess(BuildObserver* observer);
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
    // A folder at a section's depth in a drive that got no section (the host still shows one
    // from before, as after a refresh with the core missing) is entered as one that holds only
    // the command entry, so that the user can refresh there; false for any other path.
    bool gotoAbsentSection(Cursor& c, std::string_view path) const;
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
    // What getPath gives as the value, without the content lines: an item's shown text, empty
    // for the root, a drive and a section; none for a command entry and for a path not found.
    std::optional<std::string_view> shownValue(std::string_view path) const;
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
    std::unique_ptr<TdtSectionTable> absentSection; // its command entry alone
    NameIndex driveIndex;
};

// Keeps path separators and dots out of names built from primary values.
std::string escapeName(std::string_view name);

// A calibration expression with every "$VALUE", in any letter case, replaced by the number.
std::string calibrationExpression(const std::string& expression, double number);

} // namespace talvix::tree
