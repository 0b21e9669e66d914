// Worker threads, their priorities and the synchronous call into the main thread.
#include "platform/win/thread.h"

#include <errno.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/win/event_object.h"
#include "platform/win/kernel.h"
#include "platform/win/shared_hook.h"
#include "platform/win/thread_queue.h"

namespace win {

namespace {

SharedHook<void(std::exception_ptr)>& ExceptionHook() {
  static auto* hook = new SharedHook<void(std::exception_ptr)>;
  return *hook;
}

int NiceValue(TThreadPriority p) {
  static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -20};
  return kNice[p];
}

// Best effort: raising a priority needs privileges on Linux, and failing is harmless.
void ApplyPriority(DWORD threadId, TThreadPriority p) {
  if (threadId != 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), NiceValue(p));
}

void WriteThreadExceptionToStderr(std::exception_ptr e) {
  std::string className = "Exception";
  std::string message = "unknown exception";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    className = rtl::ExceptionClassName(ex);
    message = ex.what();
  } catch (...) {
  }
  std::fprintf(stderr, "Application Error\nException %s in module %s in a worker thread.\n%s\n",
               className.c_str(), program_invocation_short_name, message.c_str());
}

}  // namespace

struct TThread::Impl {
  std::mutex mutex;  // the std::thread object, the priority hand-over
  std::thread thread;
  Event finished{true, false};
};

TThread::TThread(bool createSuspended) : impl_(std::make_unique<Impl>()) {
  if (!createSuspended) {
    throw std::logic_error(
        "TThread: a base constructor cannot start a thread that runs the derived Execute; "
        "create it suspended and call Start() once the object is built");
  }
}

TThread::~TThread() {
  if (!started_) return;
  Terminate();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    thread = std::move(impl_->thread);
  }
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();  // freed by its own thread (FreeOnTerminate, or Execute deleting its object)
  } else {
    thread.join();
  }
}

void TThread::Start() {
  if (started_.exchange(true)) return;
  // Held until the thread object is stored, so Run (which may end in delete) never sees it unset.
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->thread = std::thread([this] { Run(); });
}

void TThread::Run() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    threadId_ = GetCurrentThreadId();
    if (priority_ != tpNormal) ApplyPriority(threadId_, priority_);
  }
  try {
    Execute();
  } catch (...) {
    try {
      ReportThreadException(std::current_exception());
    } catch (...) {
      // a failing report must not take the process down
    }
  }
  const bool freeOnTerminate = FreeOnTerminate;
  finished_ = true;
  if (freeOnTerminate) {
    delete this;
  } else {
    impl_->finished.Set();  // the last touch: a waiter may destroy the object right after
  }
}

int TThread::WaitFor() {
  if (!started_) return ReturnValue;
  Event* finished = &impl_->finished;
  // Serving sends keeps the main thread from deadlocking with a worker in Synchronize.
  WaitForEvents(&finished, 1, QueueInterest::Sends, true, std::nullopt);
  return ReturnValue;
}

void TThread::SetPriority(TThreadPriority p) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  priority_ = p;
  if (!finished_) ApplyPriority(threadId_, p);  // an ended thread's id may already name another
}

void TThread::Synchronize(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  auto sent = std::make_shared<SentMessage>();
  sent->call = &fn;
  auto mainQueue = QueueOfThread(MainThreadId(), true);
  if (!SendAndWait(*mainQueue, sent, false, std::nullopt) || !sent->delivered) return;  // main thread gone
  // Take the exception out first, so that every reference to it is dropped on this thread.
  if (std::exception_ptr error = std::exchange(sent->error, nullptr)) std::rethrow_exception(error);
}

void SetThreadExceptionHook(ThreadExceptionHook hook) { ExceptionHook().Set(std::move(hook)); }

void ReportThreadException(std::exception_ptr e) {
  if (auto hook = ExceptionHook().Get()) {
    (*hook)(e);
  } else {
    WriteThreadExceptionToStderr(e);
  }
}

}  // namespace win
