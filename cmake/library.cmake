# Each library exports a folder of its own, build/include/<library>/, that holds one symbolic
# link named after the library's source folder. Sources keep writing "objfmt/header.hpp", and a
# target reaches only the headers of the libraries it links: dunnik and lekta cannot include
# objfmt's. A library of headers alone (an INTERFACE target) hands the folder on and compiles
# nothing of its own.
function(ulk_library target)
    set(dir ${CMAKE_BINARY_DIR}/include/${target})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    file(MAKE_DIRECTORY ${dir})
    if(NOT IS_SYMLINK ${dir}/${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${dir}/${folder} SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${dir})
    else()
        target_include_directories(${target} PUBLIC ${dir})
        ulk_warnings(${target})
    endif()
endfunction()
