// The one function every fuzz entry point defines: it takes one input and must neither crash nor
// trip a sanitizer, whatever the bytes. libFuzzer calls it directly; replay_driver.cpp calls it with
// the stored corpus and inputs mutated from it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
