// The light controller following its port: lines, traffic and opening and closing.
#include "engine/gui/light_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/errors.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/win/messages.h"
#include "tests/engine_gui/engine_gui_fixture.h"

using namespace vcl;

namespace {

// A form with one port on COM3 and a controller driving the RXD and TXD lights.
class LightControllerTest : public EngineGuiTest {
 protected:
  void SetUp() override {
    EngineGuiTest::SetUp();
    pty = &Pty(3);
    form = std::make_unique<TForm>(Application);
    port = new TApdComPort(form.get());
    port->AutoOpen = false;
    port->SetComNumber(3);
    rx = new TApdStatusLight(form.get());
    tx = new TApdStatusLight(form.get());
    for (TApdStatusLight* l : {rx, tx}) l->SetParent(form.get());
    controller = new TApdSLController(form.get());
    controller->Lights().RXDLight = rx;
    controller->Lights().TXDLight = tx;
    form->Show();
  }
  void TearDown() override {
    form.reset();
    EngineGuiTest::TearDown();
  }
  testsupport::PtyPair* pty = nullptr;
  std::unique_ptr<TForm> form;
  TApdComPort* port = nullptr;
  TApdStatusLight* rx = nullptr;
  TApdStatusLight* tx = nullptr;
  TApdSLController* controller = nullptr;
};

TEST_F(LightControllerTest, TakesItsOwnersPortAndFollowsItsOpeningAndClosing) {
  EXPECT_EQ(controller->ComPort(), port);
  controller->SetMonitoring(true);  // closed: waits
  EXPECT_FALSE(controller->Monitoring());
  EXPECT_TRUE(controller->MonitoringPending());
  port->SetOpen(true);
  EXPECT_TRUE(controller->Monitoring());
  port->SetOpen(false);
  EXPECT_FALSE(controller->Monitoring());
  EXPECT_TRUE(controller->MonitoringPending());  // the closing keeps the wish for the next open
  port->SetOpen(true);
  EXPECT_TRUE(controller->Monitoring());
}

TEST_F(LightControllerTest, TheLastWishOnAClosedPortCounts) {
  controller->SetMonitoring(true);
  controller->SetMonitoring(false);  // withdrawn before the port opens
  port->SetOpen(true);
  EXPECT_FALSE(controller->Monitoring());
}

TEST_F(LightControllerTest, ReceivedBytesLightRxUntilTheInputIsEmpty) {
  port->SetOpen(true);
  controller->SetMonitoring(true);
  pty->write("abc");
  ASSERT_TRUE(input::WaitUntil([&] { return rx->Lit(); }));
  input::WaitUntil([] { return false; }, 200);  // several expiries with the bytes still waiting
  EXPECT_TRUE(rx->Lit());
  while (port->CharReady()) port->GetChar();
  EXPECT_TRUE(input::WaitUntil([&] { return !rx->Lit(); }));

  port->PutString("x");
  EXPECT_TRUE(input::WaitUntil([&] { return tx->Lit(); }));
  EXPECT_TRUE(input::WaitUntil([&] { return !tx->Lit(); }));
}

// The part a terminal's window plays beside the port's own: a second window handler of the
// port's notices, which takes every byte announced to it.
class ReadingWindow {
 public:
  explicit ReadingWindow(TApdCustomComPort* port) : port_(port) {
    win::WNDCLASS wc;
    wc.lpszClassName = "lightTestReadingWindow";
    wc.lpfnWndProc = &ReadingWindow::Proc;
    wc.cbWndExtra = 8;
    win::RegisterClass(wc);  // fails harmlessly when already registered
    handle_ = win::CreateWindow("lightTestReadingWindow", "");
    win::SetWindowLongPtr(handle_, 0, reinterpret_cast<win::LONG_PTR>(this));
    port_->Dispatcher()->RegisterWndHandler(handle_);
  }
  ~ReadingWindow() {
    if (port_->Open()) port_->Dispatcher()->DeregisterWndHandler(handle_);
    win::DestroyWindow(handle_);
  }
  int arrivals = 0;
  std::function<void()> onArrival;  // before the bytes are taken

 private:
  static win::LRESULT Proc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    auto* self = reinterpret_cast<ReadingWindow*>(win::GetWindowLongPtr(hwnd, 0));
    if (self == nullptr || msg != TRG_AVAIL) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    ++self->arrivals;
    if (self->onArrival) self->onArrival();
    while (self->port_->CharReady()) self->port_->GetChar();
    return 0;
  }
  TApdCustomComPort* port_;
  win::HWND handle_ = 0;
};

TEST_F(LightControllerTest, BesideATerminalWindowEachArrivalLightsRxWhileMonitoring) {
  port->SetOpen(true);
  ReadingWindow terminal(port);
  bool litAtArrival = false;
  terminal.onArrival = [&] { litAtArrival = rx->Lit(); };
  for (bool monitoring : {true, false, true}) {
    SCOPED_TRACE(monitoring);
    controller->SetMonitoring(monitoring);
    const int before = terminal.arrivals;
    pty->write("abc");
    ASSERT_TRUE(input::WaitUntil([&] { return terminal.arrivals > before; }));
    EXPECT_EQ(litAtArrival, monitoring);
    EXPECT_TRUE(input::WaitUntil([&] { return !rx->Lit(); }));  // the terminal took the bytes
  }
}

TEST_F(LightControllerTest, UnbindingOrLosingThePortSwitchesMonitoringOffWithoutError) {
  port->SetOpen(true);
  controller->SetMonitoring(true);
  EXPECT_NO_THROW(controller->SetComPort(nullptr));
  EXPECT_FALSE(controller->Monitoring());
  EXPECT_THROW(controller->SetMonitoring(true), EPortNotAssigned);

  controller->SetComPort(port);
  controller->SetMonitoring(true);
  delete rx;  // a light goes: its reference goes
  EXPECT_EQ(controller->Lights().RXDLight, nullptr);
  delete port;  // the port goes: monitoring ends, ComPort is cleared
  EXPECT_EQ(controller->ComPort(), nullptr);
  EXPECT_FALSE(controller->Monitoring());
}

// A controller whose next start fails half way.
class TFailingController : public TApdSLController {
 public:
  using TApdSLController::TApdSLController;
  bool failNext = true;

 protected:
  void StartMonitoring() override {
    TApdSLController::StartMonitoring();
    if (failNext) {
      failNext = false;
      throw rtl::Exception("no room");
    }
  }
};

TEST_F(LightControllerTest, AFailedStartLeavesTheControllerAsBefore) {
  delete controller;
  auto* failing = new TFailingController(form.get());
  failing->Lights().RXDLight = rx;
  struct Own : TObject {
    void Avail(TObject*, std::uint16_t) {}
  } own;
  const TTriggerAvailEvent mine = TTriggerAvailEvent::Of<&Own::Avail>(&own);
  port->SetOnTriggerAvail(mine);
  port->SetOpen(true);
  EXPECT_THROW(failing->SetMonitoring(true), rtl::Exception);
  EXPECT_FALSE(failing->Monitoring());
  EXPECT_TRUE(port->OnTriggerAvail() == mine);  // the port's own event is back
  failing->SetMonitoring(true);                 // a retry works
  EXPECT_TRUE(failing->Monitoring());
}

TEST_F(LightControllerTest, AStoredControllerRegistersOnceWithItsStoredPort) {
  // ApdComPort1 is read first, so the controller's constructor takes it; the stored ComPort is
  // ApdComPort2. Registered twice, the second closing notice would lose the wish to resume.
  Pty(4);
  TForm stored(Application);
  ReadComponent(stored, R"(
object F: TForm
  object ApdComPort1: TApdComPort
    ComNumber = 3
    AutoOpen = False
  end
  object ApdComPort2: TApdComPort
    ComNumber = 4
    AutoOpen = False
  end
  object ApdSLController2: TApdSLController
    ComPort = ApdComPort2
    RXDOffTimeout = 20
    TXDOffTimeout = 20
  end
end)",
                FormBindingBase());
  auto* c = static_cast<TApdSLController*>(FindComponent(stored, "ApdSLController2"));
  auto* p2 = static_cast<TApdComPort*>(FindComponent(stored, "ApdComPort2"));
  ASSERT_EQ(c->ComPort(), p2);
  EXPECT_EQ(c->RXDOffTimeout, 20u);
  // A second controller on the same port: freeing it must not take the first one's callback.
  auto* other = new TApdSLController(&stored);
  other->SetComPort(p2);
  delete other;
  c->SetMonitoring(true);
  p2->SetOpen(true);
  EXPECT_TRUE(c->Monitoring());
  p2->SetOpen(false);
  p2->SetOpen(true);
  EXPECT_TRUE(c->Monitoring());
  p2->SetOpen(false);
}

}  // namespace
