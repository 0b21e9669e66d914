// The application's exception handling as seen by non-visual code.
// Without a GUI the texts go to stderr; the GUI backend replaces the handlers with the error boxes.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace vcl {

// The text of the error box for an exception raised in a handler: the message, with "." appended
// when the message is not empty and its last character sorts above ".".
std::string ErrorBoxText(const std::exception& e);
// "Exception %s in module %s at %p.\n%s%s" for exceptions outside the message loop or on workers.
std::string ApplicationErrorText(const std::exception& e);

// The application title: the program file's name without folder, cut at the first dot, every
// character after the first lower-cased.
std::string ApplicationTitle();
void SetApplicationTitleFromPath(const std::string& programPath);

// Shows an exception caught on the main thread (the modal error box; stderr without a GUI).
void HandleException(std::exception_ptr e);
void SetHandleExceptionHook(std::function<void(std::exception_ptr)> hook);

}  // namespace vcl
