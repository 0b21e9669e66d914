// Tarvis's main form shown offscreen for each test, with the texts of the message boxes it showed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/tarvis/form/tarvis_form.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

class TarvisFormTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = std::make_unique<TForm1>(nullptr);
    form->Show();
    vcl::input::ProcessMessages();
  }
  void TearDown() override {
    form.reset();
    GuiTest::TearDown();
  }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const ShownModal& m : shown)
      if (m.kind == vcl::ModalKind::MessageBox) texts.push_back(m.text);
    return texts;
  }

  std::unique_ptr<TForm1> form;
};
