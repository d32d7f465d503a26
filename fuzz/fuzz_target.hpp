// The entry point of every fuzz target: libFuzzer's main, or replay_main.cpp outside fuzz
// builds, calls it with each input.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
