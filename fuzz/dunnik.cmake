# The archive format's decoder over any bytes, and the coder's round trip.
ulk_add_fuzzer(fuzz_dunnik_decode SOURCES dunnik_decode.cpp LIBS dunnik_lib)
ulk_add_fuzzer(fuzz_dunnik_roundtrip SOURCES dunnik_roundtrip.cpp LIBS dunnik_lib)

# Writes the seed corpora: dunnik_seeds <dir> fills <dir>/fuzz_dunnik_decode and
# <dir>/fuzz_dunnik_roundtrip (fuzz/corpus holds what it wrote).
add_executable(dunnik_seeds dunnik_seeds.cpp)
target_include_directories(dunnik_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
ulk_test_warnings(dunnik_seeds)
