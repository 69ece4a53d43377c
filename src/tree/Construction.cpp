// Building a tree: the drive list, each drive's sections from the cached core runs, unique item
// names and the command entries.
#include "DataStorage.h"
#include "EmptyReasons.h"

#include "ShownText.h"
#include "config/ConfigFile.h"
#include "runner/PipeRunner.h"
#include "support/AsciiFold.h"
#include "support/CommaText.h"
#include "support/NameFold.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_set>

namespace talvix::tree {

namespace {

uint32_t lengthAt(const char* at) {
    uint32_t n;
    std::memcpy(&n, at, sizeof n);
    return n;
}

void appendLength(std::string& block, size_t n) {
    const auto length = static_cast<uint32_t>(n);
    if (length != n) throw std::length_error("text too long");
    block.append(reinterpret_cast<const char*>(&length), sizeof length);
}

constexpr size_t LENGTHS = 2 * sizeof(uint32_t);

} // namespace

void TextPairs::emplace_back(std::string_view first, std::string_view second) {
    // One growth a pair at most, still by doubling, and from a size that holds an item's few
    // attributes: its owner gives back what is left over once it is filled.
    const size_t needed = block_.size() + LENGTHS + first.size() + second.size();
    if (needed > block_.capacity()) block_.reserve(std::max<size_t>(needed, 128));
    appendLength(block_, first.size());
    appendLength(block_, second.size());
    block_.append(first);
    block_.append(second);
}

size_t TextPairs::size() const {
    size_t n = 0;
    for (auto it = begin(); it != end(); ++it)
        ++n;
    return n;
}

TextPairs::Pair TextPairs::Iterator::operator*() const {
    const uint32_t first = lengthAt(at_), second = lengthAt(at_ + sizeof(uint32_t));
    const char* texts = at_ + LENGTHS;
    return {std::string_view(texts, first), std::string_view(texts + first, second)};
}

TextPairs::Iterator& TextPairs::Iterator::operator++() {
    at_ += LENGTHS + lengthAt(at_) + lengthAt(at_ + sizeof(uint32_t));
    return *this;
}

void TextPairs::cleanEach(const std::function<bool(std::string&)>& fix) {
    // Most texts need nothing: looked at first, and the block made anew only where one changed.
    std::string text;
    bool changed = false;
    for (auto it = begin(); it != end() && !changed; ++it) {
        const auto [a, b] = *it;
        text.assign(a);
        changed = fix(text);
        text.assign(b);
        changed = fix(text) || changed;
    }
    if (!changed) return;
    TextPairs cleaned;
    cleaned.block_.reserve(block_.size());
    std::string first, second;
    for (const auto& [a, b] : *this) {
        first.assign(a);
        second.assign(b);
        fix(first);
        fix(second);
        cleaned.emplace_back(first, second);
    }
    cleaned.shrink_to_fit();
    block_ = std::move(cleaned.block_);
}

void TextPairs::setSecond(std::string_view first, std::string_view second) {
    for (auto it = begin(); it != end(); ++it) {
        if ((*it).first != first) continue;
        const auto at = static_cast<size_t>(it.at_ - block_.data());
        const uint32_t firstLength = lengthAt(it.at_),
                       oldLength = lengthAt(it.at_ + sizeof(uint32_t));
        const auto length = static_cast<uint32_t>(second.size());
        if (length != second.size()) throw std::length_error("text too long");
        // In place: replace copes with a text that lies in the block itself.
        block_.replace(at + LENGTHS + firstLength, oldLength, second.data(), second.size());
        std::memcpy(block_.data() + at + sizeof(uint32_t), &length, sizeof length);
        return;
    }
}

bool StringDict::add(std::string_view key, std::string_view value) {
    if (contains(key)) return false;
    pairs_.emplace_back(key, value);
    return true;
}

std::optional<std::string_view> StringDict::find(std::string_view key) const {
    for (const auto& [k, v] : pairs_)
        if (k == key) return v;
    return std::nullopt;
}

void StringDict::set(std::string_view key, std::string_view value) {
    pairs_.setSecond(key, value);
}

size_t NameIndex::hash(std::string_view name) {
    // FNV-1a on the folded bytes.
    uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(support::foldAZ(c));
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 32));
}

bool NameIndex::sameName(std::string_view a, std::string_view b) {
    return support::equalsFoldAZ(a, b);
}

namespace {
const std::string& commandName() {
    static const std::string name(COMMAND_NAME);
    return name;
}
} // namespace

const std::string& tdtDriveInfo::getName() const {
    return isCommand ? commandName() : driveData->name;
}
const std::string& TdtSectionTable::getName() const {
    return isCommand ? commandName() : name;
}
const std::string& TdtSectionValues::getName() const {
    return isCommand ? commandName() : name;
}

tdtDriveInfoList::tdtDriveInfoList(std::string _core_path) : core_path(std::move(_core_path)) {}

std::unique_ptr<tdtDriveInfoList> tdtDriveInfoList::dtGetDriveInfoList(const std::string& core,
                                                                       const std::string& config,
                                                                       BuildObserver* observer) {
    auto tree = std::make_unique<tdtDriveInfoList>(core);
    auto drives = dtGetDriveList(core, config);
    for (auto& data : drives->items) {
        const std::string name(*data->values.find("name"));
        auto drive = std::make_unique<tdtDriveInfo>(false);
        try {
            drive->sectionList = dtGetDriveSectionList(core, config, name, observer, &data->values);
        } catch (...) {
            // The drive stays, with its command section only, so that the user can refresh.
            drive->sectionList.clear();
        }
        // An empty drive says why, where the configuration is at fault.
        if (drive->sectionList.empty() && !config.empty()) {
            const std::string why = config::whyNoConfiguration(config);
            if (!why.empty()) data->values.add("configuration", "none: " + why);
        }
        drive->driveData = std::move(data);
        tree->items.push_back(std::move(drive));
    }
    tree->postprocess(observer);
    tree->addCommands();
    tree->buildIndexes();
    return tree;
}

std::unique_ptr<TdtDriveList> tdtDriveInfoList::dtGetDriveList(const std::string&,
                                                               const std::string&) {
    auto list = std::make_unique<TdtDriveList>();
    auto local = std::make_unique<TdtDriveData>();
    local->name = std::string(LOCAL_DRIVE_NAME);
    local->values.add("name", local->name);
    list->items.push_back(std::move(local));
    return list;
}

namespace {

// One run's output, parsed once for all the data lists that share the run, and released once
// the last of them is filled.
struct ParsedRun {
    std::optional<support::JsonDocument> doc;
    std::string output;  // kept only for an observer
    std::string problem; // why its output feeds no list; empty when it is a JSON object
    size_t listsLeft = 0;
};

// A list as the doctor names it: by its id, or by its place.
std::string listName(const config::TcfDataListRec& list, size_t index) {
    return list.id.empty() ? "list " + std::to_string(index + 1) : list.id;
}

// The lists that made no section, with why, as the drive's properties say it: one line for the
// lists whose run failed alike, one for each list whose path found nothing.
void addReasons(const std::vector<std::pair<std::string, std::string>>& empty, StringDict& why) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& [name, reason] : empty) {
        if (!lines.empty() && lines.back().second == reason)
            lines.back().first += ", " + name;
        else
            lines.emplace_back(name, reason);
    }
    for (auto& [names, reason] : lines)
        why.add(names, "not shown: " + reason);
}

} // namespace

std::vector<std::unique_ptr<TdtSectionTable>>
tdtDriveInfoList::dtGetDriveSectionList(const std::string& core, const std::string& config,
                                        const std::string& dev, BuildObserver* observer,
                                        StringDict* why) {
    std::vector<std::unique_ptr<TdtSectionTable>> result;
    // Each list that made no section, with why; said where the drive is empty, or for a list
    // of a configuration that presents its items (one of before keeps its drive's text).
    std::vector<std::pair<std::string, std::string>> empty;
    std::optional<std::string> coreProblem;
    RunCache cache;
    const auto lists = config::TcfDataList::cfReadDataLists(config);
    if (!lists) return result;
    std::vector<StringList> commands;
    std::vector<std::string> keys;
    std::unordered_map<std::string, ParsedRun> runs;
    for (const config::TcfDataListRec& dataList : lists->items) {
        commands.push_back(dataList.cmd);
        commands.back().push_back(dev);
        keys.push_back(support::commaText(commands.back()));
        ++runs[keys.back()].listsLeft;
    }
    for (size_t i = 0; i < lists->items.size(); ++i) {
        const config::TcfDataListRec& dataList = lists->items[i];
        const auto found = runs.find(keys[i]);
        ParsedRun& run = found->second;
        const size_t sectionsBefore = result.size();
        try {
            bool cached = false;
            std::string output = RunCommandCached(core, commands[i], cache, dataList.timelimit,
                                                  dataList.waittimer, &cached);
            if (!cached) {
                const runner::RunOutcome outcome = runner::lastRunOutcome();
                // The cache's copy is not read again: the document serves every list of the run.
                if (const auto kept = cache.find(keys[i]); kept != cache.end())
                    std::string().swap(kept->second);
                // Every character the core wrote stays: the host's window and columns take
                // UTF-16; only a file copied out in the ANSI code page falls back.
                run.doc = support::JsonDocument::parse(output);
                if (why != nullptr) {
                    // A core that wrote too much ran: its output, not its program, is at fault.
                    const bool ran = outcome.kind == runner::RunOutcome::flooded;
                    if (!coreProblem)
                        coreProblem = output.empty() && !ran ? coreProgramProblem(core) : "";
                    run.problem = !coreProblem->empty()
                                      ? *coreProblem
                                      : outputProblem(output, run.doc ? &*run.doc : nullptr,
                                                      dataList.timelimit, outcome);
                }
                if (observer != nullptr) run.output = std::move(output);
                std::string().swap(output);
            }
            const bool isObject = run.doc && run.doc->root().isObject();
            if (observer != nullptr && !isObject && !run.problem.empty()) {
                std::vector<std::string> sharing;
                size_t runBy = i;
                for (size_t j = lists->items.size(); j-- > 0;)
                    if (keys[j] == keys[i]) {
                        sharing.insert(sharing.begin(), listName(lists->items[j], j));
                        runBy = j;
                    }
                observer->runProblem(lists->items[runBy], run.problem, sharing);
            }
            if (observer != nullptr) observer->listOutput(dataList, run.output, cached, isObject);
            if (isObject) {
                auto section = std::make_unique<TdtSectionTable>(false);
                section->name = dataList.id;
                fillSectionTable(run.doc->root(), dataList, *section, observer);
                if (observer != nullptr) observer->section(dataList, section->values.size());
                if (!section->values.empty()) result.push_back(std::move(section));
            }
            if (why != nullptr && result.size() == sectionsBefore)
                empty.emplace_back(
                    dataList.id.empty() ? "list " + std::to_string(i + 1) : dataList.id,
                    isObject ? contentsProblem(run.doc->root(), dataList) : run.problem);
        } catch (const std::bad_alloc&) {
            // A document too big for this process costs the sections it cannot fill, not the
            // others.
            if (why != nullptr && result.size() == sectionsBefore)
                empty.emplace_back(dataList.id, "the core program's document is too big to read");
        }
        if (--run.listsLeft == 0) runs.erase(found);
    }
    if (why != nullptr) {
        bool presents = false;
        for (const auto& dataList : lists->items)
            for (const auto& entry : dataList.contents)
                presents = presents || entry.presents();
        if (result.empty() || presents) addReasons(empty, *why);
    }
    return result;
}

std::string tdtDriveInfoList::RunCommandCached(const std::string& core, const StringList& cmd,
                                               RunCache& cache, int32_t timelimit,
                                               int32_t waittimer, bool* cached) {
    const std::string key = support::commaText(cmd);
    const auto it = cache.find(key);
    if (cached != nullptr) *cached = it != cache.end();
    if (it != cache.end()) return it->second;
    std::string output;
    runner::RunCommand(core, output, timelimit, waittimer);
    cache.emplace(key, output);
    return output;
}

namespace {

// Names the host would take for one: letter case aside in every script it folds. A path is
// looked up folding a to z alone (NameIndex), which finds each of names so told apart.
std::string folded(std::string_view name) {
    return support::foldName(name);
}

// A file-like item's extension, which its name ends in; none for the others.
template <class Entry> std::string_view extensionOf(const Entry&) {
    return {};
}
std::string_view extensionOf(const TdtSectionValues& item) {
    return item.extension;
}

// A namesake's new name: its name with "_N", before a file-like item's extension.
template <class Entry> std::string numbered(const Entry& entry, int counter) {
    return numberedName(entry.name, extensionOf(entry), counter);
}

// Entry i's later namesakes (names equal letter case aside) become name_2, name_3, ... in order.
// A new name that an earlier, final entry already bears is skipped, so that every entry of a
// list can be told apart by its path. changes[j] gets Taken for each renamed entry.
template <class Entry>
void makeNamesUnique(std::vector<std::unique_ptr<Entry>>& values, std::vector<unsigned>& changes) {
    {
        // Most lists have no namesakes at all.
        std::unordered_set<std::string> seen;
        seen.reserve(values.size());
        bool namesakes = false;
        for (const auto& v : values)
            if (!seen.insert(folded(v->name)).second) {
                namesakes = true;
                break;
            }
        if (!namesakes) return;
    }
    // Positions not yet reached, by folded name, in order.
    std::unordered_map<std::string, std::set<size_t>> pending;
    for (size_t i = 0; i < values.size(); ++i)
        pending[folded(values[i]->name)].insert(i);
    std::unordered_set<std::string> final; // folded names of the positions already passed

    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = folded(values[i]->name);
        std::set<size_t> namesakes;
        namesakes.swap(pending[key]);
        namesakes.erase(i);
        int counter = 1;
        for (size_t j : namesakes) {
            std::string renamed;
            do {
                ++counter;
                renamed = numbered(*values[j], counter);
            } while (final.count(folded(renamed)) != 0);
            values[j]->name = std::move(renamed);
            changes[j] |= Taken;
            pending[folded(values[j]->name)].insert(j);
        }
        final.insert(key);
    }
}

// A file-like item's name ends in its extension ("sda.csv").
template <class Entry> void addExtension(Entry&) {}
void addExtension(TdtSectionValues& item) {
    item.name += item.extension;
}
template <class Entry> void addExtension(std::string&, const Entry&) {}
void addExtension(std::string& name, const TdtSectionValues& item) {
    name += item.extension;
}

// Every ordinary entry of the list gets a name that a path carries and that no other entry
// of the list bears; an observer hears of each name so changed, and why.
template <class Entry>
void makePathNames(std::vector<std::unique_ptr<Entry>>& list, const std::string& where,
                   BuildObserver* observer) {
    std::vector<unsigned> changes(list.size(), 0);
    std::vector<std::string> before;
    if (observer != nullptr) before.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (observer != nullptr) before.push_back(list[i]->name);
        changes[i] = makePathName(list[i]->name, extensionOf(*list[i]));
        addExtension(*list[i]);
        if (observer != nullptr) addExtension(before[i], *list[i]);
    }
    makeNamesUnique(list, changes);
    if (observer == nullptr) return;
    for (size_t i = 0; i < list.size(); ++i)
        if (changes[i] != 0)
            observer->renamed(where, before[i], list[i]->name,
                              describeNameChanges(changes[i], before[i]));
}

// What the host shows of an item besides its name.
void cleanShownTexts(TdtSectionValues& item) {
    spaceControls(item.display);
    // Most items hold none: looked for before anything is copied.
    const auto holdsControls = [](const auto& pairs) {
        return std::any_of(pairs.begin(), pairs.end(), [](const TextPairs::Pair& p) {
            return hasControls(p.first) || hasControls(p.second);
        });
    };
    if (holdsControls(item.attrs)) item.attrs.cleanEach(spaceControls);
    if (holdsControls(item.shown)) item.shown.cleanEach(spaceControls);
    item.numberText.fix(spaceControls);
    item.numberUnit.fix(spaceControls);
    item.verdict.fix(spaceControls);
}

} // namespace

void tdtDriveInfoList::postprocess() {
    postprocess(nullptr);
}

void tdtDriveInfoList::postprocess(BuildObserver* observer) {
    for (auto& drive : items) {
        if (drive->isCommand) continue;
        if (drive->driveData) drive->driveData->values.cleanEach(spaceControls);
        // Command sections come later: every list here is made of ordinary entries.
        makePathNames(drive->sectionList, std::string(), observer);
        for (auto& section : drive->sectionList) {
            for (auto& item : section->values)
                cleanShownTexts(*item);
            makePathNames(section->values, section->name, observer);
        }
    }
}

void tdtDriveInfoList::addCommands() {
    absentSection = std::make_unique<TdtSectionTable>(false);
    absentSection->values.push_back(std::make_unique<TdtSectionValues>(true));
    items.push_back(std::make_unique<tdtDriveInfo>(true));
    for (auto& drive : items) {
        if (drive->isCommand) continue;
        drive->sectionList.push_back(std::make_unique<TdtSectionTable>(true));
        for (auto& section : drive->sectionList)
            if (!section->isCommand)
                section->values.push_back(std::make_unique<TdtSectionValues>(true));
    }
}

void tdtDriveInfoList::buildIndexes() {
    driveIndex.build(items);
    for (auto& drive : items) {
        if (drive->isCommand) continue;
        drive->sectionIndex.build(drive->sectionList);
        for (auto& section : drive->sectionList)
            if (!section->isCommand) section->valueIndex.build(section->values);
    }
}

} // namespace talvix::tree
