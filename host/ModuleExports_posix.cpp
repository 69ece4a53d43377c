/*
 * Finds the file a loaded module came from through the dynamic linker's link map, reads that file
 * whole, and goes through its ELF section headers for the dynamic symbol table. Headers, sections
 * and symbols are copied out by one bounds-checked helper, so a truncated file yields fewer names
 * or none. The names are gathered in table order and sorted at the end.
 */
#include "ModuleExports.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace talvix::host {

namespace {

template <class T> bool readAt(const std::string& image, size_t offset, T& out) {
    // The size is compared with what is left after offset, because offset + sizeof out could wrap
    // for a huge offset.
    if (offset > image.size() || image.size() - offset < sizeof out) return false;
    std::memcpy(&out, image.data() + offset, sizeof out);
    return true;
}

} // namespace

std::vector<std::string> exportedNames(void* module) {
    std::vector<std::string> names;
    link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return names;
    // A file that cannot be opened leaves the image empty, so the header read below fails and the
    // list stays empty.
    std::ifstream in(map->l_name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string image = bytes.str();

    Elf64_Ehdr header;
    if (!readAt(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    const auto section = [&](size_t i, Elf64_Shdr& out) {
        return i < header.e_shnum && readAt(image, header.e_shoff + i * header.e_shentsize, out);
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr symbols, strings;
        // A symbol table's sh_link is the index of the section holding its names.
        if (!section(i, symbols) || symbols.sh_type != SHT_DYNSYM ||
            !section(symbols.sh_link, strings))
            continue;
        // Entry 0 of an ELF symbol table is reserved, so the walk starts at 1.
        for (size_t s = 1; s < symbols.sh_size / sizeof(Elf64_Sym); ++s) {
            Elf64_Sym sym;
            if (!readAt(image, symbols.sh_offset + s * sizeof sym, sym)) break;
            const unsigned type = ELF64_ST_TYPE(sym.st_info), bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
                (type != STT_FUNC && type != STT_OBJECT) || sym.st_name >= strings.sh_size)
                continue;
            const size_t at = strings.sh_offset + sym.st_name;
            if (at >= image.size()) continue;
            names.emplace_back(image.c_str() + at);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace talvix::host
