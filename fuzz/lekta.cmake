# The lister over any bytes, checked against the plain reference listing.
ulk_add_fuzzer(fuzz_lekta_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lekta_list.cpp LIBS lekta_lib)

# Writes the seed corpus of fuzz_lekta_list; run by hand, its output is committed.
if(NOT ULK_FUZZ)
    add_executable(lekta_seeds ${CMAKE_CURRENT_SOURCE_DIR}/lekta_seeds.cpp)
    target_link_libraries(lekta_seeds PRIVATE testsupport)
    ulk_test_warnings(lekta_seeds)
endif()
