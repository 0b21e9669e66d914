// MessageBeep over the replaceable bell.
#include "platform/win/sound.h"

#include <mutex>
#include <utility>

namespace win {

namespace {
std::mutex bellLock;
MessageBeepHook& Bell() {
  static MessageBeepHook bell;
  return bell;
}
}  // namespace

BOOL MessageBeep(UINT type) {
  // The bell is copied under the lock and rung after it is released, so a bell that calls
  // SetMessageBeepHook does not deadlock, and a replaced bell still finishes its ring.
  MessageBeepHook bell;
  {
    std::lock_guard<std::mutex> lock(bellLock);
    bell = Bell();
  }
  if (bell) bell(type);
  return TRUE;
}

MessageBeepHook SetMessageBeepHook(MessageBeepHook hook) {
  std::lock_guard<std::mutex> lock(bellLock);
  return std::exchange(Bell(), std::move(hook));
}

}  // namespace win
