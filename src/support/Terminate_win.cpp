// What ends a program of ours when an exception finds no handler. The runtime's own handler
// names the exception's type through its demangler, a large part of the runtime linked into
// every binary; this one says the same with the type's name as the compiler wrote it, and ends
// the process the same way. Linked into each shipped binary, it takes the runtime's place.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace __gnu_cxx {

// The runtime's default handler, defined here so that its own definition, and with it the
// demangler, is never linked.
void __verbose_terminate_handler() {
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        std::fprintf(stderr, "terminate called after throwing an instance of '%s'\n", type->name());
        try {
            throw;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "  what():  %s\n", e.what());
        } catch (...) {
        }
    } else {
        std::fputs("terminate called without an active exception\n", stderr);
    }
    std::abort();
}

} // namespace __gnu_cxx
