// Opening and closing a device, its settings, lines and errors.
#include "platform/comm/comm_device.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/comm/errno_map.h"
#include "platform/comm/line_settings.h"
#include "platform/comm/scripted_line_registry.h"

namespace win::comm_internal {

namespace {

// Written to stderr only for permission, in-use and not-a-tty failures.
void ReportOpenFailure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "serial device %s: %s\n", path.c_str(), reason.c_str());
}

}  // namespace

// Opens without O_NOCTTY so the port never becomes the controlling terminal, and non-blocking. It
// then takes an exclusive flock, checks the fd is a tty, adds TIOCEXCL and runs Setup. On any
// failure it returns nullptr with *error set.
std::shared_ptr<CommDevice> CommDevice::Open(const std::string& path, DWORD* error) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    *error = Win32ErrorFromErrno(err);
    // A missing device and other failures stay silent; only permission refusals are printed.
    if (*error == ERROR_ACCESS_DENIED || *error == ERROR_PERMISSION_REFUSED)
      ReportOpenFailure(path, std::strerror(err));
    return nullptr;
  }
  // flock keeps out every other opener that locks (root included); TIOCEXCL the others.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    *error = err == EWOULDBLOCK ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(err);
    ReportOpenFailure(path, std::string("in use by another program (") + std::strerror(err) + ")");
    return nullptr;
  }
  termios t{};
  // tcgetattr fails on anything that is not a terminal, and that is reported as
  // ERROR_FILE_NOT_FOUND.
  if (tcgetattr(fd, &t) != 0) {
    ::close(fd);
    *error = ERROR_FILE_NOT_FOUND;
    ReportOpenFailure(path, "not a serial device");
    return nullptr;
  }
  // TIOCEXCL only adds to the flock for openers that do not lock; root passes it anyway and some
  // drivers refuse it, so its result changes nothing and is not checked.
  ioctl(fd, TIOCEXCL);

  // The constructor is private, so std::make_shared cannot reach it.
  std::shared_ptr<CommDevice> device(new CommDevice(fd, path));
  *error = device->Setup();
  // The shared_ptr going away runs the destructor, which stops an I/O thread if one started and
  // closes every descriptor already opened, fd_ included.
  if (*error != ERROR_SUCCESS) return nullptr;
  // Only a device whose Setup fully succeeded is registered.
  RegisterOpenDevice(device);
  return device;
}

CommDevice::CommDevice(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

DWORD CommDevice::Setup() {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return Win32ErrorFromErrno(errno);
  MakeRawMode(&t);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return Win32ErrorFromErrno(errno);
  termios got{};
  // tcsetattr reports success if any requested change took, so the settings are read back. The
  // check is that the line really is non-canonical with no echo or signals and VMIN = VTIME = 0,
  // which makes read return at once.
  if (tcgetattr(fd_, &got) != 0) return Win32ErrorFromErrno(errno);
  if ((got.c_lflag & (ICANON | ECHO | ISIG)) != 0 || got.c_cc[VMIN] != 0 || got.c_cc[VTIME] != 0) {
    return ERROR_GEN_FAILURE;
  }
  // The initial DCB is built from what the driver actually accepted.
  dcb_ = InitialDcb(got);
  lines_.emplace(fd_);
  counters_.emplace(fd_);
  // Only real lines get their inputs seeded; emulated ones keep their own scripted state.
  if (!lines_->emulated()) {
    DWORD ignored = 0;
    lastRealInputs_ = lines_->Inputs(fd_, &ignored);
  }

  // The duplicate gives the EPOLLOUT watch its own registration in epollFd_, apart from fd_'s
  // edge-triggered one in the arrival set.
  writeFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  rxEpollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  serverWakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Descriptors opened before a failure stay in their members and are closed by the destructor.
  if (writeFd_ < 0 || epollFd_ < 0 || wakeFd_ < 0 || rxEpollFd_ < 0 || serverWakeFd_ < 0) {
    return Win32ErrorFromErrno(errno);
  }
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u32 = kWakeTag;
  // Edge-triggered: each report is a new arrival, never "bytes are still waiting".
  epoll_event readable{};
  readable.events = EPOLLIN | EPOLLET;
  readable.data.u32 = kReadTag;
  // The thread serving the wait sleeps on the arrival set itself, so its own wake-up is there too.
  epoll_event serverWake{};
  serverWake.events = EPOLLIN;
  serverWake.data.u32 = kWakeTag;
  // Only wakeFd_ joins the I/O thread's set here; the arrival set and the write descriptor are
  // added later, while operations need them.
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake) != 0 ||
      ::epoll_ctl(rxEpollFd_, EPOLL_CTL_ADD, fd_, &readable) != 0 ||
      ::epoll_ctl(rxEpollFd_, EPOLL_CTL_ADD, serverWakeFd_, &serverWake) != 0) {
    return Win32ErrorFromErrno(errno);
  }
  try {
    // The thread starts last because IoLoop uses every descriptor above; std::thread throws
    // std::system_error when no thread can be made.
    ioThread_ = std::thread(&CommDevice::IoLoop, this);
  } catch (const std::system_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return ERROR_SUCCESS;
}

CommDevice::~CommDevice() {
  // The thread is joined before its descriptors are closed, since it may be sleeping in epoll on
  // them.
  StopIoThread();
  for (int fd : {serverWakeFd_, rxEpollFd_, wakeFd_, epollFd_, writeFd_, fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void CommDevice::OnClose() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // closed_ makes OnClose run once. Pending operations are completed under the lock, and every
    // later call sees closed_ and returns ERROR_INVALID_HANDLE.
    if (closed_) return;
    closed_ = true;
    // A pending wait completes reporting no events.
    if (wait_) CompleteWait(0);
    AbortRead(ERROR_OPERATION_ABORTED);
    AbortWrites(ERROR_OPERATION_ABORTED);
  }
  // Unregistering, unlocking and joining happen outside mutex_; StopIoThread takes it again
  // itself.
  ForgetOpenDevice(this);
  // The next opener must get in now, even while a caller still holds the object.
  ::flock(fd_, LOCK_UN);
  ioctl(fd_, TIOCNXCL);
  StopIoThread();
}

void CommDevice::StopIoThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting stopping_ under the lock ensures IoLoop sees it once Wake pulls it out of epoll.
    // Both OnClose and the destructor call this; after the first join the thread is not joinable,
    // so the second call skips the join.
    stopping_ = true;
  }
  Wake();
  if (ioThread_.joinable()) ioThread_.join();
}

DWORD CommDevice::CheckOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_ ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
}

DWORD CommDevice::GetState(DCB* dcb) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  *dcb = dcb_;
  return ERROR_SUCCESS;
}

DWORD CommDevice::SetState(const DCB& dcb) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  if (DWORD error = ApplyDcb(fd_, dcb, lines_->emulated()); error != ERROR_SUCCESS) return error;
  // dcb_ is stored only after ApplyDcb succeeds, so GetState returns the last accepted settings.
  dcb_ = dcb;
  // A device without modem control still takes the line format; its lines stay as they are.
  ApplyControlLines(dcb);
  return ERROR_SUCCESS;
}

DWORD CommDevice::ApplyControlLines(const DCB& dcb) {
  // DTR is raised for every mode except DTR_CONTROL_DISABLE.
  DWORD dtrError = lines_->SetDtr(fd_, dcb.fDtrControl != DTR_CONTROL_DISABLE);
  // Toggle mode keeps RTS low while nothing is sent.
  bool rts = dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
  DWORD rtsError = lines_->SetRts(fd_, rts);
  // When both fail, the DTR error is the one returned.
  return dtrError != ERROR_SUCCESS ? dtrError : rtsError;
}

DWORD CommDevice::GetTimeouts(COMMTIMEOUTS* timeouts) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  *timeouts = timeouts_;
  return ERROR_SUCCESS;
}

DWORD CommDevice::SetTimeouts(const COMMTIMEOUTS& timeouts) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  timeouts_ = timeouts;
  return ERROR_SUCCESS;
}

DWORD CommDevice::ClearErrors(DWORD* errors, COMSTAT* stat, bool withOutput) {
  DWORD pendingOutput = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return ERROR_INVALID_HANDLE;
    // Counters are polled first, so errors the kernel counted since the last poll are included
    // before the bits are read and reset under the same lock.
    PollErrorCounters();
    if (errors != nullptr) *errors = lineErrors_;
    lineErrors_ = 0;
    if (withOutput) {
      // Bytes not yet handed to the kernel count as queued output. For example, a pending write of
      // 100 with 40 done adds 60, and 12 in the kernel's queue gives a cbOutQue of 72.
      for (const PendingWrite& w : writes_) pendingOutput += w.count - w.done;
    }
  }
  // The queue counts are the kernel's; asking for them needs no device lock.
  if (stat != nullptr) {
    *stat = COMSTAT{};
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) stat->cbInQue = static_cast<DWORD>(waiting);
    if (withOutput) {
      int queued = 0;
      if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) pendingOutput += static_cast<DWORD>(queued);
      stat->cbOutQue = pendingOutput;
    }
  }
  return ERROR_SUCCESS;
}

DWORD CommDevice::Purge(DWORD flags) {
  constexpr DWORD kKnown = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  // A single unknown flag rejects the call before anything is aborted or flushed.
  if ((flags & ~kKnown) != 0) return ERROR_INVALID_PARAMETER;
  if (flags & PURGE_TXABORT) AbortWrites(ERROR_OPERATION_ABORTED);
  if (flags & PURGE_RXABORT) AbortRead(ERROR_OPERATION_ABORTED);
  // Aborts happen first; if the output flush fails, the input flush is not attempted.
  if ((flags & PURGE_TXCLEAR) && tcflush(fd_, TCOFLUSH) != 0) return Win32ErrorFromErrno(errno);
  if ((flags & PURGE_RXCLEAR) && tcflush(fd_, TCIFLUSH) != 0) return Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD CommDevice::Escape(DWORD function) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  switch (function) {
    case SETRTS:
      return lines_->SetRts(fd_, true);
    case CLRRTS:
      return lines_->SetRts(fd_, false);
    case SETDTR:
      return lines_->SetDtr(fd_, true);
    case CLRDTR:
      return lines_->SetDtr(fd_, false);
    case SETBREAK:
      return lines_->SetBreak(fd_, true);
    case CLRBREAK:
      return lines_->SetBreak(fd_, false);
    case SETXOFF:
      return tcflow(fd_, TCOOFF) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    case SETXON:
      return tcflow(fd_, TCOON) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    case RESETDEV:
      // Accepted and does nothing.
      return ERROR_SUCCESS;
    default:
      return ERROR_INVALID_PARAMETER;  // GETBASEIRQ: there is no UART base address here
  }
}

DWORD CommDevice::ModemStatus(DWORD* status) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  TakeArrivals();  // a hang-up nobody has taken yet drops the emulated carrier
  DWORD error = ERROR_SUCCESS;
  *status = lines_->Inputs(fd_, &error);
  return error;
}

DWORD CommDevice::SetBreak(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return ERROR_INVALID_HANDLE;
  return lines_->SetBreak(fd_, on);
}

void CommDevice::ScriptInputs(DWORD msBits) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Scripting is ignored on real lines and after close.
  if (closed_ || !lines_->emulated()) return;
  // The events recorded are derived from what SetScriptedInputs returns.
  Record(EventsForModemChange(lines_->SetScriptedInputs(msBits)));
}

void CommDevice::ScriptErrors(DWORD ceBits) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return;
  // Only receive-side error bits are kept; any other bits are dropped.
  ceBits &= CE_RXOVER | CE_OVERRUN | CE_RXPARITY | CE_FRAME | CE_BREAK;
  lineErrors_ |= ceBits;
  Record(EventsForLineErrors(ceBits));
}

ScriptedLineOutputs CommDevice::Outputs() {
  // Unlike the other calls, this one does not check closed_.
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_->Outputs();
}

void CommDevice::PollErrorCounters() {
  // Caller holds mutex_. New error bits accumulate in lineErrors_ until ClearErrors resets them,
  // and are also recorded as comm events.
  DWORD ce = counters_->Poll(fd_);
  if (ce == 0) return;
  lineErrors_ |= ce;
  Record(EventsForLineErrors(ce));
}

}  // namespace win::comm_internal
