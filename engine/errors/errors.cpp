// Failure codes to texts and exceptions: ErrorText, CheckException and the exception classes.
#include "engine/errors/errors.h"

#include <cstdint>

#include "engine/errors/error_codes.h"
#include "engine/errors/errors_class_map.h"
#include "engine/errors/message_tables.h"
#include "engine/errors/system_messages.h"
#include "platform/vcl/core/component.h"

namespace {

// Cap on the characters ErrorText keeps, whether from the table or from the system text.
constexpr std::size_t kMaxErrorTextLength = 255;
// ErrorTextZ's buffer size, which leaves room for at most 79 text bytes plus the terminating zero.
constexpr std::size_t kErrorTextZSize = 80;

// |code| without overflow at the 32-bit minimum (no table holds such an id anyway).
std::int32_t AbsoluteId(std::int32_t code) {
  // Negating in 64 bits avoids overflow: -2147483648 gives 2147483648, which is then clamped to
  // INT32_MAX.
  std::int64_t magnitude = code < 0 ? -std::int64_t{code} : std::int64_t{code};
  return static_cast<std::int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
}

// Control characters become blanks; then every run of blanks becomes one.
std::string CleanSystemText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The unsigned cast keeps bytes of 128 and up as they are. For example, "Access is
    // denied.\r\n" ends as "Access is denied. " with a single trailing blank.
    char blankOrChar = static_cast<unsigned char>(c) < 32 ? ' ' : c;
    if (blankOrChar == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(blankOrChar);
  }
  return out;
}

}  // namespace

EAPDException::EAPDException(std::int32_t code) : rtl::Exception(ErrorText(code)), ErrorCode(code) {}

EAPDException::EAPDException(std::string message) : rtl::Exception(std::move(message)) {}

EAPDException::EAPDException(std::int32_t code, std::string message)
    : rtl::Exception(std::move(message)), ErrorCode(code) {}

std::string ErrorText(std::int32_t code) {
  const std::int32_t id = AbsoluteId(code);
  std::string text = ErrorStrings().GetString(id).substr(0, kMaxErrorTextLength);
  if (text.empty())
    text = CleanSystemText(SystemMessageText(static_cast<std::uint32_t>(id)).substr(0, kMaxErrorTextLength));
  return text;
}

char* ErrorTextZ(char* buffer, std::int32_t code) {
  return ErrorStrings().GetAsPChar(AbsoluteId(code), buffer, kErrorTextZSize);
}

std::int32_t CheckException(const vcl::TComponent* component, std::int32_t code) {
  if (code >= 0 || vcl::IsLoading(component)) return code;
  // Own classes are tried before the system range, so a code with its own class never reaches
  // EInOutError.
  RaiseClassOfCode(code);
  if (code >= ecSystemFirst && code <= ecSystemLast) {
    if (code == ecOutOfMemory) throw rtl::EOutOfMemory();
    // The exception carries the positive number, so -5 gives 5.
    throw rtl::EInOutError(ErrorText(code), -code);
  }
  throw EAPDException("Rera exception");
}
