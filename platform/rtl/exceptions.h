// The run-time library's exception classes.
#pragma once

#include <exception>
#include <string>

namespace rtl {

// Root of every exception the system raises; Message is the text the user sees.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// A file-system or system error; ErrorCode is the positive system error number.
class EInOutError : public Exception {
 public:
  EInOutError(std::string message, int errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// Text that is not a valid number: "'%s' is not a valid integer value".
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The class name the error boxes show ("Exception %s in module ..."), e.g. "EConvertError".
std::string ExceptionClassName(const std::exception& e);

}  // namespace rtl
