// The stand-in's commands; each prints stable text and returns the process exit code.
#pragma once

#include "Session.h"

#include <string>
#include <vector>

namespace talvix::host {

int commandInfo(Session& s);
int commandTree(Session& s, bool nested);
int commandList(Session& s, const support::WideString& path);
int commandInterleave(Session& s, const std::vector<support::WideString>& paths);
int commandValue(Session& s, const support::WideString& path);
int commandGet(Session& s, const support::WideString& path, const support::WideString& file,
               bool overwriteAnswer);
// Copies an entry out, a folder with everything in it, into the local folder dir.
int commandCopy(Session& s, const support::WideString& path, const support::WideString& dir);
// Lists every folder and opens the root's refresh entry, rounds times.
int commandRefresh(Session& s, int rounds);
int commandOpen(Session& s, const support::WideString& path, unsigned hangMs);
int commandProps(Session& s, const support::WideString& path, unsigned holdMs);

} // namespace talvix::host
