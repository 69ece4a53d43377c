# What ships is built lean: unused functions and data are dropped at link time, and each shipped
# binary's debug information moves into a file of its own beside it in the build tree
# (NAME.debug, found by debuggers through the binary's debug link), so the binary carries none.
# Test programs keep their debug information.
if(WIN32)
    set(TALVIX_SHIP_DEFAULT ON)
else()
    set(TALVIX_SHIP_DEFAULT OFF)
endif()
option(TALVIX_SHIP "Drop unused code and split the debug information off shipped binaries"
       ${TALVIX_SHIP_DEFAULT})

if(TALVIX_SHIP)
    add_compile_options(-ffunction-sections -fdata-sections)
    add_link_options(-Wl,--gc-sections)
endif()

# The Windows binaries that ship are optimised across their units, which makes them about a
# tenth smaller. Every object carries its intermediate code beside its machine code, so that
# the test programs link as before, without the optimisation (linking them with it fails).
# In one partition: mingw-w64's GCC 12 stops with an internal error (binds_to_current_def_p)
# where it splits a program into several.
if(TALVIX_SHIP AND WIN32)
    add_compile_options(-flto -ffat-lto-objects)
    add_link_options("$<IF:$<BOOL:$<TARGET_PROPERTY:TALVIX_SHIPPED>>,-flto=auto;-flto-partition=one,-fno-lto>")
endif()

# For each binary that goes into a package; WITHOUT_CXX_RUNTIME for one that uses none of it.
function(talvix_ship target)
    if(NOT TALVIX_SHIP)
        return()
    endif()
    if(TALVIX_LINUX_EDITION)
        talvix_glibc_floor(${target})
    endif()
    set_property(TARGET ${target} PROPERTY TALVIX_SHIPPED ON)
    # The runtime is linked in whole on Windows: its terminate handler without the demangler.
    if(WIN32 AND NOT "WITHOUT_CXX_RUNTIME" IN_LIST ARGN)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/support/Terminate_win.cpp)
    endif()
    set(file $<TARGET_FILE_NAME:${target}>)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${file}.debug ${file}
        WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
        VERBATIM)
endfunction()
