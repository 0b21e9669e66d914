// The event kernel object behind CreateEvent, also used inside the layer without a handle.
#pragma once

#include <mutex>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/waiter.h"

namespace win {

class Event : public KernelObject {
 public:
  Event(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}

  void Set();
  void Reset();

  enum class Probe { NotSignalled, Taken, Closed };
  // Takes the signal if there is one (an auto-reset event is reset by this).
  Probe TryTake();
  void AddWaiter(Waiter* waiter);
  void RemoveWaiter(Waiter* waiter);

  // After CloseHandle every wait on the event fails, also one already sleeping on it.
  void OnClose() override;

 private:
  std::mutex mutex_;
  const bool manualReset_;
  bool signalled_;
  bool closed_ = false;
  std::vector<Waiter*> waiters_;
};

}  // namespace win
