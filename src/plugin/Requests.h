// The host's request callback: message boxes and the one-line text dialog.
#pragma once

#include "PLUGIN_Types.h"

#include <string>

namespace talvix::plugin {

// A message box with an OK button; nothing without a request callback.
void showMessage(const std::string& title, const std::string& text);
// A text dialog prefilled with buffer, which receives up to maxlen units of the answer. False
// when the user cancelled or there is no request callback.
bool askText(const std::string& title, const std::string& text, WCHAR* buffer, int maxlen);

} // namespace talvix::plugin
