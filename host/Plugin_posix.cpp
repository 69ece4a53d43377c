#include "Plugin.h"

#include <cerrno>
#include <dlfcn.h>

namespace talvix::host {

const HostStyle HOST_STYLE = {'/', true};

namespace {
std::string dlError;
} // namespace

void* openModule(const std::string& path) {
    // Every symbol resolved now, so that a module that cannot run fails here.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = module == nullptr ? dlerror() : nullptr;
    dlError = error != nullptr ? error : "";
    return module;
}

void* findExport(void* module, const char* name) {
    return dlsym(module, name);
}

void closeModule(void* module) {
    dlclose(module);
}

int lastError() {
    return errno;
}

void setLastError(int code) {
    errno = code;
}

std::string loadError() {
    return dlError;
}

} // namespace talvix::host
