// What the module does when the host loads and unloads it; called from the platform's load
// hooks (DllMain, or the shared object's constructor).
#pragma once

#include <string>

namespace talvix::plugin {

// moduleDir: the module's folder (UTF-8), with a trailing separator.
void onLoad(const std::string& moduleDir);
// Windows only: the module stays loaded elsewhere.
void onUnload();

} // namespace talvix::plugin
