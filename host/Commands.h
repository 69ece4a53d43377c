// The stand-in's commands; each prints stable text and returns the process exit code.
#pragma once

#include "Session.h"

#include <string>

namespace talvix::host {

int commandInfo(Session& s);
int commandTree(Session& s);
int commandList(Session& s, const support::WideString& path);
int commandValue(Session& s, const support::WideString& path);
int commandGet(Session& s, const support::WideString& path, const support::WideString& file);
int commandOpen(Session& s, const support::WideString& path);
int commandProps(Session& s, const support::WideString& path, unsigned holdMs);

} // namespace talvix::host
