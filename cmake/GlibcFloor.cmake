# The Linux edition runs on glibc 2.31 and later (Debian 11, Ubuntu 20.04 and every newer
# distribution; RHEL 8's 2.28 would need the math library's exp and log of 2.29 replaced too).
# Its shipped binaries are linked against that C library itself, from a Debian 11 tree that
# scripts/setup makes: its start files, libc, libm, libpthread and libdl, so that every symbol
# they bind has a version 2.31 has. The compiler, its headers and the C++ runtime linked in stay
# the system's; GlibcFloor_linux.cpp gives the two symbols that runtime wants from newer C
# libraries. The package test checks every binary's symbol versions against the floor.
set(TALVIX_GLIBC_FLOOR 2.31)
if(DEFINED ENV{TALVIX_CACHE})
    set(talvix_cache $ENV{TALVIX_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(talvix_cache $ENV{XDG_CACHE_HOME}/talvix)
else()
    set(talvix_cache $ENV{HOME}/.cache/talvix)
endif()
set(TALVIX_GLIBC_SYSROOT ${talvix_cache}/glibc-${TALVIX_GLIBC_FLOOR} CACHE PATH
    "A Debian tree with the C library of the Linux edition's floor (scripts/setup makes it)")

function(talvix_glibc_floor target)
    set(root ${TALVIX_GLIBC_SYSROOT})
    if(NOT EXISTS ${root}/usr/lib/x86_64-linux-gnu/libc.so)
        message(FATAL_ERROR "no glibc ${TALVIX_GLIBC_FLOOR} to link against in ${root}: run scripts/setup")
    endif()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/support/GlibcFloor_linux.cpp)
    # -B: its start files; -L before the system's: its libraries, whose linker scripts name
    # their files inside the tree (--sysroot). The system's C++ runtime is linked in: its shared
    # library needs the system's C library.
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -B${root}/usr/lib/x86_64-linux-gnu/
        -L${root}/usr/lib/x86_64-linux-gnu -L${root}/lib/x86_64-linux-gnu -Wl,--sysroot=${root})
    target_link_libraries(${target} PRIVATE pthread dl)
endfunction()
