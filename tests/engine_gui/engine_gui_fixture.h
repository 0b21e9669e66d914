// GUI tests of the engine's visible side: the application, the engine's stored classes and
// prompt, and COM ports on pseudo-terminals (every other COM1..COM50 names no device).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/port/comport.h"
#include "engine/gui/engine_gui.h"
#include "tests/platform_vcl/gui/gui_fixture.h"
#include "tests/support/pty_pair.h"

class EngineGuiTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    InitializeEngineGui();
    for (int n = 1; n <= 50; ++n)
      env_.push_back(std::make_unique<testsupport::ScopedComEnv>(n, "/nonexistent/COM" + std::to_string(n)));
  }
  void TearDown() override {
    ptys_.clear();
    env_.clear();
    GuiTest::TearDown();
  }
  // A pseudo-terminal that "\\.\COM<n>" opens.
  testsupport::PtyPair& Pty(int n) {
    ptys_.push_back(std::make_unique<testsupport::PtyPair>());
    auto& slot = env_[static_cast<std::size_t>(n - 1)];
    slot.reset();  // the old one unsets the variable
    slot = std::make_unique<testsupport::ScopedComEnv>(n, ptys_.back()->slavePath());
    return *ptys_.back();
  }

 private:
  std::vector<std::unique_ptr<testsupport::ScopedComEnv>> env_;
  std::vector<std::unique_ptr<testsupport::PtyPair>> ptys_;
};
