// A notice in the notification area: an icon of the core's own with a balloon, both gone once
// the balloon is (it times out, or the user closes it), or after `wait` at most. The shell's call
// is given, so that tests see what the core asks of it.
#pragma once

#include "watch/Notifier.h"

#include <windows.h>

#include <shellapi.h>

namespace kyr {

using ShellNotify = BOOL(WINAPI*)(DWORD message, NOTIFYICONDATAW* data);

// The message the icon's window gets from the shell: lParam NIN_BALLOONTIMEOUT and the others.
constexpr UINT AREA_NOTICE_MESSAGE = WM_APP + 1;

std::unique_ptr<Notifier> areaNotifier(ShellNotify notify, DWORD waitMs);

} // namespace kyr
