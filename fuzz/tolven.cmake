ulk_add_fuzzer(fuzz_tolven_reloc SOURCES tolven_reloc.cpp LIBS tolven_lib)

# Writes the committed seed corpus: tolven_seeds fuzz/corpus/fuzz_tolven_reloc
add_executable(tolven_seeds tolven_seeds.cpp)
target_link_libraries(tolven_seeds PRIVATE testsupport)
ulk_test_warnings(tolven_seeds)
