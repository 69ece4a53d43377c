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

# For each binary that goes into a package; WITHOUT_CXX_RUNTIME for one that uses none of it.
function(talvix_ship target)
    if(NOT TALVIX_SHIP)
        return()
    endif()
    if(TALVIX_LINUX_EDITION)
        talvix_glibc_floor(${target})
    endif()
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
