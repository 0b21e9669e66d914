// Two ports receiving at full speed while other threads register and remove handlers, write, and
// read the counts: nothing lost, nothing doubled, nothing raced (run under ThreadSanitizer).
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/engine/dispatcher_fixture.h"

using namespace disptest;

namespace {

struct Stream {
  Stream() : reader(port.d.get(), "reader") {
    port.d->SetAvailLength(1);
    port.d->RegisterEventHandler(reader.Handler());
    for (int i = 0; sent.size() < 400'000; ++i) sent += std::to_string(i) + " ";
  }
  OpenPort port;
  Recorder reader;  // reads every notice whole
  std::string sent;
};

}  // namespace

TEST(DispatcherStress, TwoPortsAtFullSpeedWhileHandlersComeAndGo) {
  Stream a, b;
  ASSERT_EQ(a.port.result, ecOK);
  ASSERT_EQ(b.port.result, ecOK);
  std::atomic<bool> done{false};

  auto far = [](Stream& s) { s.port.pty.write(s.sent); };
  // Extra handlers that read part of each notice and are registered and removed all the time,
  // from this worker and from inside the notices.
  auto churn = [&done](Stream& s) {
    Recorder partial(s.port.d.get(), "partial", 3);
    Recorder selfRemoving(s.port.d.get(), "self", 1);
    selfRemoving.also = [&](win::UINT, win::UINT, win::LPARAM) {
      s.port.d->DeregisterEventHandler(selfRemoving.Handler());
    };
    while (!done) {
      s.port.d->RegisterEventHandler(partial.Handler());
      s.port.d->RegisterEventHandler(selfRemoving.Handler());
      std::this_thread::sleep_for(200us);
      s.port.d->DeregisterEventHandler(partial.Handler());
      s.port.d->DeregisterEventHandler(selfRemoving.Handler());
      (void)s.port.d->InBuffUsed();
      (void)s.port.d->OutBuffFree();
      (void)s.port.d->GetLineError();
      s.port.d->PutChar('!');
    }
  };
  auto drainEcho = [&done](Stream& s) {
    while (!done) {
      s.port.pty.readAvailable(1ms);
    }
  };

  std::thread farA(far, std::ref(a)), farB(far, std::ref(b));
  std::thread churnA(churn, std::ref(a)), churnB(churn, std::ref(b));
  std::thread echoA(drainEcho, std::ref(a)), echoB(drainEcho, std::ref(b));
  bool complete = PumpUntil(
      [&] {
        return a.reader.Received().size() >= a.sent.size() && b.reader.Received().size() >= b.sent.size();
      },
      120s);
  done = true;
  for (std::thread* t : {&farA, &farB, &churnA, &churnB, &echoA, &echoB}) t->join();
  ASSERT_TRUE(complete) << a.reader.Received().size() << " " << b.reader.Received().size();
  EXPECT_TRUE(a.reader.Received() == a.sent);
  EXPECT_TRUE(b.reader.Received() == b.sent);
  a.port.d->DeregisterEventHandler(a.reader.Handler());
  b.port.d->DeregisterEventHandler(b.reader.Handler());
}
