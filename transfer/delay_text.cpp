// A delay field's text converted to the milliseconds a send waits.
#include "transfer/delay_text.h"

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

std::uint32_t DelayFromText(std::string_view text) {
  const std::int32_t ms = rtl::StrToInt(text);
  // Cast to unsigned, a negative number would be a delay of about 49 days per byte.
  if (ms < 0) throw rtl::EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return static_cast<std::uint32_t>(ms);
}
