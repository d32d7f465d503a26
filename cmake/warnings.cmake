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

# Tests use gtest macros that trip the sign-conversion family; keep the rest.
function(ulk_test_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wformat=2)
    if(ULK_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
