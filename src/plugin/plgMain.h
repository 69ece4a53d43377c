// The properties window: a read-only text of an item's content lines, shown modally.
#pragma once

#include <string>
#include <vector>

namespace talvix::plugin {

inline constexpr char PROPERTIES_CAPTION[] = "Vescara";
// The window's class name (Windows), for whoever looks for it.
inline constexpr wchar_t PROPERTIES_WINDOW_CLASS[] = L"TplgFrm";

class TplgFrm {
  public:
    // Shows the lines (UTF-8) and returns when the user has closed the window. The calling
    // thread's other top-level windows are disabled meanwhile.
    static void ShowModal(const std::vector<std::string>& lines);
};

} // namespace talvix::plugin
