// The stand-in's commands; each prints stable text and returns the process exit code.
#pragma once

#include "Session.h"

#include <string>
#include <vector>

namespace talvix::host {

int commandInfo(Session& s);
int commandTree(Session& s, bool nested);
int commandList(Session& s, const std::wstring& path);
int commandInterleave(Session& s, const std::vector<std::wstring>& paths);
int commandValue(Session& s, const std::wstring& path);
int commandGet(Session& s, const std::wstring& path, const std::wstring& file,
               bool overwriteAnswer);
int commandOpen(Session& s, const std::wstring& path, unsigned hangMs);
int commandProps(Session& s, const std::wstring& path, unsigned holdMs);

} // namespace talvix::host
