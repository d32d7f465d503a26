# The inspector's header report over any bytes, with option states taken from the first byte.
# It reads the bytes through fmemopen, which Windows lacks.
if(NOT WIN32)
    ulk_add_fuzzer(fuzz_skavo_header SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skavo_header_fuzz.cpp
                   LIBS skavo_lib)
endif()

# Writes the seed corpus of fuzz_skavo_header into the folder it is given; its output is kept
# in corpus/fuzz_skavo_header/.
add_executable(make_skavo_seeds ${CMAKE_CURRENT_SOURCE_DIR}/skavo_seeds.cpp)
target_link_libraries(make_skavo_seeds PRIVATE testsupport)
ulk_test_warnings(make_skavo_seeds)
