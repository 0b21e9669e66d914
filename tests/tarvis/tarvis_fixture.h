// Tarvis's main form shown offscreen for each test, with the texts of the message boxes it showed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "apps/tarvis/form/tarvis_form.h"
#include "tests/platform_vcl/gui/gui_fixture.h"
#include "tests/support/pty_pair.h"

// Reads the far end while the main thread goes on serving its windows (a terminal takes every
// notice of its port there, and the port's threads wait for it), until `count` bytes came or the
// time ran out.
inline std::string ReadServing(const testsupport::PtyPair& pty, std::size_t count, int timeoutMs = 10000) {
  std::string got;
  vcl::input::WaitUntil(
      [&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(pty.masterFd(), buf, sizeof buf)) > 0;)
          got.append(buf, static_cast<std::size_t>(n));
        return got.size() >= count;
      },
      timeoutMs);
  return got;
}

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
