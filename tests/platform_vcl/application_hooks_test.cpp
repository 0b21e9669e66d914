// The error box text, the title rule and where exceptions go.
#include "platform/vcl/core/application_hooks.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtl/exceptions.h"

namespace {

// A dot is added only when the last byte is above '.' (0x2E): '?' and '/' (0x2F) get one, while
// '!', '-' (0x2D) and '.' itself do not. An empty message stays empty.
TEST(ApplicationHooks, ErrorBoxAddsADotOnlyAfterCharactersAboveIt) {
  struct Case {
    const char* message;
    const char* text;
  } cases[] = {
      {"", ""},           {"ie_NOpen - device not open", "ie_NOpen - device not open."},
      {"Done.", "Done."}, {"Why?", "Why?."},  // '?' sorts above '.'
      {"Stop!", "Stop!"},                     // '!' and '-' sort below it
      {"a-", "a-"},       {"x/", "x/."},
      {"\xE0", "\xE0."},  // high bytes sort above it too
  };
  for (const Case& c : cases) EXPECT_EQ(vcl::ErrorBoxText(rtl::Exception(c.message)), c.text) << c.message;
}

// The title is the last path part, cut at its first dot. A name in capitals comes back with only
// its first letter capital, and a name starting with a dot gives an empty title.
TEST(ApplicationHooks, TitleIsTheProgramNameCutAtItsFirstDot) {
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {
      {"/usr/local/bin/Tarvis.exe", "Tarvis"},
      {"/opt/QUILLET", "Quillet"},
      {"lumaro.v2.bin", "lumaro"},
      {"/home/u/build/.hidden", ""},
  };
  for (const Case& c : cases) {
    vcl::SetApplicationTitleFromPath(c.path);
    EXPECT_EQ(vcl::ApplicationTitle(), c.title) << c.path;
  }
}

// The message follows the error box dot rule, and the address is always zeros.
TEST(ApplicationHooks, ApplicationErrorTextNamesClassAndModule) {
  vcl::SetApplicationTitleFromPath("/opt/app/Tarvis");
  EXPECT_EQ(vcl::ApplicationErrorText(rtl::EConvertError("'x' is not a valid integer value")),
            "Exception EConvertError in module Tarvis at 00000000.\n'x' is not a valid integer value.");
}

// Without a hook, HandleException writes the title, a colon and the message with its dot to
// stderr. With a hook set, the hook receives the exception and stderr stays empty.
TEST(ApplicationHooks, HandleExceptionGoesToTheHookElseToStderr) {
  vcl::SetApplicationTitleFromPath("/opt/app/Lumaro");
  testing::internal::CaptureStderr();
  vcl::HandleException(std::make_exception_ptr(std::runtime_error("Port gone")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lumaro: Port gone.\n");

  std::string seen;
  vcl::SetHandleExceptionHook([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      seen = ex.what();
    }
  });
  testing::internal::CaptureStderr();
  vcl::HandleException(std::make_exception_ptr(std::runtime_error("Shown in the box")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(seen, "Shown in the box");
  // Cleared so the hook, which holds a reference to the local seen, does not outlive this test.
  vcl::SetHandleExceptionHook(nullptr);
}

}  // namespace
