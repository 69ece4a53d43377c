// A list's items joined by commas; an item holding a blank, a control character, a comma or
// a double quote is quoted, its double quotes doubled. Keys the run cache and fills the
// parameter dialog.
#pragma once

#include <string>
#include <vector>

namespace talvix::support {

std::string commaText(const std::vector<std::string>& items);

} // namespace talvix::support
