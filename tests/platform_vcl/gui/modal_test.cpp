// Modal windows keep the platform's queues flowing; exceptions end up in the error boxes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/stdctrls.h"
#include "platform/win/messages.h"
#include "platform/win/thread.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;

namespace {

constexpr win::UINT WM_PROBE = win::WM_USER + 1;
constexpr win::UINT WM_OPEN_BOX = win::WM_USER + 2;
constexpr win::UINT WM_PING = win::WM_USER + 3;
std::atomic<int> g_probeCalls{0};
std::atomic<bool> g_probeOnMain{false};
// The test's handler of the probe window's timers and its other posted messages.
std::function<void(win::UINT, win::WPARAM)> g_onMessage;

win::LRESULT ProbeProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg == WM_PROBE) {
    ++g_probeCalls;
    g_probeOnMain = win::IsMainThread();
    return 42;
  }
  if (g_onMessage && (msg == win::WM_TIMER || msg > WM_PROBE)) {
    g_onMessage(msg, wp);
    return 0;
  }
  return win::DefWindowProc(h, msg, wp, lp);
}

// A hidden window of the platform's message layer, owned by the main thread.
class ProbeWindow {
 public:
  explicit ProbeWindow(std::function<void(win::UINT, win::WPARAM)> onMessage = nullptr) {
    static const bool registered = [] {
      win::WNDCLASS wc;
      wc.lpszClassName = "guiProbe";
      wc.lpfnWndProc = &ProbeProc;
      return win::RegisterClass(wc) != win::FALSE;
    }();
    (void)registered;
    g_onMessage = std::move(onMessage);
    hwnd = win::CreateWindow("guiProbe", "");
    g_probeCalls = 0;
  }
  ~ProbeWindow() {
    win::DestroyWindow(hwnd);
    g_onMessage = nullptr;
  }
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

// A handler shows an error box, as a port's notice handler does: the box's own loop (the responder
// keeps it up and returns) goes on serving window timers and posts from other threads, in order and
// once each; a timer killed meanwhile stays silent; and once the box is closed the timers go on
// with nothing posted to wake the main thread. The box opens from a posted message, from a timer,
// and from a timer whose tick already waited in the queue (behind a flood, say) beside the others'.
TEST_F(ModalTest, ABoxOpenedByAHandlerKeepsTimersAndPostsFlowing) {
  constexpr win::UINT_PTR kTick = 1, kKilled = 2, kOpener = 3;
  enum class Opener { Posted, Timer, QueuedTimers };
  const char* const names[] = {"a posted message", "a timer", "a timer queued with the others"};
  for (const Opener opener : {Opener::Posted, Opener::Timer, Opener::QueuedTimers}) {
    SCOPED_TRACE(names[static_cast<int>(opener)]);
    input::WaitUntil([] { return false; }, 50);  // the pump's timer from before has gone by
    std::shared_ptr<ModalSession> box;
    answer = [&](const std::shared_ptr<ModalSession>& s) { box = s; };
    int result = -1, ticks = 0, ticksAtOpen = -1, killedTicks = 0;
    std::vector<win::WPARAM> pings;
    std::thread poster;
    win::HWND hwnd = 0;
    ProbeWindow window([&](win::UINT msg, win::WPARAM wp) {
      if (msg == WM_OPEN_BOX || (msg == win::WM_TIMER && wp == kOpener)) {
        win::KillTimer(hwnd, kOpener);
        result = MessageBox("The port failed", "Caption", MB_OK | MB_ICONERROR);
      } else if (msg == WM_PING) {
        pings.push_back(wp);
        if (pings.size() == 3) box->Answer(IDOK);
      } else if (wp == kKilled) {
        if (ticksAtOpen >= 0) ++killedTicks;
      } else if (++ticks, box != nullptr && box->Open()) {
        if (ticksAtOpen < 0) {
          ticksAtOpen = ticks;
          win::KillTimer(hwnd, kKilled);
        } else if (ticks == ticksAtOpen + 8) {  // 80 ms at least: the killed timer was due twice
          poster = std::thread([hwnd] {
            for (win::WPARAM i = 1; i <= 3; ++i) win::PostMessage(hwnd, WM_PING, i, 0);
          });
        }
      }
    });
    hwnd = window.hwnd;
    win::SetTimer(hwnd, kTick, 10);
    win::SetTimer(hwnd, kKilled, 30);
    if (opener == Opener::Posted) {
      win::PostMessage(hwnd, WM_OPEN_BOX, 0, 0);
    } else {
      win::SetTimer(hwnd, kOpener, opener == Opener::Timer ? 15 : 10);
    }
    if (opener == Opener::QueuedTimers) {
      // Every timer due, and its tick queued by a look that takes nothing: none counts any more.
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      win::MSG none;
      EXPECT_FALSE(win::PeekMessage(&none, 0, WM_PING + 1, WM_PING + 1, win::PM_NOREMOVE));
      EXPECT_EQ(win::MillisecondsUntilNextTimer(), -1);
    }
    ASSERT_TRUE(input::WaitUntil([&] { return result != -1; }, 20000));
    if (poster.joinable()) poster.join();
    EXPECT_EQ(result, IDOK) << "the box was not answered from its handlers: ticks " << ticks;
    EXPECT_EQ(pings, (std::vector<win::WPARAM>{1, 2, 3}));
    const int ticksAtClose = ticks;
    EXPECT_TRUE(input::WaitUntil([&] { return ticks >= ticksAtClose + 3; }));
    EXPECT_EQ(killedTicks, 0);
    EXPECT_EQ(ModalDepth(), 0);
    win::KillTimer(hwnd, kTick);
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].text, "The port failed");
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
