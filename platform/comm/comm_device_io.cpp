// Comm-event waits, reads and writes: starting them, completing them, fetching their results.
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/comm/comm_device.h"
#include "platform/comm/errno_map.h"
#include "platform/comm/overlapped_state.h"

namespace win::comm_internal {

namespace {

// One read or write call on the non-blocking fd: the bytes moved (0 when the device has no data or
// no room), or -1 with errno for a failure.
ssize_t MoveBytes(ssize_t result) {
  if (result >= 0) return result;
  return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
}

}  // namespace

void CommDevice::Complete(OVERLAPPED* ov, DWORD error, DWORD bytes) {
  StoreOverlappedResult(ov, error, bytes);
  if (ov->hEvent != 0) win::SetEvent(ov->hEvent);
  completed_.notify_all();
}

bool CommDevice::IsPending(const OVERLAPPED* ov) const {
  if (wait_ && wait_->ov == ov) return true;
  if (read_ && read_->ov == ov) return true;
  return std::any_of(writes_.begin(), writes_.end(), [ov](const PendingWrite& w) { return w.ov == ov; });
}

// Blocks until the operation started with ov has completed. The pending comm-event wait is served
// by the waiting thread itself (one thread at a time); anything else is completed by another.
DWORD CommDevice::WaitSync(std::unique_lock<std::mutex>& lock, OVERLAPPED* ov, DWORD* bytes) {
  if (wait_ && wait_->ov == ov && !waitServed_) ServeWait(lock, ov);
  completed_.wait(lock, [&] { return !IsPending(ov); });
  if (bytes != nullptr) *bytes = OverlappedBytes(ov);
  return static_cast<DWORD>(OverlappedStatus(ov));
}

DWORD CommDevice::WaitForResult(OVERLAPPED* ov, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!IsPending(ov)) {
    ULONG_PTR status = OverlappedStatus(ov);
    // "Running" but not on this device: started on another handle, or never started.
    return status == STATUS_PENDING ? ERROR_INVALID_PARAMETER : static_cast<DWORD>(status);
  }
  if (!wait) return ERROR_IO_INCOMPLETE;
  return WaitSync(lock, ov, nullptr);
}

// ---- Comm events -------------------------------------------------------------------------------

void CommDevice::Record(DWORD events) {
  history_ |= events & mask_;
  CompleteWaitIfDue();
}

void CommDevice::CompleteWaitIfDue() {
  if (wait_ && (history_ & mask_) != 0) {
    DWORD events = history_ & mask_;
    history_ &= ~events;
    CompleteWait(events);
  }
}

void CommDevice::CompleteWait(DWORD events) {
  PendingWait done = *wait_;
  wait_.reset();
  *done.eventMask = events;
  Complete(done.ov, ERROR_SUCCESS, 0);
  if (waitServed_ && server_ != std::this_thread::get_id()) WakeServer();
  UpdateArrivalWatch();
}

DWORD CommDevice::SetMask(DWORD mask) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  if (wait_) CompleteWait(0);
  TakeArrivals();  // what came before belongs to the old mask
  mask_ = mask;
  history_ = 0;
  // Bytes that arrived before the mask was set are reported once by the first wait.
  int waiting = 0;
  if ((mask & EV_RXCHAR) && ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) history_ |= EV_RXCHAR;
  Wake();  // the modem poll of a real tty depends on the mask
  return ERROR_SUCCESS;
}

DWORD CommDevice::GetMask(DWORD* mask) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  *mask = mask_;
  return ERROR_SUCCESS;
}

DWORD CommDevice::StartWait(DWORD* eventMask, OVERLAPPED* ov) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  if (wait_ || mask_ == 0) return ERROR_INVALID_PARAMETER;
  OVERLAPPED sync;
  OVERLAPPED* target = ov != nullptr ? ov : &sync;
  if (target->hEvent != 0) win::ResetEvent(target->hEvent);
  MarkOverlappedPending(target);
  wait_ = PendingWait{target, eventMask};
  // Arrivals while nobody watched count for this wait. A caller that waits here takes them in
  // its first sleep on the arrival set; one that goes on needs the answer now.
  if (ov != nullptr) TakeArrivals();
  CompleteWaitIfDue();
  if (!wait_) return ERROR_SUCCESS;
  if (WantsModemPoll()) Wake();
  if (ov == nullptr) return WaitSync(lock, target, nullptr);
  UpdateArrivalWatch();
  return ERROR_IO_PENDING;
}

// ---- Reads -------------------------------------------------------------------------------------

bool CommDevice::ReadIsDone(const PendingRead& read, Clock::time_point now) const {
  if (read.done == read.count) return true;
  if (read.endsWithFirstBytes && read.done > 0) return true;
  if (read.total && now >= *read.total) return true;
  return read.intervalMs != 0 && read.done > 0 &&
         now - read.lastByte >= std::chrono::milliseconds(read.intervalMs);
}

void CommDevice::FillPendingRead() {
  if (!read_) return;
  ssize_t n = MoveBytes(::read(fd_, read_->buffer + read_->done, read_->count - read_->done));
  if (n < 0) {
    AbortRead(Win32ErrorFromErrno(errno));
    return;
  }
  if (n > 0) {
    read_->done += static_cast<DWORD>(n);
    read_->lastByte = Clock::now();
  }
  if (ReadIsDone(*read_, Clock::now())) AbortRead(ERROR_SUCCESS);
}

// Ends the pending read (if any) with what it has, as `error`.
void CommDevice::AbortRead(DWORD error) {
  if (!read_) return;
  PendingRead done = *read_;
  read_.reset();
  Complete(done.ov, error, done.done);
  UpdateArrivalWatch();
}

DWORD CommDevice::StartRead(void* buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* ov) {
  // Readers take turns, so the read below can run without the device lock, which the other
  // threads need meanwhile (only this function starts reads, and none is pending).
  std::unique_lock<std::mutex> turn(readTurn_);
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  if (read_) return ERROR_INVALID_PARAMETER;
  if (bytesRead != nullptr) *bytesRead = 0;
  OVERLAPPED sync;
  OVERLAPPED* target = ov != nullptr ? ov : &sync;
  if (target->hEvent != 0) win::ResetEvent(target->hEvent);

  lock.unlock();
  ssize_t n = count == 0 ? 0 : MoveBytes(::read(fd_, buffer, count));
  int readErrno = errno;
  lock.lock();
  turn.unlock();
  if (n < 0) return Win32ErrorFromErrno(readErrno);
  DWORD got = static_cast<DWORD>(n);

  const COMMTIMEOUTS& t = timeouts_;
  bool returnsAtOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                       t.ReadTotalTimeoutConstant == 0;
  PendingRead read{target, static_cast<char*>(buffer), count, got, std::nullopt, 0, Clock::now(), false};
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
      t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD) {
    read.endsWithFirstBytes = true;
    read.total = Clock::now() + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
  } else if (!returnsAtOnce) {
    std::uint64_t total = std::uint64_t{t.ReadTotalTimeoutMultiplier} * count + t.ReadTotalTimeoutConstant;
    if (total != 0) read.total = Clock::now() + std::chrono::milliseconds(total);
    if (t.ReadIntervalTimeout != MAXDWORD) read.intervalMs = t.ReadIntervalTimeout;
  }

  bool finished = returnsAtOnce || ReadIsDone(read, Clock::now());
  if (finished || hungUp_ || closed_) {
    // A close that came during the read aborts what would have been left pending, as it aborts
    // a pending read.
    DWORD error = closed_ && !finished ? ERROR_OPERATION_ABORTED : ERROR_SUCCESS;
    Complete(target, error, got);
    if (bytesRead != nullptr) *bytesRead = got;
    return error;
  }
  MarkOverlappedPending(target);
  read_ = read;
  TakeArrivals();  // bytes or a hang-up that came since the read above
  if (!read_ || read_->ov != target) {
    if (bytesRead != nullptr) *bytesRead = OverlappedBytes(target);
    return static_cast<DWORD>(OverlappedStatus(target));
  }
  UpdateArrivalWatch();
  Wake();  // the I/O thread takes over, with the read's time-outs
  if (ov == nullptr) return WaitSync(lock, target, bytesRead);
  return ERROR_IO_PENDING;
}

// ---- Writes ------------------------------------------------------------------------------------

// One-shot: the first report of room disarms the watch, so a watch that is no longer needed costs
// at most one wake-up, and arming it again is a single call.
void CommDevice::ArmWriteWatch() {
  if (writeArmed_) return;
  epoll_event ev{};
  ev.events = EPOLLOUT | EPOLLONESHOT;
  ev.data.u32 = kWriteTag;
  ::epoll_ctl(epollFd_, writeRegistered_ ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, writeFd_, &ev);
  writeRegistered_ = true;
  writeArmed_ = true;
}

DWORD CommDevice::WriteFailure(int err) {
  if (!ErrnoMeansDeviceGone(err)) return Win32ErrorFromErrno(err);
  gone_ = true;
  return ERROR_DEVICE_NOT_CONNECTED;
}

void CommDevice::ContinueWrites() {
  while (!writes_.empty()) {
    PendingWrite& w = writes_.front();
    ssize_t n = MoveBytes(::write(fd_, w.buffer + w.done, w.count - w.done));
    if (n < 0) {
      PendingWrite failed = w;
      writes_.pop_front();
      Complete(failed.ov, WriteFailure(errno), failed.done);
      if (DeviceGone()) AbortWrites(ERROR_DEVICE_NOT_CONNECTED);
      continue;
    }
    w.done += static_cast<DWORD>(n);
    bool timedOut = w.total && Clock::now() >= *w.total;
    if (w.done < w.count && !timedOut) break;  // no room yet
    PendingWrite done = w;
    writes_.pop_front();
    Complete(done.ov, ERROR_SUCCESS, done.done);
    if (writes_.empty()) Record(EV_TXEMPTY);
  }
  if (!writes_.empty()) ArmWriteWatch();
}

void CommDevice::AbortWrites(DWORD error) {
  while (!writes_.empty()) {
    PendingWrite done = writes_.front();
    writes_.pop_front();
    Complete(done.ov, error, done.done);
  }
}

DWORD CommDevice::StartWrite(const void* buffer, DWORD count, DWORD* bytesWritten, OVERLAPPED* ov) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (DeviceGone()) return ERROR_DEVICE_NOT_CONNECTED;
  OVERLAPPED sync;
  OVERLAPPED* target = ov != nullptr ? ov : &sync;
  if (target->hEvent != 0) win::ResetEvent(target->hEvent);

  DWORD written = 0;
  // Behind pending writes the bytes must wait their turn. A write of nothing still asks the
  // device whether it is there: a hung-up tty refuses every write.
  if (writes_.empty()) {
    ssize_t n = MoveBytes(::write(fd_, buffer, count));
    if (n < 0) return WriteFailure(errno);
    written = static_cast<DWORD>(n);
  }
  if (written == count) {
    Complete(target, ERROR_SUCCESS, written);
    if (bytesWritten != nullptr) *bytesWritten = written;
    if (writes_.empty() && count > 0) Record(EV_TXEMPTY);
    return ERROR_SUCCESS;
  }
  const COMMTIMEOUTS& t = timeouts_;
  std::uint64_t total = std::uint64_t{t.WriteTotalTimeoutMultiplier} * count + t.WriteTotalTimeoutConstant;
  Deadline deadline;
  if (total != 0) deadline = Clock::now() + std::chrono::milliseconds(total);
  MarkOverlappedPending(target);
  writes_.push_back(PendingWrite{target, static_cast<const char*>(buffer), count, written, deadline});
  ArmWriteWatch();
  if (deadline) Wake();
  if (ov == nullptr) return WaitSync(lock, target, bytesWritten);
  return ERROR_IO_PENDING;
}

DWORD CommDevice::CancelIo() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  AbortRead(ERROR_OPERATION_ABORTED);
  AbortWrites(ERROR_OPERATION_ABORTED);
  return ERROR_SUCCESS;
}

}  // namespace win::comm_internal
