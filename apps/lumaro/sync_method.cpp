// Runs a packet event on the main thread while the dispatcher thread waits for it.
#include "apps/lumaro/sync_method.h"

#include "engine/dispatcher/dispatcher.h"
#include "platform/win/thread.h"

void SyncMethod(TApdBaseDispatcher* dispatcher, const std::function<void()>& method) {
  if (dispatcher != nullptr)
    dispatcher->Synchronize(method);
  else
    win::TThread::Synchronize(method);
}
