// Tarvis's two terminals, real widgets offscreen, each side on its own pty pair: what is typed goes
// out on that side only, and what each far end sends shows in that side's terminal only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/tarvis/form/tarvis_form.h"
#include "engine/port/comport.h"
#include "tests/tarvis/tarvis_fixture.h"
#include "tests/support/pty_pair.h"

namespace {

namespace input = vcl::input;
using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TarvisTerminals : public TarvisFormTest {
 protected:
  void SetUp() override {
    TarvisFormTest::SetUp();
    char folder[] = "/tmp/tarvis-terminals-XXXXXX";
    dir = mkdtemp(folder);
    input::Click(*form->A_COM1);
    input::Click(*form->A_OPEN);
    input::Click(*form->B_COM2);
    input::Click(*form->B_OPEN);
    ASSERT_TRUE(form->ApdComPort1->Open());
    ASSERT_TRUE(form->ApdComPort2->Open());
  }
  void TearDown() override {
    TarvisFormTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  // Pumps the main thread for a while, so that arrivals reach the terminals.
  static void Settle(int ms = 300) {
    input::WaitUntil([] { return false; }, ms);
  }

  testsupport::PtyPair farA, farB;
  testsupport::ScopedComEnv com1{1, farA.slavePath()};
  testsupport::ScopedComEnv com2{2, farB.slavePath()};
  std::string dir;
};

TEST_F(TarvisTerminals, TypedKeysGoOutOnThatSideOnlyEnterAndEscapeIncluded) {
  // The stored form has no Default or Cancel button; with the Close buttons made so, Enter or
  // Escape offered to the form would close a side.
  form->A_CLOSE->SetDefault(true);
  form->B_CLOSE->SetCancel(true);
  input::TypeText(*form->ApdTerminal1, "abc");
  input::PressKey(*form->ApdTerminal1, vcl::VK_RETURN);
  input::PressKey(*form->ApdTerminal1, vcl::VK_ESCAPE);
  EXPECT_EQ(farA.read(5), "abc\r\x1b");
  input::TypeText(*form->ApdTerminal2, "XYZ");
  input::PressKey(*form->ApdTerminal2, vcl::VK_RETURN);
  EXPECT_EQ(farB.read(4), "XYZ\r");
  EXPECT_EQ(farA.readAvailable(200ms), "");
  input::PressKey(*form->ApdTerminal2, vcl::VK_ESCAPE);
  EXPECT_EQ(farB.read(1), "\x1b");
  // Enter and Escape in a terminal press none of the form's buttons.
  EXPECT_TRUE(form->ApdComPort1->Open());
  EXPECT_TRUE(form->ApdComPort2->Open());
  EXPECT_TRUE(shown.empty());
}

// As the window system makes characters: Delete makes none, Ctrl+Backspace makes DEL, Ctrl with
// [ \ ] makes ESC, 0x1C and 0x1D.
TEST_F(TarvisTerminals, KeysMakeTheCharactersOfTheWindowSystem) {
  input::TypeText(*form->ApdTerminal1, "a");
  input::PressKey(*form->ApdTerminal1, vcl::VK_DELETE);
  input::PressKey(*form->ApdTerminal1, vcl::VK_DELETE, input::kKeypad);
  input::PressKey(*form->ApdTerminal1, vcl::VK_BACK, vcl::ssCtrl);
  input::PressKey(*form->ApdTerminal1, vcl::VK_BACK);
  for (win::WORD vk : {vcl::VK_OEM_4, vcl::VK_OEM_5, vcl::VK_OEM_6})
    input::PressKey(*form->ApdTerminal1, vk, vcl::ssCtrl);
  input::TypeText(*form->ApdTerminal1, "z");
  EXPECT_EQ(farA.read(7), "a\x7f\b\x1b\x1c\x1dz");
  EXPECT_EQ(farA.readAvailable(200ms), "");
}

TEST_F(TarvisTerminals, WhatEachFarEndSendsShowsInThatSidesTerminalOnly) {
  const std::string capA = dir + "/a.cap", capB = dir + "/b.cap";
  form->ApdTerminal1->SetCaptureFile(capA);
  form->ApdTerminal2->SetCaptureFile(capB);
  form->ApdTerminal1->SetCapture(cmOn);
  form->ApdTerminal2->SetCapture(cmOn);
  std::string toA, toB;
  for (int i = 0; i < 50; ++i) {
    toA += "line " + std::to_string(i) + " for side A\r\n";
    toB += "line " + std::to_string(i) + " for side B, a little longer\r\n";
  }
  farA.write(toA);
  farB.write(toB);
  Settle(500);
  form->ApdTerminal1->SetCapture(cmOff);
  form->ApdTerminal2->SetCapture(cmOff);
  EXPECT_EQ(ReadFile(capA), toA);
  EXPECT_EQ(ReadFile(capB), toB);
}

}  // namespace
