// Linked into every shipped Linux binary, which is linked against the oldest C library it runs
// on (cmake/GlibcFloor.cmake). The statically linked C++ runtime and unwinder were built
// against a newer one and ask for two of its symbols; each is given here in a form that holds
// on the older library too.
#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>

extern "C" {

// Newer C libraries set this to 1 while the process has a single thread, so that the C++
// runtime may skip atomic operations. 0 always: atomics always, right in every process.
char __libc_single_threaded = 0;

} // extern "C"

namespace {

using FindObject = int (*)(void*, dl_find_object*);

// The C library's own, where it has one (2.35 and later), looked up once at load.
FindObject libraryFindObject = nullptr;

__attribute__((constructor)) void bindFindObject() {
    libraryFindObject =
        reinterpret_cast<FindObject>(dlvsym(RTLD_DEFAULT, "_dl_find_object", "GLIBC_2.35"));
}

struct Search {
    uintptr_t pc;
    dl_find_object* result;
    bool found;
};

int findIn(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<Search*>(data);
    uintptr_t low = UINTPTR_MAX, high = 0;
    bool inside = false;
    const void* ehFrame = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + p.p_vaddr;
        if (p.p_type == PT_LOAD) {
            if (start < low) low = start;
            if (start + p.p_memsz > high) high = start + p.p_memsz;
            if (s->pc >= start && s->pc < start + p.p_memsz) inside = true;
        } else if (p.p_type == PT_GNU_EH_FRAME) {
            ehFrame = reinterpret_cast<const void*>(start);
        }
    }
    if (!inside) return 0;
    s->result->dlfo_flags = 0;
    s->result->dlfo_map_start = reinterpret_cast<void*>(low);
    s->result->dlfo_map_end = reinterpret_cast<void*>(high);
    s->result->dlfo_link_map = nullptr;
    s->result->dlfo_eh_frame = const_cast<void*>(ehFrame);
    s->found = true;
    return 1;
}

} // namespace

// The unwinder finds the unwind tables of the code at pc through this. Where the C library lacks
// it, the loaded objects' program headers give the same answer, as the unwinder read them before
// the function existed.
extern "C" int _dl_find_object(void* pc, dl_find_object* result) noexcept {
    if (libraryFindObject != nullptr) return libraryFindObject(pc, result);
    Search s{reinterpret_cast<uintptr_t>(pc), result, false};
    dl_iterate_phdr(findIn, &s);
    return s.found ? 0 : -1;
}
