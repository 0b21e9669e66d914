// The main loop (its own program: a loop that has ended stays ended).
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/win/messages.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;

namespace {

// Once the loop runs, opens a modal form from a timer.
class TStarter : public TForm {
 public:
  // The timer is owned by the form and freed with it. Its first tick comes only once a message
  // loop runs, so ShowModal starts from inside Application->Run.
  explicit TStarter(TComponent* owner) : TForm(owner), timer(new TTimer(this)) {
    timer->SetInterval(10);
    timer->SetOnTimer(TNotifyEvent::Of<&TStarter::Tick>(this));
  }
  void Tick(TObject*) {
    // Disabled first because timers also fire inside a modal loop. Otherwise a second modal could
    // open while this one runs.
    timer->SetEnabled(false);
    modalResult = ShowModal();
  }
  TTimer* timer;
  // Stays -1 until ShowModal returns, so a modal that never returned can be told apart from any
  // result.
  int modalResult = -1;
};

class ApplicationRunTest : public GuiTest {};

TEST_F(ApplicationRunTest, QuitInsideAModalEndsItAndTheMainLoop) {
  TStarter form(Application);
  // The modal hook posts a quit with code 3 from inside the modal session. The expectations show
  // it ends the modal with mrCancel, then the main loop, with exit code 3.
  answer = [](const std::shared_ptr<ModalSession>&) { win::PostQuitMessage(3); };
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 3);
  EXPECT_EQ(form.modalResult, mrCancel);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, ModalKind::Form);
}

TEST_F(ApplicationRunTest, AStartUpFailureIsShownAndEndsTheProgramWithCodeOne) {
  struct TBroken : TForm {
    explicit TBroken(TComponent* owner) : TForm(owner) {
      throw rtl::EConvertError("'x' is not a valid integer value");
    }
  };
  TBroken* created = nullptr;
  // A form constructor that throws inside CreateForm leaves the out-pointer null. It shows one
  // "Application Error" box, and RunProgram returns 1.
  const int code = RunProgram(0, nullptr, [&] {
    Application->Initialize();
    Application->CreateForm(created);
    Application->Run();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(created, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Application Error");
  EXPECT_NE(shown[0].text.find("Exception EConvertError in module "), std::string::npos) << shown[0].text;
}

}  // namespace
