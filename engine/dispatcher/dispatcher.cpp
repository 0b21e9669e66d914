// Creation, destruction, opening and closing of a dispatcher, and its small services.
#include "engine/dispatcher/dispatcher.h"

#include "engine/trace/dispatcher_recorder.h"
#include "engine/errors/error_codes.h"
#include "engine/helpers/timing.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/kernel.h"
#include "platform/win/thread.h"

bool TOwnedEvent::Create(bool manualReset) {
  // Any earlier handle is closed first, so a reopen replaces the event. On failure the handle
  // stays invalid. The event starts unsignalled.
  Close();
  win::HANDLE h = win::CreateEvent(manualReset ? win::TRUE : win::FALSE, win::FALSE);
  if (h <= 0) return false;
  handle_.store(h, std::memory_order_release);
  return true;
}

void TOwnedEvent::Close() {
  // The exchange lets only one of two racing callers obtain the real handle, so the handle is
  // closed once.
  win::HANDLE h = handle_.exchange(win::INVALID_HANDLE_VALUE, std::memory_order_acq_rel);
  if (h > 0) win::CloseHandle(h);
}

void TOwnedEvent::Set() const {
  // Both Set and Reset do nothing on an invalid handle, such as before OpenPort creates the event
  // or after Close.
  if (win::HANDLE h = Get(); h > 0) win::SetEvent(h);
}

void TOwnedEvent::Reset() const {
  if (win::HANDLE h = Get(); h > 0) win::ResetEvent(h);
}

TApdBaseDispatcher::TApdBaseDispatcher(TApdCustomComPort* owner)
    : owner_(owner), recorder_(std::make_unique<TDispatcherRecorder>()) {
  // The constructor throws when the dispatcher table has no free entry.
  handle_ = DispatcherListAdd(this);
  if (handle_ < 0) throw rtl::Exception("Too many dispatchers");
  // These two live as long as the dispatcher: threads signal them as their very last act.
  threadGoneSignal_.Create(false);
  handlerDoneSignal_.Create(false);
}

TApdBaseDispatcher::~TApdBaseDispatcher() { DispatcherListRemove(handle_, this); }

void TApdBaseDispatcher::DestroyPort() {
  // The destroyed_ flag keeps a second call from repeating the shutdown.
  if (destroyed_) return;
  destroyed_ = true;
  // A close asked for while a notice is being delivered (also by this call, when it races the
  // dispatcher thread) is only marked; the threads must be gone before the dispatcher is freed.
  if (!closePending_.load()) ClosePort();
  // This runs even when the close is still pending, so the threads are stopped and the rings freed
  // before the dispatcher goes.
  StopAndFreeBuffers();
  AbortTrace();
  AbortLog();
}

std::int32_t TApdBaseDispatcher::OpenPort(const char* deviceName, std::int32_t baud, std::uint16_t parity,
                                          std::uint8_t dataBits, std::uint8_t stopBits, std::uint32_t inSize,
                                          std::uint32_t outSize, std::uint32_t options) {
  // The flags and the sweep state are reset before anything is created.
  ringSeen_ = false;
  dispatching_ = false;
  {
    win::CriticalSectionLock main(mainLock_);
    sweep_ = false;
  }

  // The && chain stops at the first failure, and ClosePort then cleans up whatever was made.
  // writeDoneSignal_ is the only manual-reset event in the chain.
  bool eventsMade = comEventSignal_.Create(false) && dispatchDoneSignal_.Create(false) &&
                    threadAckSignal_.Create(false) && outputSignal_.Create(false) &&
                    writeDoneSignal_.Create(true) && outputFlushSignal_.Create(false) &&
                    outFlushAckSignal_.Create(false) && wakeSignal_.Create(false);
  if (!eventsMade) {
    ClosePort();
    return ecOutOfMemory;
  }

  std::int32_t h = OpenCom(deviceName, inSize, outSize);
  if (h < 0) {
    // A system error of 0 becomes ecBadId, so a failed open never returns 0, which means success.
    std::int32_t result =
        h == ecOutOfMemory ? ecOutOfMemory : -static_cast<std::int32_t>(win::GetLastError());
    if (result == 0) result = ecBadId;
    ClosePort();
    return result;
  }

  if (std::int32_t r = SetupQueues(inSize, outSize); r != 0) {
    ClosePort();
    return r;
  }

  {
    // The two locks are taken in their documented order: input ring, then output ring.
    win::CriticalSectionLock in(inLock_);
    win::CriticalSectionLock out(outLock_);
    inBuff_ = std::make_unique<std::uint8_t[]>(DispatchBufferSize);
    outBuff_ = std::make_unique<std::uint8_t[]>(outSize);
    in_.Clear();
    out_.Reset(outSize);
    inSize_ = inSize;
    outSize_ = outSize;
    handlerReadCount_ = 0;
    largestReadCount_ = 0;
    inFlushed_ = false;
  }
  lineErrors_ = 0;
  outSent_ = false;
  closePending_ = false;
  rs485Mode_ = false;

  {
    win::CriticalSectionLock main(mainLock_);
    GetComState(dcb_);
    // An auto line is left to the driver; otherwise the line is set from the option's on bit.
    if (options & dopDTRAuto) {
      dtrAuto_ = true;
    } else {
      dtrAuto_ = false;
      SetDTRLine((options & dopDTROn) != 0);
    }
    if (options & dopRTSAuto) {
      rtsAuto_ = true;
    } else {
      rtsAuto_ = false;
      SetRTSLine((options & dopRTSOn) != 0);
    }
  }

  dataScanPos_ = 0;
  ResetTriggers();
  {
    win::CriticalSectionLock in(inLock_);
    in_.Clear();
  }
  noticePos_ = 0;
  rxArrived_ = false;
  ResetStatusHits();
  dataDispatch_ = false;
  {
    win::CriticalSectionLock main(mainLock_);
    modemStatus_ = 0;
    GetModemStatus(0xF0);
    lastBaud_ = 115200;
  }

  // SetLine's error aborts the open and closes the device.
  if (std::int32_t r = SetLine(baud, static_cast<std::uint8_t>(parity), dataBits, stopBits); r != 0) {
    ClosePort();
    return r;
  }
  RefreshLineErrors();

  AbortTrace();
  AbortLog();
  openTime_ = MsClock();

  // The threads start last, once the rings, line settings and triggers are ready.
  StartDispatcher();
  return ecOK;
}

void TApdBaseDispatcher::ClosePort() {
  // The device is flushed and closed only while it is open.
  if (ComHandle() >= 0) {
    FlushOutBuffer();
    FlushInBuffer();
    CloseCom();
  }
  if (dispatching_.load()) {
    // Inside a dispatch the threads cannot be stopped here, so the dispatcher thread finishes the
    // close.
    closePending_ = true;
  } else {
    StopAndFreeBuffers();
  }
}

void TApdBaseDispatcher::StopAndFreeBuffers() {
  // The threads are stopped first so that none touches the rings while they are freed.
  if (threadsStarted_.load()) StopDispatcher();
  win::CriticalSectionLock in(inLock_);
  win::CriticalSectionLock out(outLock_);
  inBuff_.reset();
  outBuff_.reset();
  in_.Clear();
  out_.Clear();
}

void TApdBaseDispatcher::ThreadGone(TApdDispatcherThread* thread) {
  bool wasDispatcherThread = false;
  {
    // Under the main lock, so SetPriorityBoost never reaches a thread object that is ending.
    win::CriticalSectionLock main(mainLock_);
    // The ending thread is matched against the three thread pointers, and only that pointer is
    // cleared.
    if (static_cast<void*>(comThread_.load()) == static_cast<void*>(thread)) {
      comThread_ = nullptr;
    } else if (static_cast<void*>(outThread_.load()) == static_cast<void*>(thread)) {
      outThread_ = nullptr;
    } else if (static_cast<void*>(dispThread_.load()) == static_cast<void*>(thread)) {
      dispThread_ = nullptr;
      wasDispatcherThread = true;
    }
  }
  // The dispatcher thread, as it ends, completes a close that was requested to be finished by it.
  if (wasDispatcherThread && finishCloseRequest_.load()) {
    StopAndFreeBuffers();
    finishCloseRequest_ = false;
  }
  // Counting out is the thread's last use of the dispatcher; the dispatcher may be freed at once
  // after the last one, so the wake-up below uses a copy of the handle only.
  win::HANDLE gone = threadGoneSignal_.Get();
  // fetch_sub returns the count before the decrement, so 1 means this was the last running thread.
  if (runningThreads_.fetch_sub(1) == 1) threadsStarted_ = false;
  if (gone > 0) win::SetEvent(gone);
}

std::int32_t TApdBaseDispatcher::SetupQueues(std::uint32_t inSize, std::uint32_t outSize) {
  if (SetupCom(inSize, outSize)) return ecOK;
  return -static_cast<std::int32_t>(win::GetLastError());
}

std::int32_t TApdBaseDispatcher::SetUserData(void* value, std::int32_t index) {
  // Indexes 1..3 map to slots 0..2; index 3 uses userData_[2]. Indexes 0 and 4 return
  // ecBadArgument.
  if (index < 1 || index > 3) return ecBadArgument;
  win::CriticalSectionLock main(mainLock_);
  userData_[index - 1] = value;
  return ecOK;
}

std::int32_t TApdBaseDispatcher::GetUserData(void*& value, std::int32_t index) {
  if (index < 1 || index > 3) return ecBadArgument;
  win::CriticalSectionLock main(mainLock_);
  value = userData_[index - 1];
  return ecOK;
}

bool TApdBaseDispatcher::OnDispatcherThread() const {
  win::DWORD id = dispThreadId_.load();
  // An id of 0 means no dispatcher thread exists, so the result is false on every thread.
  return id != 0 && id == win::GetCurrentThreadId();
}

void TApdBaseDispatcher::Synchronize(const std::function<void()>& fn) {
  // The counter is raised for the length of the call and lowered on any exit, exceptions included.
  // DeregisterEventHandler relies on this count.
  struct Depth {
    std::atomic<int>& d;
    explicit Depth(std::atomic<int>& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth(syncDepth_);
  win::TThread::Synchronize(fn);
}

// Unsigned subtraction keeps the difference correct when MsClock wraps past zero.
std::uint32_t TApdBaseDispatcher::ElapsedMs() const { return MsClock() - openTime_; }
