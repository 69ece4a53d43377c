# Third-party code arrives from Debian's packages; nothing is copied into the tree.
include(FetchContent)

# nlohmann/json: header-only. The cross builds see only its own folder, never /usr/include.
set(TALVIX_JSON_INCLUDE ${CMAKE_BINARY_DIR}/deps/json-include)
file(MAKE_DIRECTORY ${TALVIX_JSON_INCLUDE})
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "nlohmann/json is missing: run scripts/setup")
endif()
file(CREATE_LINK /usr/include/nlohmann ${TALVIX_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(talvix_json_lib INTERFACE)
target_include_directories(talvix_json_lib SYSTEM INTERFACE ${TALVIX_JSON_INCLUDE})
target_compile_definitions(talvix_json_lib INTERFACE JSON_USE_IMPLICIT_CONVERSIONS=0)

# The 32-bit Windows linker keeps all of .eh_frame, whose entries name every function that has
# unwind tables: --gc-sections then drops nothing of a C library. C code that no exception
# crosses (no callback of ours into it throws) needs none.
function(talvix_no_unwind_tables target)
    if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables -fno-unwind-tables)
    endif()
endfunction()

# PCRE2, 8-bit code units; linked into the shipped modules, so built from the source package.
if(WIN32 OR TALVIX_LINUX_EDITION)
    set(TALVIX_PCRE2_TARBALL ${TALVIX_CACHE}/pcre2/pcre2_10.42.orig.tar.gz)
    if(NOT EXISTS ${TALVIX_PCRE2_TARBALL})
        message(FATAL_ERROR "${TALVIX_PCRE2_TARBALL} is missing: run scripts/setup")
    endif()
    set(PCRE2_BUILD_TESTS OFF CACHE BOOL "" FORCE)
    set(PCRE2_BUILD_PCRE2GREP OFF CACHE BOOL "" FORCE)
    set(PCRE2_BUILD_PCRE2_8 ON CACHE BOOL "" FORCE)
    set(PCRE2_SUPPORT_UNICODE ON CACHE BOOL "" FORCE)
    set(PCRE2_SUPPORT_JIT OFF CACHE BOOL "" FORCE)
    set(PCRE2_STATIC ON CACHE BOOL "" FORCE)
    set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
    FetchContent_Declare(pcre2
        URL file://${TALVIX_PCRE2_TARBALL}
        URL_HASH SHA256=c33b418e3b936ee3153de2c61cc638e7e4fe3156022a5c77d0711bcbb9d64f1f
        DOWNLOAD_EXTRACT_TIMESTAMP ON)
    FetchContent_MakeAvailable(pcre2)
    talvix_no_unwind_tables(pcre2-8-static)
    add_library(talvix_pcre2 INTERFACE)
    target_link_libraries(talvix_pcre2 INTERFACE pcre2-8-static)
    target_compile_definitions(talvix_pcre2 INTERFACE PCRE2_STATIC PCRE2_CODE_UNIT_WIDTH=8)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
    add_library(talvix_pcre2 INTERFACE)
    target_link_libraries(talvix_pcre2 INTERFACE PkgConfig::PCRE2)
    target_compile_definitions(talvix_pcre2 INTERFACE PCRE2_CODE_UNIT_WIDTH=8)
endif()

# SQLite, the core's store; linked into the core only (core/CMakeLists.txt), never into the
# modules or the doctor. Every build compiles the same file: the single-file form that
# scripts/setup makes from Debian's source package with Debian's patches, without the SQL that
# cmake/sqlite3-features.txt leaves out, pinned here.
set(TALVIX_SQLITE3_SOURCE ${TALVIX_CACHE}/sqlite3/single)
set(TALVIX_SQLITE3_DIR ${CMAKE_BINARY_DIR}/deps/sqlite3)
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/sqlite3-features.txt TALVIX_SQLITE3_FEATURES REGEX "^SQLITE_")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/sqlite3-features.txt)
foreach(pinned "sqlite3.c 3abb8cd8308cdd0476de8c4378fe36c47da0f6ba62c198ad0a28c2666ec00ae1"
               "sqlite3.h 9222d6a9e53903389cc09b103b55f786074b5cc8cb0f52a494d54eddf27559ef")
    separate_arguments(pinned)
    list(GET pinned 0 name)
    list(GET pinned 1 expected)
    if(NOT EXISTS ${TALVIX_SQLITE3_SOURCE}/${name})
        message(FATAL_ERROR "${TALVIX_SQLITE3_SOURCE}/${name} is missing: run scripts/setup")
    endif()
    file(SHA256 ${TALVIX_SQLITE3_SOURCE}/${name} actual)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${TALVIX_SQLITE3_SOURCE}/${name} is not the pinned one (SHA-256 "
            "${actual}): run scripts/setup; if it still differs, Debian's source package "
            "changed: check its new patches, then pin the new files here")
    endif()
    # A copy in the build tree: a changed file in the cache makes CMake check it again.
    configure_file(${TALVIX_SQLITE3_SOURCE}/${name} ${TALVIX_SQLITE3_DIR}/${name} COPYONLY)
endforeach()
add_library(talvix_sqlite3 STATIC EXCLUDE_FROM_ALL ${TALVIX_SQLITE3_DIR}/sqlite3.c)
target_include_directories(talvix_sqlite3 SYSTEM PUBLIC ${TALVIX_SQLITE3_DIR})
# Its own code, not ours: none of our warnings, nor -Werror.
target_compile_options(talvix_sqlite3 PRIVATE -w)
# Nor the undefined-behaviour checks of the sanitizing builds: GCC's object-size check takes the
# b-tree's balancing (an index into whichever of two page arrays is the longer) for a read past
# an object, and stops the run there. The address checks stay.
if(TALVIX_SANITIZE)
    target_compile_options(talvix_sqlite3 PRIVATE -fno-sanitize=undefined)
endif()
talvix_no_unwind_tables(talvix_sqlite3)
target_compile_definitions(talvix_sqlite3 PUBLIC
    # What its parser was made without.
    ${TALVIX_SQLITE3_FEATURES}
    # Serialized: the core's workers may share a connection.
    SQLITE_THREADSAFE=1
    # No code that loads a library into the core, and no libdl.
    SQLITE_OMIT_LOAD_EXTENSION
    # A double-quoted word is a name, never a string: a misspelt column is an error.
    SQLITE_DQS=0
    # No allocation statistics: none of their global mutex on every allocation.
    SQLITE_DEFAULT_MEMSTATUS=0
    # Neither the old interfaces nor the shared cache: nothing of ours uses them.
    SQLITE_OMIT_DEPRECATED
    SQLITE_OMIT_SHARED_CACHE
    # References between tables are kept.
    SQLITE_DEFAULT_FOREIGN_KEYS=1
    # Smaller (the Windows zip has a budget), without what the core needs not: no JSON functions in SQL (the core writes its JSON
    # itself), no UTF-16 interfaces, no column declared types, no tracing, authorizer,
    # sqlite3_complete or sqlite3_get_table, no test hooks; on Windows only the wide-character
    # system calls (every Windows it runs on has them).
    SQLITE_OMIT_JSON
    SQLITE_OMIT_UTF16
    SQLITE_OMIT_DECLTYPE
    SQLITE_OMIT_TRACE
    SQLITE_OMIT_AUTHORIZATION
    SQLITE_OMIT_COMPLETE
    SQLITE_OMIT_GET_TABLE
    SQLITE_UNTESTABLE
    $<$<BOOL:${WIN32}>:SQLITE_WIN32_NO_ANSI>)
if(NOT WIN32)
    # What SQLite's configure finds in every C library the Linux edition runs on; without
    # usleep its busy wait would sleep whole seconds.
    target_compile_definitions(talvix_sqlite3 PRIVATE HAVE_USLEEP=1 HAVE_LOCALTIME_R=1
        HAVE_FDATASYNC=1 HAVE_PREAD=1 HAVE_PWRITE=1)
    find_package(Threads REQUIRED)
    target_link_libraries(talvix_sqlite3 PUBLIC Threads::Threads)
endif()

# GoogleTest: natively the installed library, for Windows built from Debian's source tree.
if(NOT TALVIX_FUZZ AND NOT TALVIX_BENCH)
    if(WIN32)
        set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        FetchContent_Declare(googletest SOURCE_DIR /usr/src/googletest)
        FetchContent_MakeAvailable(googletest)
        add_library(talvix_gtest INTERFACE)
        target_link_libraries(talvix_gtest INTERFACE gtest gtest_main)
    else()
        find_package(GTest REQUIRED)
        add_library(talvix_gtest INTERFACE)
        target_link_libraries(talvix_gtest INTERFACE GTest::gtest GTest::gtest_main)
    endif()
endif()

if(TALVIX_BENCH)
    find_package(benchmark REQUIRED)
endif()
