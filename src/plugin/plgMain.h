// The properties window: a read-only text of an item's content lines, shown modally.
#pragma once

#include "PLUGIN_Types.h"

#include <string>
#include <vector>

namespace talvix::plugin {

inline constexpr char PROPERTIES_CAPTION[] = "Vescara";
// The window's class name (Windows), for whoever looks for it.
inline constexpr wchar_t PROPERTIES_WINDOW_CLASS[] = L"TplgFrm";

class TplgFrm {
  public:
    // Shows the lines (UTF-8), one memo line each, in a window owned by owner (the host's
    // window; may be null), and returns when the user has closed it. The calling thread's
    // other top-level windows are disabled meanwhile; afterwards the owner is active again
    // with the keyboard focus where it was.
    static void ShowModal(const std::vector<std::string>& lines, HWND owner);
};

} // namespace talvix::plugin
