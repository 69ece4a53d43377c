#include "ContentFields.h"

#include "FindData.h"

#include "support/WideText.h"
#include "tree/Units.h"

#include <cstring>

namespace talvix::plugin {

namespace {

int writeText(void* buffer, int maxlen, const std::string& text) {
    // maxlen counts bytes.
    if (buffer != nullptr && maxlen >= 2)
        copyWide(static_cast<WCHAR*>(buffer), static_cast<size_t>(maxlen) / 2,
                 support::widen(text));
    return ft_stringw;
}

// The text as today: the shown value, empty for drives and sections.
int value(const tree::tdtDriveInfoList& t, const std::string& path, void* buffer, int maxlen) {
    // Without the content lines: a section's would hold every item's.
    const auto shown = t.shownValue(path);
    if (!shown) return ft_fieldempty;
    return writeText(buffer, maxlen, std::string(*shown));
}

// The item's number; after the 8-byte double, the number written with its unit, which
// Total Commander shows while it sorts by the number.
int number(const tree::tdtDriveInfoList& t, const std::string& path, void* buffer, int maxlen) {
    const tree::TdtSectionValues* item = t.findItem(path);
    if (item == nullptr || !item->number || maxlen < static_cast<int>(sizeof(double)))
        return ft_fieldempty;
    if (buffer != nullptr) {
        const double n = *item->number;
        std::memcpy(buffer, &n, sizeof n);
        writeText(static_cast<char*>(buffer) + sizeof n, maxlen - static_cast<int>(sizeof n),
                  item->numberText);
    }
    return ft_numeric_floating;
}

int unit(const tree::tdtDriveInfoList& t, const std::string& path, void* buffer, int maxlen) {
    const tree::TdtSectionValues* item = t.findItem(path);
    if (item == nullptr || !item->number || item->numberUnit.empty()) return ft_fieldempty;
    return writeText(buffer, maxlen, item->numberUnit);
}

int where(const tree::tdtDriveInfoList& t, const std::string& path, void* buffer, int maxlen) {
    const tree::TdtSectionValues* item = t.findItem(path);
    if (item == nullptr || item->where.empty()) return ft_fieldempty;
    return writeText(buffer, maxlen, item->where);
}

int verdict(const tree::tdtDriveInfoList& t, const std::string& path, void* buffer, int maxlen) {
    const tree::TdtSectionValues* item = t.findItem(path);
    if (item == nullptr || item->verdict.empty()) return ft_fieldempty;
    // The word as the Value column writes it.
    return writeText(buffer, maxlen, tree::showValue(item->verdict, "verdict", {}).shortText);
}

// The widths fit the default view, Name and Ext included, into half of a 1280-pixel screen
// (630 pixels inside the panel's frame, 610 beside a scroll bar), with what matters whole in
// the fonts the hosts use: Number a disk's bytes (14 digits: 126 px in Double Commander for
// Windows under Wine, and the cell's margins), Where a drive's root, and the verdict that leads
// the Value.
// clang-format off
constexpr ContentField FIELDS[] = {
    {"Value", ft_stringw, 200, value},
    {"Number", ft_numeric_floating, 135, number},
    {"Unit", ft_stringw, 45, unit},
    {"Verdict", ft_stringw, 90, verdict},
    {"Where", ft_stringw, 70, where},
};
// clang-format on

// The default view's order. Where comes last: empty but for volumes, it is the column a scroll
// bar may cover, since Double Commander stretches the columns to the panel's width without one.
// Verdict and Unit are left out: a disk's Value leads with the verdict ("Health good",
// "Caution: ..."), and every Value with figures carries its unit ("38 °C", "10,457 hours"),
// which the columns would repeat.
constexpr size_t VIEW_ORDER[] = {0, 1, 4};
constexpr int NAME_WIDTH = 175, EXT_WIDTH = 30;
static_assert([] {
    int width = NAME_WIDTH + EXT_WIDTH;
    for (size_t index : VIEW_ORDER)
        width += FIELDS[index].width;
    return width <= 610;
}());

} // namespace

std::span<const ContentField> contentFields() {
    return FIELDS;
}

const ContentField* contentField(int index) {
    if (index < 0 || static_cast<size_t>(index) >= std::size(FIELDS)) return nullptr;
    return &FIELDS[index];
}

DefaultView defaultView() {
    // Columns are separated by a backslash and an n; the widths start with Name and Ext.
    DefaultView v{{}, {}, std::to_string(NAME_WIDTH) + "," + std::to_string(EXT_WIDTH), "-1|0"};
    for (size_t index : VIEW_ORDER) {
        const ContentField& f = FIELDS[index];
        const std::string sep = v.contents.empty() ? "" : "\\n";
        v.contents += sep + "[=<fs>." + f.name + "]";
        v.headers += sep + f.name;
        v.widths += "," + std::to_string(f.width);
    }
    return v;
}

} // namespace talvix::plugin
