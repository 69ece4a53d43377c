// The table of the document's members against what the core writes and what the README says.
#include "DocumentMembers.h"
#include "RecordedDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using talvix::members::documentMembers;
using talvix::members::findMember;
using talvix::members::Holder;
using talvix::members::Member;
using talvix::members::unitWord;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trimmed(std::string s) {
    const auto blank = [](char c) { return c == ' ' || c == '`'; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    size_t from = 0;
    while (from < s.size() && blank(s[from]))
        ++from;
    return s.substr(from);
}

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    size_t at = row.find('|');
    while (at != std::string::npos) {
        const size_t next = row.find('|', at + 1);
        if (next == std::string::npos) break;
        out.push_back(trimmed(row.substr(at + 1, next - at - 1)));
        at = next;
    }
    return out;
}

struct Documented {
    std::string unit;
    int line;
};

// The README's member tables: a header "| member of a disk | unit | what |", then one row per
// member, or per members of one unit ("| total, free | bytes | ... |"). A header of a holder
// the table does not know, a row without a unit or a member written twice is an error.
std::map<std::pair<Holder, std::string>, Documented>
readmeMembers(const std::string& readme, std::vector<std::string>& errors) {
    std::map<std::string, Holder> holders;
    for (const Member& m : documentMembers())
        holders[talvix::members::holderTitle(m.holder)] = m.holder;
    std::map<std::pair<Holder, std::string>, Documented> out;
    std::istringstream lines(readme);
    std::string line;
    int number = 0;
    Holder table = Holder::None; // none: outside a member table
    const std::string header = "| member of ";
    while (std::getline(lines, line)) {
        ++number;
        if (line.rfind(header, 0) == 0) {
            const std::vector<std::string> head = cells(line);
            const std::string title = head[0].substr(header.size() - 2);
            const auto holder = holders.find(title);
            if (holder == holders.end() || head.size() != 3 || head[1] != "unit") {
                errors.push_back("README line " + std::to_string(number) + ": a member table of " +
                                 title + ", which the table of members does not know");
                table = Holder::None;
                continue;
            }
            table = holder->second;
            std::getline(lines, line); // the separator
            ++number;
            continue;
        }
        if (table == Holder::None) continue;
        if (line.rfind("|", 0) != 0) {
            table = Holder::None;
            continue;
        }
        const std::vector<std::string> row = cells(line);
        if (row.size() != 3) {
            errors.push_back("README line " + std::to_string(number) + ": not a member row");
            continue;
        }
        std::istringstream names(row[0]);
        for (std::string name; std::getline(names, name, ',');) {
            name = trimmed(name);
            if (!out.emplace(std::pair{table, name}, Documented{row[1], number}).second)
                errors.push_back("README line " + std::to_string(number) + ": " + name +
                                 " is documented twice");
        }
    }
    return out;
}

// The members the README leaves out on purpose: none.
const std::set<std::pair<Holder, std::string>> UNDOCUMENTED = {};

TEST(DocumentMembers, TheReadmesTablesAreTheTable) {
    std::vector<std::string> errors;
    const auto documented =
        readmeMembers(readFile(std::string(TALVIX_SOURCE_DIR) + "/README.md"), errors);
    EXPECT_GT(documented.size(), 100u);
    for (const auto& [key, doc] : documented) {
        const Member* m = findMember(key.first, key.second);
        if (m == nullptr)
            errors.push_back("README line " + std::to_string(doc.line) + ": " + key.second +
                             " of " + talvix::members::holderTitle(key.first) +
                             " is no member of the table");
        else if (doc.unit != unitWord(m->unit))
            errors.push_back("README line " + std::to_string(doc.line) + ": " + key.second +
                             " of " + talvix::members::holderTitle(key.first) + " in " + doc.unit +
                             ", the table says " + unitWord(m->unit));
    }
    for (const Member& m : documentMembers()) {
        const std::pair<Holder, std::string> key{m.holder, m.name};
        if (documented.count(key) == 0 && UNDOCUMENTED.count(key) == 0)
            errors.push_back(std::string(m.name) + " of " + talvix::members::holderTitle(m.holder) +
                             " is in no member table of the README");
    }
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
}

TEST(DocumentMembers, TheTableNamesEachMemberOnceAndEveryHolderIsReached) {
    std::set<std::pair<Holder, std::string>> seen;
    std::set<Holder> reached{Holder::Document}, holding;
    for (const Member& m : documentMembers()) {
        EXPECT_TRUE(seen.emplace(m.holder, m.name).second) << m.name << " twice";
        EXPECT_NE(std::string(unitWord(m.unit)), "") << m.name;
        EXPECT_NE(std::string(talvix::members::holderTitle(m.holder)), "") << m.name;
        holding.insert(m.holder);
        if (m.holds != Holder::None) reached.insert(m.holds);
        // What holds members is an object or a list of them.
        if (m.holds != Holder::None) {
            EXPECT_TRUE(m.unit == talvix::members::Unit::Object ||
                        m.unit == talvix::members::Unit::List)
                << m.name;
        }
    }
    EXPECT_EQ(reached, holding);
    for (int i = 1; i <= talvix::members::TEMPERATURE_SENSORS; ++i)
        EXPECT_NE(findMember(Holder::Nvme, talvix::members::temperatureSensor(i)), nullptr) << i;
}

// Every member of a document the Windows core's code makes from the recorded disks is one of
// the table's, in the object the table gives it.
TEST(DocumentMembers, TheCoresDocumentHoldsOnlyTheTablesMembers) {
    std::vector<std::string> fixtures;
    for (const auto& f : std::filesystem::directory_iterator(std::string(TALVIX_SOURCE_DIR) +
                                                             "/tests/fixtures/disks"))
        if (f.path().extension() == ".disk") fixtures.push_back(f.path().stem().string());
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_GT(fixtures.size(), 20u);
    const auto doc = nlohmann::ordered_json::parse(talvix::test::recordedDocument(
        "Windows 10.0.19045", {{"C", "System", "NTFS", 512ull << 30, 128ull << 30, 120ull << 30}},
        fixtures));
    ASSERT_GT(doc.at("nvme").size(), 0u);
    ASSERT_GT(doc.at("health").size(), 0u);
    EXPECT_EQ(talvix::test::membersOutsideTheTable(doc), std::vector<std::string>{});
}

} // namespace

namespace {

// The member `names` reach from an object of `holder`: each name a member of the object the
// one before holds; past a member that holds no members of the table (a list of texts, the
// numbered reasons), the names index it and are not the table's.
bool reaches(Holder holder, const std::vector<std::string>& names, std::string& missing) {
    for (const std::string& name : names) {
        if (holder == Holder::None) return true;
        const Member* m = findMember(holder, name);
        if (m == nullptr) {
            missing = name + " of " + talvix::members::holderTitle(holder);
            return false;
        }
        holder = m->holds;
    }
    return true;
}

std::vector<std::string> words(const nlohmann::json& j, const char* key) {
    std::vector<std::string> out;
    if (j.contains(key))
        for (const auto& w : j.at(key))
            out.push_back(w.get<std::string>());
    return out;
}

// Every path of a configuration written for our core names members of the table.
TEST(DocumentMembers, TheConfigurationsReadOnlyTheTablesMembers) {
    for (const char* file :
         {"dist/talvix.json", "dist/talvix-linux.json", "tests/fixtures/compat/talvix-old.json",
          "tests/fixtures/compat/talvix-linux-old.json"}) {
        SCOPED_TRACE(file);
        const auto config =
            nlohmann::json::parse(readFile(std::string(TALVIX_SOURCE_DIR) + "/" + file));
        int checked = 0;
        for (const auto& list : config.at("lists"))
            for (const auto& entry : list.at("contents")) {
                std::string missing;
                const std::vector<std::string> path = words(entry, "path");
                EXPECT_TRUE(reaches(Holder::Document, path, missing)) << missing;
                EXPECT_TRUE(reaches(Holder::Document, words(entry, "empty-reason"), missing))
                    << missing;
                ASSERT_EQ(path.size(), 1u);
                const Member* items = findMember(Holder::Document, path[0]);
                ASSERT_NE(items, nullptr);
                EXPECT_TRUE(reaches(items->holds, words(entry, "file"), missing)) << missing;
                for (const auto& v : entry.at("values")) {
                    std::vector<std::string> names{v.at("id").get<std::string>()};
                    for (const std::string& p : words(v, "path"))
                        names.push_back(p);
                    EXPECT_TRUE(reaches(items->holds, names, missing)) << missing;
                    ++checked;
                }
            }
        EXPECT_GT(checked, 10);
    }
}

} // namespace
