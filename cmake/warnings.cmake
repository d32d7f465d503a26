# One list of warnings for every target of the project; ULK_WERROR turns them into errors.
set(ULK_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wcast-qual -Wimplicit-fallthrough
    -Wnon-virtual-dtor -Wold-style-cast -Wconversion -Wsign-conversion -Wnull-dereference)

function(ulk_warnings target)
    target_compile_options(${target} PRIVATE ${ULK_WARNINGS})
    if(ULK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Tests, fuzz targets and generators take the same list: gtest's headers come in as system
# headers, so its macros trip none of it.
function(ulk_test_warnings target)
    ulk_warnings(${target})
endfunction()

# How the programs are linked outside sanitizer and fuzz builds: the C++ runtime linked in, and
# only the parts of it that are used. A run then maps no shared C++ library and touches far
# fewer pages of code, which counts for programs that build scripts start thousands of times.
function(ulk_program target)
    if(NOT ULK_SANITIZE AND NOT ULK_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()
