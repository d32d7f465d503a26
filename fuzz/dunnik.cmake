# The archive format's decoder over any bytes, the coder's round trip, and the Windows names of
# any stored name.
ulk_add_fuzzer(fuzz_dunnik_decode SOURCES dunnik_decode.cpp LIBS dunnik_lib)
ulk_add_fuzzer(fuzz_dunnik_roundtrip SOURCES dunnik_roundtrip.cpp LIBS dunnik_lib)
ulk_add_fuzzer(fuzz_dunnik_names SOURCES dunnik_names.cpp LIBS ulk_common)

# Writes the seed corpora: dunnik_seeds <dir> fills <dir>/fuzz_dunnik_decode,
# <dir>/fuzz_dunnik_roundtrip and <dir>/fuzz_dunnik_names (fuzz/corpus holds what it wrote).
add_executable(dunnik_seeds dunnik_seeds.cpp)
target_link_libraries(dunnik_seeds PRIVATE testsupport)
ulk_test_warnings(dunnik_seeds)
