// What a drive's attributes count: the makers' own meanings and the sector counts the rules
// read.
#include "verdict/Attributes.h"
#include "verdict/Verdict.h"

#include <string_view>
#include <utility>

namespace kyr {

namespace {

// A model family whose maker defines an attribute otherwise than the common reading: the model
// `prefix` itself where there is no `suffix`; otherwise models that start with `prefix` and end
// with `suffix`, with only digits between (a capacity).
struct MakersAttribute {
    const char* prefix;
    const char* suffix;
    int id;
    const char* meaning;
};

// Kept to the families whose makers' own attribute lists say so; never another tool's list.
constexpr MakersAttribute MAKERS_ATTRIBUTES[] = {
    // Drives on Indilinx's Barefoot controller (the first OCZ Vertex and Agility, Crucial's
    // M225) count the sectors the host read in C6 and failed read blocks in C5. Source: the
    // SMART attribute list of the Barefoot controller that its drive makers published for these
    // series (OCZ Technology's and Crucial's support documents). C5 still counts failures, so
    // only C6 is exempt.
    {"OCZ-VERTEX", "", 0xC6, "Total Count of Read Sectors"},
    {"OCZ-AGILITY", "", 0xC6, "Total Count of Read Sectors"},
    {"CT", "M225", 0xC6, "Total Count of Read Sectors"},
};

bool inFamily(const std::string& model, const MakersAttribute& row) {
    const std::string_view m(model), prefix(row.prefix), suffix(row.suffix);
    if (m.size() < prefix.size() + suffix.size() || m.substr(0, prefix.size()) != prefix ||
        m.substr(m.size() - suffix.size()) != suffix)
        return false;
    const std::string_view between =
        m.substr(prefix.size(), m.size() - prefix.size() - suffix.size());
    if (suffix.empty()) return between.empty();
    return !between.empty() && between.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

const char* makersMeaning(const std::string& model, int id) {
    for (const MakersAttribute& row : MAKERS_ATTRIBUTES)
        if (row.id == id && inFamily(model, row)) return row.meaning;
    return nullptr;
}

// udisks2's names of the attributes the sector rules read, where it gives the common meaning.
constexpr std::pair<int, const char*> SECTOR_ATTRIBUTES[] = {
    {0x05, "reallocated-sector-count"},
    {0xC5, "current-pending-sector"},
    {0xC6, "offline-uncorrectable"},
};

// A source or a maker that names the attribute otherwise has told us it counts something else.
std::optional<std::uint64_t> sectorCount(const DiskFacts& f, const AtaAttributeFacts& a) {
    for (const auto& [id, name] : SECTOR_ATTRIBUTES) {
        if (a.id != id) continue;
        if (!a.raw || makersMeaning(f.model, a.id)) return std::nullopt;
        if (!a.sourceName.empty() && a.sourceName != name) return std::nullopt;
        return ataFigure(a.id, *a.raw);
    }
    return std::nullopt;
}

std::string sectorWords(int id, std::uint64_t count) {
    const char* kind = id == 0x05 ? "reallocated" : id == 0xC5 ? "pending" : "uncorrectable";
    return std::string(kind) + (count == 1 ? " sector" : " sectors");
}

} // namespace kyr
