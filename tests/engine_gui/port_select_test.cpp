// The "Select Port" dialog against pty-backed ports: the list, OK and Cancel.
#include "engine/gui/port_select.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/errors/errors.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/screenshot.h"
#include "tests/engine_gui/engine_gui_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_child.h"

using namespace vcl;

namespace {

// Returns false when the device cannot be opened at all, or when another descriptor already holds
// an exclusive flock on it; LOCK_NB makes a held lock fail at once instead of waiting. O_NOCTTY
// keeps a pty from becoming the test's controlling terminal.
bool DeviceIsFree(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The probe's own lock is released by the close just below, so the check leaves the device as it
  // found it.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// COM1 and COM12 free, COM2 held by another open port; nothing else present.
class PortSelectTest : public EngineGuiTest {
 protected:
  // Only COM1, COM2 and COM12 get pseudo-terminals; every other number keeps the fixture's
  // nonexistent path.
  void SetUp() override {
    EngineGuiTest::SetUp();
    com1 = &Pty(1);
    Pty(2);
    com12 = &Pty(12);
    // The holder keeps COM2 open for the whole test, so the dialog sees one port in use beside two
    // free ones.
    holder = std::make_unique<TApdComPort>(nullptr);
    holder->AutoOpen = false;
    holder->SetComNumber(2);
    holder->SetOpen(true);
    // The port under test never gets a ComNumber, so its SetOpen shows the dialog, and it stays at
    // 0 when the dialog is left without a choice.
    port = std::make_unique<TApdComPort>(nullptr);
    port->AutoOpen = false;
  }
  void TearDown() override {
    port.reset();
    holder.reset();
    EngineGuiTest::TearDown();
  }
  // Answers the dialog with `act` once it shows, after noting its list.
  void WhenShown(std::function<void(TComSelectForm&)> act) {
    // The list and the shown text are copied before `act` runs, so the test can still read them
    // after `act` closes the dialog. A failed ASSERT_NE returns from this lambda only, skipping
    // `act`.
    answer = [this, act](const std::shared_ptr<ModalSession>& s) {
      auto* dialog = dynamic_cast<TComSelectForm*>(s->Form());
      ASSERT_NE(dialog, nullptr);
      items = dialog->PortsComboBox->Items().ToVector();
      selected = dialog->PortsComboBox->Text();
      act(*dialog);
    };
  }
  testsupport::PtyPair* com1 = nullptr;
  testsupport::PtyPair* com12 = nullptr;
  std::unique_ptr<TApdComPort> holder;
  std::unique_ptr<TApdComPort> port;
  std::vector<std::string> items;
  std::string selected;
};

TEST_F(PortSelectTest, ListsThePresentPortsAndOkOpensTheFirst) {
  WhenShown([&](TComSelectForm& d) {
    EXPECT_TRUE(DeviceIsFree(com1->slavePath()));  // the trial opens closed what they opened
    EXPECT_TRUE(DeviceIsFree(com12->slavePath()));
    input::Click(*d.OkBtn);
  });
  port->SetOpen(true);
  // The order is numeric, not by string: sorted as strings, "COM12" would come before "COM2".
  EXPECT_EQ(items, (std::vector<std::string>{"COM1", "COM2", "COM12"}));
  EXPECT_EQ(selected, "COM1");
  EXPECT_EQ(port->ComNumber(), 1);
  EXPECT_TRUE(port->Open());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Select Port");
}

// A port the user may not open is there all the same; opening it then tells why it fails.
TEST(PortExists, APortTheUserMayNotOpenIsListed) {
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv com(5, pty.slavePath());
  // Passes when the device was restricted to root, or when the test is not running as root.
  ASSERT_TRUE(testsupport::RestrictToRoot(pty.slavePath()) || ::geteuid() != 0);
  auto report =
      testsupport::RunAsUnprivilegedUser([] { return std::string(PortExists(5) ? "listed" : "left out"); });
  // An empty report means the check could not run as an unprivileged user, so the test is skipped
  // rather than failed.
  if (!report) GTEST_SKIP() << "needs root, and the user nobody, to try as an ordinary user";
  EXPECT_EQ(*report, "listed");
}

TEST_F(PortSelectTest, ATwoDigitPortIsReadBackWhole) {
  WhenShown([](TComSelectForm& d) {
    // Index 2 is COM12, the third entry; reading back 12 rather than 1 shows the whole number
    // after "COM" is parsed.
    input::PickItem(*d.PortsComboBox, 2);
    input::PressKey(*d.PortsComboBox, VK_RETURN);  // Enter in the list presses OK
  });
  port->SetOpen(true);
  EXPECT_EQ(port->ComNumber(), 12);
}

TEST_F(PortSelectTest, CancelOrTheCloseBoxFailTheOpenAndEscapeDoesNothing) {
  // The unary `+` turns each captureless lambda into a plain function pointer, so both entries of
  // the list have the same type. The loop runs once for the Abort button and once for closing the
  // window.
  for (auto finish :
       {+[](TComSelectForm& d) { input::Click(*d.AbortBtn); }, +[](TComSelectForm& d) { d.Close(); }}) {
    WhenShown([finish](TComSelectForm& d) {
      input::PressKey(*d.PortsComboBox, VK_ESCAPE);  // no Cancel button: the dialog stays
      ASSERT_TRUE(d.Showing());
      finish(d);
    });
    try {
      port->SetOpen(true);
      FAIL() << "the open went on";
    } catch (const ENoPortSelected& e) {
      EXPECT_EQ(e.Message, "The ComNumber property of the TApdComPort has not been set");
    }
    EXPECT_FALSE(port->Open());
    EXPECT_EQ(port->ComNumber(), 0);
  }
}

TEST_F(PortSelectTest, OkWithNoPortAtAllIsAConversionError) {
  holder.reset();
  // These overwrite the pty paths given in SetUp, and the holder was freed just above, so no port
  // is present and the list ends up empty.
  for (int n : {1, 2, 12}) setenv(("COM" + std::to_string(n)).c_str(), "/nonexistent/tty", 1);
  // OK is pressed with empty text, and the empty text fails the integer conversion.
  WhenShown([](TComSelectForm& d) { input::Click(*d.OkBtn); });
  try {
    port->SetOpen(true);
    FAIL() << "the open went on";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message, "'' is not a valid integer value");
  }
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(port->Open());
}

TEST_F(PortSelectTest, TheDialogLooksAsStored) {
  // When VCL_SCREENSHOT_DIR is set the picture is kept there; otherwise it goes to a temporary
  // folder that is removed with the test.
  const char* dir = std::getenv("VCL_SCREENSHOT_DIR");
  const testsupport::TempFolder scratch;  // where the picture goes unless it is asked for
  const auto out = std::filesystem::path(dir != nullptr ? dir : scratch.Path()) / "select_port.png";
  WhenShown([&](TComSelectForm& d) {
    EXPECT_EQ(d.ClientWidth(), 220);
    EXPECT_EQ(d.ClientHeight(), 131);
    EXPECT_EQ(d.BorderStyle(), bsDialog);
    EXPECT_EQ(d.OkBtn->Left(), 8);
    EXPECT_EQ(d.AbortBtn->Left(), 124);
    EXPECT_TRUE(d.OkBtn->Default());
    EXPECT_TRUE(input::WaitUntil([&] { return d.OkBtn->Focused(); }, 1000));  // the lowest tab order
    EXPECT_TRUE(SaveScreenshot(d, out.string()));
    d.Close();
  });
  EXPECT_THROW(port->SetOpen(true), ENoPortSelected);
  EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
