// The exception class of each failure code that has one.
#pragma once

#include <cstdint>

// Raises the code's own class (message from the error table) when it has one; else returns.
void RaiseClassOfCode(std::int32_t code);
