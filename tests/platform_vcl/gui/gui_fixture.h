// The application for GUI tests (Qt offscreen), with every modal window recorded and answered by
// the test instead of a user.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/gui/dialog_service.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"

// A control of class C named `name`, owned by `form` and placed in `parent` (the form when none).
template <class C>
C* AddControl(vcl::TForm& form, const std::string& name, vcl::TWinControl* parent = nullptr) {
  auto* c = new C(&form);
  c->SetName(name);
  c->SetParent(parent != nullptr ? parent : &form);
  return c;
}

struct ShownModal {
  vcl::ModalKind kind;
  std::string caption;
  std::string text;
  unsigned flags;
};

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::InitApplication();
    vcl::SetModalWatchdog(10000);
    vcl::SetModalResponder([this](const std::shared_ptr<vcl::ModalSession>& s) {
      shown.push_back({s->Kind(), s->Caption(), s->Text(), s->Flags()});
      if (answer)
        answer(s);
      else
        s->Answer(s->Kind() == vcl::ModalKind::Form ? vcl::mrCancel : vcl::IDOK);
    });
  }
  void TearDown() override {
    vcl::SetModalResponder(nullptr);
    vcl::input::ProcessMessages();
  }

  // Every modal window shown, in order.
  std::vector<ShownModal> shown;
  // How the test answers; the default presses OK (a form: Cancel).
  std::function<void(const std::shared_ptr<vcl::ModalSession>&)> answer;
};
