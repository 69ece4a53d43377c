#include "ModulePath.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace talvix::support {

namespace {

std::string resolved(const char* path) {
    char buffer[PATH_MAX];
    if (path == nullptr || realpath(path, buffer) == nullptr) return {};
    return buffer;
}

std::string runningProgram() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

} // namespace

std::string ownModuleDirectory() {
    Dl_info info = {};
    std::string path;
    // For code in a shared object dladdr names the file it was loaded from; for the program
    // itself it may give only what the program was started as.
    if (dladdr(reinterpret_cast<void*>(&ownModuleDirectory), &info) != 0 &&
        info.dli_fname != nullptr &&
        std::string_view(info.dli_fname).find('/') != std::string_view::npos)
        path = resolved(info.dli_fname);
    if (path.empty()) path = runningProgram();
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace talvix::support
