# The tokeniser over any bytes, and the round trip through lekta's lister over typed programs.
ulk_add_fuzzer(fuzz_atkel_tokenise SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/atkel_tokenise.cpp
               LIBS atkel_lib lekta_lib)

# Writes the seed corpus of fuzz_atkel_tokenise; run by hand, its output is committed.
if(NOT ULK_FUZZ)
    add_executable(atkel_seeds ${CMAKE_CURRENT_SOURCE_DIR}/atkel_seeds.cpp)
    target_link_libraries(atkel_seeds PRIVATE testsupport)
    ulk_test_warnings(atkel_seeds)
endif()

# The lister over any bytes, and the round trip of programs made of them.
ulk_add_fuzzer(fuzz_atkel_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/atkel_list.cpp LIBS atkel_lib)

# Writes the seed corpus of fuzz_atkel_list; run by hand, its output is committed.
if(NOT ULK_FUZZ)
    add_executable(atkel_list_seeds ${CMAKE_CURRENT_SOURCE_DIR}/atkel_list_seeds.cpp)
    target_link_libraries(atkel_list_seeds PRIVATE testsupport)
    ulk_test_warnings(atkel_list_seeds)
endif()
