// What the core program reads from the system. Each value is present only when it was read.
#pragma once

#include "run/Json.h"
#include "run/SystemText.h"

#include <string>
#include <vector>

namespace kyr {

Json computerInfo();
// The roots of the logical drives, such as "C:\".
std::vector<std::wstring> volumeRoots();
Json volumeInfo(const std::wstring& root);
// The physical disk with this index, or null when the system does not let us open it.
Json diskInfo(int index);

} // namespace kyr
