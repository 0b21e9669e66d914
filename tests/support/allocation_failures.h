// For a test program whose inputs make allocations fail on purpose (sizes no memory can hold):
// under AddressSanitizer and ThreadSanitizer a failed allocation then raises std::bad_alloc, as in
// a plain build, instead of ending the program. Include it in one source file of the program, and
// name the program to allocation_failures() in CMake (tests/support/CMakeLists.txt).
#pragma once

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options() {
  return "allocator_may_return_null=1";
}
