// Fuzz entry point for stored form descriptions: the text is parsed and read into an offscreen
// form with the platform's own classes. A description that cannot be read must be refused with
// the reader's error; nothing may crash, leak or overflow.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_entry.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/vcl/gui/dialog_service.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/forms.h"

namespace {

void StartOffscreen() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vcl::InitApplication();
  // Errors of Loaded go to the error box; here they only need to be survived.
  vcl::SetHandleExceptionHook([](std::exception_ptr) {});
  vcl::SetModalResponder([](const std::shared_ptr<vcl::ModalSession>& s) { s->Answer(vcl::mrCancel); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = (StartOffscreen(), true);
  (void)started;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vcl::TForm form(vcl::Application);
  try {
    vcl::ReadForm(form, text, vcl::FormBindingBase());
  } catch (const rtl::Exception& e) {
    // The reader's refusal (EReadError) or a setter's own (a list index, a conversion).
    if (std::getenv("FUZZ_VERBOSE") != nullptr) std::fprintf(stderr, "refused: %s\n", e.Message.c_str());
  }
  return 0;
}
