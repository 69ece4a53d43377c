// Building a tree: the drive list, each drive's sections from the cached core runs, unique item
// names and the command entries.
#include "DataStorage.h"

#include "config/ConfigFile.h"
#include "runner/PipeRunner.h"
#include "support/Ansi.h"
#include "support/AsciiFold.h"
#include "support/CommaText.h"

#include <map>
#include <set>
#include <unordered_set>

namespace talvix::tree {

bool StringDict::add(std::string key, std::string value) {
    if (contains(key)) return false;
    pairs_.emplace_back(std::move(key), std::move(value));
    return true;
}

const std::string* StringDict::find(std::string_view key) const {
    for (const auto& [k, v] : pairs_)
        if (k == key) return &v;
    return nullptr;
}

void StringDict::set(std::string_view key, std::string value) {
    for (auto& [k, v] : pairs_)
        if (k == key) v = std::move(value);
}

std::string NameIndex::folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = support::foldAZ(c);
    return out;
}

size_t NameIndex::find(std::string_view name) const {
    const auto it = first_.find(folded(name));
    return it == first_.end() ? SIZE_MAX : it->second;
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
        const std::string name = *data->values.find("name");
        auto drive = std::make_unique<tdtDriveInfo>(false);
        try {
            drive->sectionList = dtGetDriveSectionList(core, config, name, observer);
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
    tree->postprocess();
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

std::vector<std::unique_ptr<TdtSectionTable>>
tdtDriveInfoList::dtGetDriveSectionList(const std::string& core, const std::string& config,
                                        const std::string& dev, BuildObserver* observer) {
    std::vector<std::unique_ptr<TdtSectionTable>> result;
    RunCache cache;
    const auto lists = config::TcfDataList::cfReadDataLists(config);
    if (!lists) return result;
    for (const config::TcfDataListRec& dataList : lists->items) {
        StringList cmd = dataList.cmd;
        cmd.push_back(dev);
        bool cached = false;
        const std::string output =
            RunCommandCached(core, cmd, cache, dataList.timelimit, dataList.waittimer, &cached);
        // What the ANSI code page cannot represent does not survive, as on every reading; the
        // round trip is made on each name and string after parsing, because best-fit mapping
        // turns some characters into quotes and backslashes, which must not make structure.
        const auto doc = support::JsonDocument::parse(output, support::ansiRoundTrip);
        const bool isObject = doc && doc->root().isObject();
        if (observer != nullptr) observer->listOutput(dataList, output, cached, isObject);
        if (!isObject) continue;
        auto section = std::make_unique<TdtSectionTable>(false);
        section->name = dataList.id;
        fillSectionTable(doc->root(), dataList, *section, observer);
        if (observer != nullptr) observer->section(dataList, section->values.size());
        if (!section->values.empty()) result.push_back(std::move(section));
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

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = support::foldAZ(c);
    return out;
}

// Item i's later namesakes (names equal folding a to z) become name_2, name_3, ... in order.
// A new name that an earlier, final item already bears is skipped, so that every item of a
// section can be told apart by its path.
void makeNamesUnique(std::vector<std::unique_ptr<TdtSectionValues>>& values) {
    {
        // Most sections have no namesakes at all.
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
                renamed = values[j]->name + "_" + std::to_string(counter);
            } while (final.count(folded(renamed)) != 0);
            values[j]->name = std::move(renamed);
            pending[folded(values[j]->name)].insert(j);
        }
        final.insert(key);
    }
}

} // namespace

void tdtDriveInfoList::postprocess() {
    for (auto& drive : items)
        if (!drive->isCommand)
            for (auto& section : drive->sectionList)
                if (!section->isCommand) makeNamesUnique(section->values);
}

void tdtDriveInfoList::addCommands() {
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
