// TApdWin32Dispatcher: the device operations over platform/comm, and starting and stopping the
// three worker threads.
#include "engine/dispatcher/win32_dispatcher.h"

#include <cstring>
#include <vector>

#include "engine/dispatcher/dispatcher_threads.h"
#include "engine/errors/error_codes.h"
#include "engine/helpers/timing.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/kernel.h"

namespace {

constexpr win::DWORD kThreadAckTimeoutMs = 3000;
constexpr win::DWORD kStopPollMs = 50;

std::int32_t MinusLastError() {
  win::DWORD e = win::GetLastError();
  return e == 0 ? -static_cast<std::int32_t>(win::ERROR_GEN_FAILURE) : -static_cast<std::int32_t>(e);
}

}  // namespace

TApdWin32Dispatcher::TApdWin32Dispatcher(TApdCustomComPort* owner) : TApdBaseDispatcher(owner) {}

TApdWin32Dispatcher::~TApdWin32Dispatcher() { DestroyPort(); }

// ---- Device operations -------------------------------------------------------------------------

std::int32_t TApdWin32Dispatcher::OpenCom(const char* deviceName, std::uint32_t, std::uint32_t) {
  win::HANDLE h =
      win::CreateFileA(deviceName, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING,
                       win::FILE_ATTRIBUTE_NORMAL | win::FILE_FLAG_OVERLAPPED, 0);
  if (h == win::INVALID_HANDLE_VALUE) return -1;
  comHandle_ = h;
  if (!readEvent_.Create(true)) {
    win::CloseHandle(h);
    comHandle_ = win::INVALID_HANDLE_VALUE;
    return ecOutOfMemory;
  }
  readOverlapped_ = {};
  readOverlapped_.hEvent = readEvent_.Get();
  return h;
}

std::int32_t TApdWin32Dispatcher::CloseCom() {
  win::HANDLE h = ComHandle();
  if (threadsStarted_.load()) {
    stopThreads_ = true;
    win::SetCommMask(h, 0);  // completes the comm-event thread's pending wait
    dispatchDoneSignal_.Set();
    threadAckSignal_.Reset();
  }
  if (!win::CloseHandle(h)) return -1;
  comHandle_ = win::INVALID_HANDLE_VALUE;
  // A read may still be under way on a worker: StopDispatcher closes the event after the threads.
  if (!threadsStarted_.load()) readEvent_.Close();
  return ecOK;
}

std::int32_t TApdWin32Dispatcher::EscapeComFunction(std::int32_t function) {
  if (win::EscapeCommFunction(ComHandle(), static_cast<win::DWORD>(function))) return ecOK;
  return MinusLastError();
}

std::int32_t TApdWin32Dispatcher::FlushCom(std::int32_t queue) {
  win::HANDLE h = ComHandle();
  if (queue == 1) return win::PurgeComm(h, win::PURGE_RXABORT | win::PURGE_RXCLEAR) ? ecOK : MinusLastError();

  if (outThread_.load() != nullptr) {
    // The output thread empties the ring itself before it answers, so no write it had under way
    // can move the indexes after the flush.
    outFlushAckSignal_.Reset();
    outputFlushSignal_.Set();
    while (outThread_.load() != nullptr) {
      win::HANDLE ack = outFlushAckSignal_.Get();
      if (win::WaitForSingleObject(ack, kStopPollMs) != win::WAIT_TIMEOUT) break;
    }
  }
  std::int32_t result;
  {
    win::CriticalSectionLock out(outLock_);
    out_.Clear();
    result = win::PurgeComm(h, win::PURGE_TXABORT | win::PURGE_TXCLEAR) ? ecOK : MinusLastError();
  }
  if (outputWatched_.load()) WakeDispatcher();
  return result;
}

std::int32_t TApdWin32Dispatcher::GetComError(win::COMSTAT& stat) {
  win::DWORD errors = 0;
  // The output count is the ring's (below): the device's would only be thrown away.
  if (!win::ClearCommErrorInput(ComHandle(), &errors, &stat)) {
    errors = 0;
    stat = {};
  }
  win::CriticalSectionLock out(outLock_);
  stat.cbOutQue = out_.Count();
  comStatus_ = stat;
  return static_cast<std::int32_t>(errors);
}

std::int32_t TApdWin32Dispatcher::TakeLineErrors() {
  win::DWORD errors = 0;
  if (!win::ClearCommErrorInput(ComHandle(), &errors, nullptr)) return 0;
  return static_cast<std::int32_t>(errors);
}

std::int32_t TApdWin32Dispatcher::ReportReadError(std::int32_t) { return 0; }

std::int32_t TApdWin32Dispatcher::GetComState(win::DCB& dcb) {
  return win::GetCommState(ComHandle(), &dcb) ? ecOK : -1;
}

std::int32_t TApdWin32Dispatcher::SetComState(const win::DCB& dcb) {
  return win::SetCommState(ComHandle(), &dcb) ? ecOK : MinusLastError();
}

std::int32_t TApdWin32Dispatcher::ReadCom(std::uint8_t* buffer, std::uint32_t count) {
  win::HANDLE h = ComHandle();
  win::DWORD got = 0;
  if (!win::ReadFile(h, buffer, count, &got, &readOverlapped_)) {
    if (win::GetLastError() != win::ERROR_IO_PENDING) return 0;
    if (!win::GetOverlappedResult(h, &readOverlapped_, &got, win::TRUE)) return 0;
    readEvent_.Reset();
  }
  return static_cast<std::int32_t>(got);
}

std::int32_t TApdWin32Dispatcher::WriteCom(const std::uint8_t* bytes, std::uint32_t count) {
  // A device that has gone (hung up, unplugged) takes nothing: the bytes would only be dropped by
  // the output thread, and the caller must hear that they were not sent.
  win::DWORD none = 0;
  if (!win::WriteFile(ComHandle(), bytes, 0, &none, nullptr) &&
      win::GetLastError() == win::ERROR_DEVICE_NOT_CONNECTED)
    return 0;
  {
    win::CriticalSectionLock out(outLock_);
    RingCopyIn(outBuff_.get(), out_.Size(), out_.Head(), bytes, count);
    out_.Produced(count);
  }
  outputSignal_.Set();
  return static_cast<std::int32_t>(count);
}

bool TApdWin32Dispatcher::WaitComEvent(win::DWORD& eventMask, win::OVERLAPPED* ov) {
  return win::WaitCommEvent(ComHandle(), &eventMask, ov) != win::FALSE;
}

bool TApdWin32Dispatcher::SetupCom(std::uint32_t inSize, std::uint32_t outSize) {
  return win::SetupComm(ComHandle(), inSize, outSize) != win::FALSE;
}

std::int32_t TApdWin32Dispatcher::ProcessCommunications() {
  win::Sleep(0);
  return 0;
}

// ---- Output ------------------------------------------------------------------------------------

bool TApdWin32Dispatcher::OutputPending() {
  win::CriticalSectionLock out(outLock_);
  return outBuff_ && out_.Count() != 0;
}

// Under the output-ring lock: the next contiguous chunk, after making wrapped contents contiguous.
static std::uint32_t ChooseChunk(std::uint8_t* ring, TRingPositions& positions) {
  const std::uint32_t size = positions.Size(), head = positions.Head(), tail = positions.Tail();
  if (head > tail) return head - tail;
  if (head == 0) return size - tail;
  const std::uint32_t count = positions.Count();
  std::vector<std::uint8_t> front(ring, ring + head);
  std::memmove(ring, ring + tail, size - tail);
  std::memcpy(ring + (size - tail), front.data(), front.size());
  positions.Clear();
  positions.Produced(count);
  return count;
}

void TApdWin32Dispatcher::WriteOutput(win::OVERLAPPED& ov) {
  auto advance = [this](win::DWORD written) {
    win::CriticalSectionLock out(outLock_);
    if (!outBuff_) return;
    out_.Consumed(written);
    if (out_.Count() == 0) out_.Clear();
  };
  // Room freed while a trigger waits for it: the dispatcher checks at once, not at its next cycle
  // (a sender that refills on each notice would otherwise get one block per cycle).
  auto freed = [this, &advance](win::DWORD written) {
    advance(written);
    if (written > 0 && outputWatched_.load()) WakeDispatcher();
  };

  while (OutputPending()) {
    const std::uint8_t* chunk;
    std::uint32_t length;
    {
      win::CriticalSectionLock out(outLock_);
      length = ChooseChunk(outBuff_.get(), out_);
      chunk = outBuff_.get() + out_.Tail();
    }
    win::HANDLE h = ComHandle();
    win::DWORD written = 0;
    if (win::WriteFile(h, chunk, length, &written, &ov)) {
      freed(written);
      continue;
    }
    if (win::GetLastError() != win::ERROR_IO_PENDING) {
      freed(length);  // a write that fails at once loses its chunk
      continue;
    }
    win::HANDLE waits[2] = {writeDoneSignal_.Get(), outputFlushSignal_.Get()};
    win::DWORD r = win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE);
    if (r == win::WAIT_OBJECT_0) {
      if (win::GetOverlappedResult(h, &ov, &written, win::FALSE)) {
        freed(written);
        writeDoneSignal_.Reset();
      }
    } else if (r == win::WAIT_OBJECT_0 + 1) {
      // Abandon the write: it must be finished before the ring is touched again.
      win::PurgeComm(h, win::PURGE_TXABORT);
      win::GetOverlappedResult(h, &ov, &written, win::TRUE);
      writeDoneSignal_.Reset();
      AnswerFlush();
      return;
    } else if (r == win::WAIT_FAILED) {
      return;
    }
  }
}

void TApdWin32Dispatcher::AnswerFlush() {
  {
    win::CriticalSectionLock out(outLock_);
    out_.Clear();
  }
  outFlushAckSignal_.Set();
}

// ---- Threads -----------------------------------------------------------------------------------

void TApdWin32Dispatcher::StartDispatcher() {
  win::CriticalSectionLock main(mainLock_);
  if (threadsStarted_.load()) throw rtl::Exception("Dispatcher already started");
  threadsStarted_ = true;
  stopThreads_ = false;

  auto launch = [this](auto* thread, auto& reference) {
    reference = thread;
    thread->Launch();
    win::WaitForSingleObject(threadAckSignal_.Get(), kThreadAckTimeoutMs);
  };
  auto make = [this](auto tag) {
    using Thread = typename decltype(tag)::type;
    // Counted before the thread exists, so a late start can never let the count reach 0 early.
    ++runningThreads_;
    try {
      return new Thread(this);
    } catch (...) {
      if (--runningThreads_ == 0) threadsStarted_ = false;
      throw;
    }
  };
  launch(make(std::type_identity<TComThread>{}), comThread_);
  launch(make(std::type_identity<TDispThread>{}), dispThread_);
  launch(make(std::type_identity<TOutThread>{}), outThread_);
  ApplyThreadPriorities();
}

template <class Predicate>
void TApdWin32Dispatcher::WaitForThreads(Predicate done) {
  while (!done()) {
    win::HANDLE h = threadGoneSignal_.Get();
    win::DWORD r = win::MsgWaitForMultipleObjects(1, &h, win::FALSE, kStopPollMs);
    if (r == win::WAIT_OBJECT_0 + 1) PumpOneMessage();
  }
}

void TApdWin32Dispatcher::StopDispatcher() {
  {
    win::CriticalSectionLock main(mainLock_);
    if (!threadsStarted_.load()) return;
    stopThreads_ = true;
  }
  if (outThread_.load() != nullptr) outputFlushSignal_.Set();
  if (comThread_.load() != nullptr) {
    win::SetCommMask(ComHandle(), 0);
    dispatchDoneSignal_.Set();
    threadAckSignal_.Reset();
  }
  comEventSignal_.Set();  // the dispatcher thread sees StopThreads now rather than within 50 ms
  if (OnDispatcherThread()) {
    // Finishing a close on the dispatcher thread itself: wait for the other two only.
    WaitForThreads([this] { return runningThreads_.load() <= 1; });
  } else {
    WaitForThreads([this] { return !threadsStarted_.load(); });
  }
  comEventSignal_.Close();
  dispatchDoneSignal_.Close();
  threadAckSignal_.Close();
  outputSignal_.Close();
  writeDoneSignal_.Close();
  outputFlushSignal_.Close();
  outFlushAckSignal_.Close();
  wakeSignal_.Close();
  if (ComHandle() < 0) readEvent_.Close();
}
