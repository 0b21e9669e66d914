// The application's exception handling and title, as non-visual code sees them.
#include "platform/vcl/core/application_hooks.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <mutex>

#include "platform/rtl/exceptions.h"

namespace vcl {

namespace {

struct ApplicationState {
  // Guards both fields; HandleException copies the hook under it and calls the copy after release,
  // so a hook may itself take the lock.
  std::mutex lock;
  std::string programPath;
  std::function<void(std::exception_ptr)> handleExceptionHook;
};

ApplicationState& State() {
  // A function-local static, constructed on first use.
  static ApplicationState state;
  return state;
}

std::string ExecutablePath() {
  char buffer[4096];
  // One byte is kept back; readlink writes no terminator, so the string is built from n. A failure
  // gives "".
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string ProgramPath() {
  ApplicationState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // Cached on the first call unless SetApplicationTitleFromPath set it; an empty result from
  // readlink is retried on the next call.
  if (s.programPath.empty()) s.programPath = ExecutablePath();
  return s.programPath;
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "." follows a message whose last character sorts above it.
std::string MessageDot(const std::string& message) {
  // "File not found" ends in 'd' and gets "."; "Done." and "Error!" get nothing, since '!' sorts
  // below '.'.
  return !message.empty() && static_cast<unsigned char>(message.back()) > '.' ? "." : "";
}

void WriteToStderr(std::exception_ptr e) {
  std::string text;
  try {
    // A null exception_ptr rethrows nothing, so the line printed has an empty text.
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    text = ErrorBoxText(ex);
  } catch (...) {
    text = "Unknown exception.";
  }
  std::fprintf(stderr, "%s: %s\n", ApplicationTitle().c_str(), text.c_str());
}

}  // namespace

std::string ErrorBoxText(const std::exception& e) {
  std::string message = e.what();
  return message + MessageDot(message);
}

std::string ApplicationErrorText(const std::exception& e) {
  // The fault address has no meaning here; the box keeps its shape with a zero address.
  std::string message = e.what();
  // The message and its dot go on a second line, after the module's bare file name.
  return "Exception " + rtl::ExceptionClassName(e) + " in module " + FileNameOf(ProgramPath()) +
         " at 00000000.\n" + message + MessageDot(message);
}

std::string ApplicationTitle() {
  std::string name = FileNameOf(ProgramPath());
  // find returns npos when there is no dot, and substr then keeps the whole name:
  // "/opt/x/MyApp.bin" gives "Myapp".
  name = name.substr(0, name.find('.'));
  for (std::size_t i = 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return name;
}

void SetApplicationTitleFromPath(const std::string& programPath) {
  ApplicationState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // Replaces the cached path, so later titles and error texts use this name.
  s.programPath = programPath;
}

void HandleException(std::exception_ptr e) {
  std::function<void(std::exception_ptr)> hook;
  {
    ApplicationState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    hook = s.handleExceptionHook;
  }
  if (hook)
    hook(e);
  else
    WriteToStderr(e);
}

// An empty function sends exceptions back to stderr.
void SetHandleExceptionHook(std::function<void(std::exception_ptr)> hook) {
  ApplicationState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.handleExceptionHook = std::move(hook);
}

}  // namespace vcl
