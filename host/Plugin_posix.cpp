/*
 * Implements the loader functions over dlopen, dlsym and dlclose, with errno as the last error.
 * openModule keeps its failure text in a string that loadError returns, and a later successful
 * open empties it.
 */
#include "Plugin.h"

#include <cerrno>
#include <dlfcn.h>
#include <link.h>

namespace talvix::host {

const HostStyle HOST_STYLE = {'/', true};

namespace {
std::string dlError;
} // namespace

void* openModule(const std::string& path) {
    // Every symbol resolved now, so that a module that cannot run fails here.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror gives a message only once, so it is read right after the failure and copied.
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

std::string modulePathOf(void* module) {
    link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return {};
    return map->l_name;
}

bool moduleLoaded(const std::string& path) {
    // RTLD_NOLOAD loads nothing, but a module already present gains a reference, which dlclose
    // gives back.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr) dlclose(module);
    return module != nullptr;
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
