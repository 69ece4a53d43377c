// Windows only: the parts of the runner that tests look at.
#pragma once

#include "PipeRunner.h"

#include <windows.h>

#include <string>

namespace talvix::runner {

std::wstring shortPipeName(DWORD processId);
// "\\.\pipe\" and the short name.
std::wstring fullPipeName(DWORD processId);
bool UseTickCount64();
// Tests only: how the pipe's client is checked. system: as this Windows allows; failingQuery:
// the query for the client's process fails; noProcessHandle: the shell gave no handle of the
// program it started; byToken: as before Windows Vista, where the system cannot name the
// client's process (the client must run as this user, logged on here).
enum class PeerCheck { system, failingQuery, noProcessHandle, byToken };
void setPeerCheckForTests(PeerCheck check);

} // namespace talvix::runner
