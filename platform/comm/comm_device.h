// One open serial device behind a HANDLE: its settings, its pending overlapped operations and the
// I/O thread that completes them.
//
// The I/O thread sleeps in epoll on the fd (EPOLLIN edge-triggered, so every report means new
// bytes), on a second descriptor of the same file for EPOLLOUT while a write is pending, and on an
// eventfd by which the other threads wake it. It wakes on a timer only for comm time-outs and, on a
// real tty with a modem-event wait pending, to poll the modem lines. Every state change happens
// under mutex_; an operation completes by storing its result in the OVERLAPPED, setting its event
// and notifying completed_.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/comm/comm.h"
#include "platform/comm/line_error_counters.h"
#include "platform/comm/modem_lines.h"

namespace win::comm_internal {

class CommDevice : public KernelObject {
 public:
  // Opens the device at `path` for exclusive use and starts its I/O thread; nullptr with *error.
  static std::shared_ptr<CommDevice> Open(const std::string& path, DWORD* error);
  ~CommDevice() override;

  // Releases the exclusive lock at once and completes every pending operation; the fd itself is
  // closed when the last user lets go of the object.
  void OnClose() override;

  const std::string& path() const { return path_; }

  // Each returns ERROR_SUCCESS, ERROR_IO_PENDING (started operations) or the failure's code.
  DWORD CheckOpen();
  DWORD GetState(DCB* dcb);
  DWORD SetState(const DCB& dcb);
  DWORD GetTimeouts(COMMTIMEOUTS* timeouts);
  DWORD SetTimeouts(const COMMTIMEOUTS& timeouts);
  DWORD SetMask(DWORD mask);
  DWORD GetMask(DWORD* mask);
  DWORD StartWait(DWORD* eventMask, OVERLAPPED* ov);
  DWORD StartRead(void* buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* ov);
  DWORD StartWrite(const void* buffer, DWORD count, DWORD* bytesWritten, OVERLAPPED* ov);
  // Waits (when asked) for an operation started on this device with ov.
  DWORD WaitForResult(OVERLAPPED* ov, bool wait);
  DWORD CancelIo();
  DWORD ClearErrors(DWORD* errors, COMSTAT* stat);
  DWORD Purge(DWORD flags);
  DWORD Escape(DWORD function);
  DWORD ModemStatus(DWORD* status);
  DWORD SetBreak(bool on);

  // Scripted line.
  void ScriptInputs(DWORD msBits);
  void ScriptErrors(DWORD ceBits);
  ScriptedLineOutputs Outputs();

 private:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;

  // epoll tags.
  static constexpr std::uint32_t kWakeTag = 0;
  static constexpr std::uint32_t kReadTag = 1;
  static constexpr std::uint32_t kWriteTag = 2;

  struct PendingWait {
    OVERLAPPED* ov;
    DWORD* eventMask;
  };
  struct PendingRead {
    OVERLAPPED* ov;
    char* buffer;
    DWORD count;
    DWORD done;
    Deadline total;                   // the read ends here whatever it has
    DWORD intervalMs;                 // 0: no interval time-out
    Clock::time_point lastByte;
    bool endsWithFirstBytes;          // MAXDWORD / MAXDWORD / constant
  };
  struct PendingWrite {
    OVERLAPPED* ov;
    const char* buffer;
    DWORD count;
    DWORD done;
    Deadline total;
  };

  CommDevice(int fd, std::string path);
  DWORD Setup();   // raw mode, epoll, I/O thread

  // Under mutex_.
  void Record(DWORD events);
  void CompleteWaitIfDue();
  void CompleteWait(DWORD events);
  void Complete(OVERLAPPED* ov, DWORD error, DWORD bytes);
  bool ReadIsDone(const PendingRead& read, Clock::time_point now) const;
  void FillPendingRead();
  void ContinueWrites();
  void AbortWrites(DWORD error);
  void AbortRead(DWORD error);
  void SetWriteWatch(bool on);
  void PollRealLines();
  void PollErrorCounters();
  bool IsPending(const OVERLAPPED* ov) const;
  bool WantsModemPoll() const;
  Deadline NextDeadline() const;
  DWORD BytesWaitingForOutput() const;
  DWORD ApplyControlLines(const DCB& dcb);
  DWORD WaitSync(std::unique_lock<std::mutex>& lock, OVERLAPPED* ov, DWORD* bytes);

  // I/O thread.
  void IoLoop();
  void OnReadable();
  void OnHangUp();
  void OnTimer();
  void Wake();
  void StopIoThread();

  const int fd_;
  const std::string path_;
  int writeFd_ = -1;   // a second descriptor of the file, watched for EPOLLOUT while writes wait
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::thread ioThread_;

  std::mutex mutex_;
  std::condition_variable completed_;
  bool closed_ = false;
  bool stopping_ = false;
  bool hungUp_ = false;
  bool writeWatched_ = false;
  DCB dcb_;
  COMMTIMEOUTS timeouts_;
  DWORD mask_ = 0;
  DWORD history_ = 0;   // events in the mask since the last report
  DWORD lineErrors_ = 0;
  std::optional<ModemLines> lines_;
  std::optional<LineErrorCounters> counters_;
  DWORD lastRealInputs_ = 0;
  std::optional<PendingWait> wait_;
  std::optional<PendingRead> read_;
  std::deque<PendingWrite> writes_;
};

}  // namespace win::comm_internal
