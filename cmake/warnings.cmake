# One list of warnings for every target of the project; ULK_WERROR turns them into errors.
set(ULK_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wcast-qual -Wimplicit-fallthrough
    -Wnon-virtual-dtor -Wold-style-cast -Wconversion -Wsign-conversion -Wnull-dereference
    -Wmissing-declarations -Wundef -Woverloaded-virtual -Wextra-semi -Wdouble-promotion)
# These three only GCC knows.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND ULK_WARNINGS -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
endif()

# MinGW builds use MinGW's own C99 printf family (__USE_MINGW_ANSI_STDIO, set by the
# toolchain file), but g++ still checks printf formats against msvcrt's, which lacks %zu and
# %llu; the format checks of the other builds hold for these sources.
if(MINGW)
    set(ulk_format_off -Wno-format)
endif()

function(ulk_warnings target)
    target_compile_options(${target} PRIVATE ${ULK_WARNINGS} ${ulk_format_off})
    if(ULK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Tests, fuzz targets and generators take the same list: gtest's headers come in as system
# headers, so its macros trip none of it. The optimised MinGW build sees null pointers in the
# tests' vector indexing that cannot be there (a false -Wnull-dereference); the programs keep it.
function(ulk_test_warnings target)
    ulk_warnings(${target})
    if(MINGW)
        target_compile_options(${target} PRIVATE -Wno-null-dereference)
    endif()
endfunction()

# How the programs are linked outside sanitizer and fuzz builds: the C++ runtime linked in, and
# only the parts of it that are used. A run then maps no shared C++ library and touches far
# fewer pages of code, which counts for programs that build scripts start thousands of times.
# ULK_STATIC links everything in, the C library too (with MinGW also the threads library), so
# that the programs start on any system of their kind. Each option is tried with the linker in
# use first: one it refuses, such as --gc-sections with the linkers of macOS and the BSDs, is
# left out (or its counterpart taken) instead of failing the build.
include(CheckLinkerFlag)

# ulk_first_linker_flag(OUT FLAG...): OUT is the first FLAG that the linker accepts, or empty.
function(ulk_first_linker_flag out)
    foreach(flag ${ARGN})
        string(MAKE_C_IDENTIFIER "ULK_LINKER_ACCEPTS${flag}" accepted)
        check_linker_flag(CXX "${flag}" ${accepted})
        if(${accepted})
            set(${out} "${flag}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

set(ULK_PROGRAM_LINK_OPTIONS "")
if(ULK_STATIC AND (ULK_SANITIZE OR ULK_FUZZ))
    message(FATAL_ERROR "ULK_STATIC cannot be combined with ULK_SANITIZE or ULK_FUZZ")
endif()
if(ULK_STATIC AND NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "ULK_STATIC is known only to the GCC and Clang compiler drivers, "
        "not to ${CMAKE_CXX_COMPILER_ID}")
endif()
if(NOT ULK_SANITIZE AND NOT ULK_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    if(ULK_STATIC)
        ulk_first_linker_flag(flag -static)
        if(NOT flag)
            message(FATAL_ERROR "ULK_STATIC: the linker refuses -static (are the static C and "
                "C++ libraries installed?)")
        endif()
        list(APPEND ULK_PROGRAM_LINK_OPTIONS ${flag})
    endif()
    foreach(choices "-static-libstdc++" "-static-libgcc" "-Wl,--gc-sections;-Wl,-dead_strip")
        ulk_first_linker_flag(flag ${choices})
        list(APPEND ULK_PROGRAM_LINK_OPTIONS ${flag})
    endforeach()
endif()

# ulk_program(TARGET): a program of the suite, with the project's warnings, linked as above and
# installed.
function(ulk_program target)
    ulk_warnings(${target})
    target_link_options(${target} PRIVATE ${ULK_PROGRAM_LINK_OPTIONS})
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
