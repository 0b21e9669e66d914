// Modal windows keep the platform's queues flowing; exceptions end up in the error boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/stdctrls.h"
#include "platform/win/messages.h"
#include "platform/win/thread.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;

namespace {

constexpr win::UINT WM_PROBE = win::WM_USER + 1;
std::atomic<int> g_probeCalls{0};
std::atomic<bool> g_probeOnMain{false};

win::LRESULT ProbeProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg == WM_PROBE) {
    ++g_probeCalls;
    g_probeOnMain = win::IsMainThread();
    return 42;
  }
  return win::DefWindowProc(h, msg, wp, lp);
}

// A hidden window of the platform's message layer, owned by the main thread.
class ProbeWindow {
 public:
  ProbeWindow() {
    static const bool registered = [] {
      win::WNDCLASS wc;
      wc.lpszClassName = "guiProbe";
      wc.lpfnWndProc = &ProbeProc;
      return win::RegisterClass(wc) != win::FALSE;
    }();
    (void)registered;
    hwnd = win::CreateWindow("guiProbe", "");
    g_probeCalls = 0;
  }
  ~ProbeWindow() { win::DestroyWindow(hwnd); }
  win::HWND hwnd;
};

// A worker that sends to the window and then calls into the main thread.
class Worker : public win::TThread {
 public:
  Worker(win::HWND target, std::function<void()> onMain)
      : TThread(true), target_(target), onMain_(std::move(onMain)) {}
  win::LRESULT sendResult = 0;

 protected:
  void Execute() override {
    sendResult = win::SendMessage(target_, WM_PROBE, 0, 0);
    Synchronize(onMain_);
  }

 private:
  win::HWND target_;
  std::function<void()> onMain_;
};

class ModalTest : public GuiTest {};

TEST_F(ModalTest, WorkersAreServedWhileAMessageBoxIsOpen) {
  ProbeWindow window;
  std::unique_ptr<Worker> worker;
  bool syncOnMain = false;
  int depthSeen = -1;
  answer = [&](const std::shared_ptr<ModalSession>& box) {
    // The box is up; a worker now needs the main thread twice. Its synchronous call answers the box.
    worker = std::make_unique<Worker>(window.hwnd, [&, box] {
      syncOnMain = win::IsMainThread();
      depthSeen = ModalDepth();
      box->Answer(IDOK);
    });
    worker->Start();
  };
  EXPECT_EQ(MessageBox("Waiting", "Caption", MB_OKCANCEL), IDOK);
  worker->WaitFor();
  EXPECT_EQ(worker->sendResult, 42);
  EXPECT_EQ(g_probeCalls.load(), 1);
  EXPECT_TRUE(g_probeOnMain.load());
  EXPECT_TRUE(syncOnMain);
  EXPECT_EQ(depthSeen, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Waiting");
  EXPECT_EQ(shown[0].caption, "Caption");
}

// A form whose buttons raise, count, and end a modal run.
class TButtonsForm : public TForm {
 public:
  explicit TButtonsForm(TComponent* owner) : TForm(owner) {
    Raise = new TButton(this);
    Raise->SetParent(this);
    Raise->OnClick = TNotifyEvent::Of<&TButtonsForm::RaiseClick>(this);
    Count = new TButton(this);
    Count->SetParent(this);
    Count->SetTop(30);
    Count->OnClick = TNotifyEvent::Of<&TButtonsForm::CountClick>(this);
    Ok = new TButton(this);
    Ok->SetParent(this);
    Ok->SetTop(60);
    Ok->SetModalResult(mrOk);
  }
  void RaiseClick(TObject*) {
    throw rtl::EConvertError("'' is not a valid integer value");
    ++afterThrow;  // never reached
  }
  void CountClick(TObject*) { ++counted; }
  TButton* Raise;
  TButton* Count;
  TButton* Ok;
  int afterThrow = 0;
  int counted = 0;
};

TEST_F(ModalTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  TButtonsForm form(Application);
  form.Show();
  input::Click(*form.Raise);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "'' is not a valid integer value.");  // "." appended: "e" sorts above it
  EXPECT_EQ(shown[0].caption, Application->Title());
  EXPECT_EQ(shown[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(form.afterThrow, 0);
  input::Click(*form.Count);
  EXPECT_EQ(form.counted, 1);
}

TEST_F(ModalTest, ShowModalEndsByButtonResultOrCloseBox) {
  TButtonsForm form(Application);
  form.SetCaption("Modal");
  answer = [&](const std::shared_ptr<ModalSession>& s) {
    ASSERT_EQ(s->Form(), &form);
    input::Click(*form.Count);  // stays open: the button has no modal result
    input::Click(*form.Ok);
  };
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(form.counted, 1);
  EXPECT_FALSE(form.Showing());

  answer = [&](const std::shared_ptr<ModalSession>&) { form.Close(); };
  EXPECT_EQ(form.ShowModal(), mrCancel);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, ModalKind::Form);
  EXPECT_EQ(shown[1].caption, "Modal");
}

TEST_F(ModalTest, PostsAndWindowTimersFlowInsideAModalForm) {
  ProbeWindow window;
  TButtonsForm form(Application);
  answer = [&](const std::shared_ptr<ModalSession>& s) {
    win::PostMessage(window.hwnd, WM_PROBE, 0, 0);
    win::SetTimer(window.hwnd, 7, 20);
    input::WaitUntil([&] { return g_probeCalls.load() >= 1; });
    s->Answer(mrAbort);
  };
  EXPECT_EQ(form.ShowModal(), mrAbort);
  EXPECT_EQ(g_probeCalls.load(), 1);
  win::KillTimer(window.hwnd, 7);
}

class Thrower : public win::TThread {
 public:
  Thrower() : TThread(true) {}
  std::atomic<bool> done{false};

 protected:
  void Execute() override {
    done = false;
    struct Done {
      std::atomic<bool>& d;
      ~Done() { d = true; }
    } mark{done};
    throw rtl::Exception("worker broke");
  }
};

TEST_F(ModalTest, AWorkersExceptionIsShownOnTheMainThreadWithoutHoldingTheWorker) {
  Thrower t;
  t.Start();
  t.WaitFor();  // the worker ended without waiting for the box
  EXPECT_TRUE(t.done.load());
  ASSERT_TRUE(input::WaitUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown[0].caption, "Application Error");
  EXPECT_NE(shown[0].text.find("Exception Exception in module "), std::string::npos) << shown[0].text;
  EXPECT_NE(shown[0].text.find("\nworker broke."), std::string::npos) << shown[0].text;
}

TEST_F(ModalTest, TheOpenDialogKeepsItsFileNameWhenCancelled) {
  TOpenDialog dialog(Application);
  dialog.Filter = "All File|*.*|Intel hex file|*.hex";
  answer = [](const std::shared_ptr<ModalSession>& s) { s->AnswerFile("/tmp/first.hex"); };
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/first.hex");
  answer = [](const std::shared_ptr<ModalSession>& s) { s->Answer(IDCANCEL); };
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/first.hex");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, ModalKind::OpenDialog);
}

}  // namespace
