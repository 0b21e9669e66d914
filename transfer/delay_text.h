// A send delay as a form's delay field holds it: text that must be a whole number of milliseconds.
#pragma once

#include <cstdint>
#include <string_view>

// The delay in ms, from 0 up. Anything else, a negative number included, raises rtl::EConvertError
// "'<text>' is not a valid integer value", as rtl::StrToInt does for text that is no number.
std::uint32_t DelayFromText(std::string_view text);
