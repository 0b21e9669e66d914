// One open serial device behind a HANDLE: its settings, its pending overlapped operations and the
// I/O thread that completes them.
//
// Arrivals: the fd sits edge-triggered in an epoll set of its own (rxEpollFd_), so an arrival
// stays noted there until somebody takes it, and a report always means bytes that are new and
// still unread. Whoever needs to know takes the arrivals (TakeArrivals): a thread blocked in a
// synchronous comm-event wait or in GetOverlappedResult on the pending one sleeps on that set
// itself and completes the wait without a hand-over, one epoll_wait per arrival; the I/O thread watches it
// only while a read is pending, or a wait is pending that no such thread serves; a new wait takes what came
// while nobody watched.
//
// The I/O thread sleeps in epoll on the arrival set (while it watches it), on a second descriptor
// of the same file for EPOLLOUT while a write is pending, and on an eventfd by which the other
// threads wake it. It wakes on a timer only for comm time-outs and, on a real tty with a
// modem-event wait pending, to poll the modem lines. Every state change happens under mutex_; an
// operation completes by storing its result in the OVERLAPPED, setting its event and notifying
// completed_ (and waking the thread serving the wait, if another thread completed it).
#pragma once

#include <sys/epoll.h>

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
  // withOutput: cbOutQue too (else it stays 0).
  DWORD ClearErrors(DWORD* errors, COMSTAT* stat, bool withOutput);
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
  static constexpr std::uint32_t kArrivalsTag = 3;

  struct PendingWait {
    OVERLAPPED* ov;
    DWORD* eventMask;
  };
  struct PendingRead {
    OVERLAPPED* ov;
    char* buffer;
    DWORD count;
    DWORD done;
    Deadline total;    // the read ends here whatever it has
    DWORD intervalMs;  // 0: no interval time-out
    Clock::time_point lastByte;
    bool endsWithFirstBytes;  // MAXDWORD / MAXDWORD / constant
  };
  struct PendingWrite {
    OVERLAPPED* ov;
    const char* buffer;
    DWORD count;
    DWORD done;
    Deadline total;
  };

  CommDevice(int fd, std::string path);
  DWORD Setup();  // raw mode, epoll, I/O thread

  // Under mutex_.
  void Record(DWORD events);
  void CompleteWaitIfDue();
  void CompleteWait(DWORD events);
  void Complete(OVERLAPPED* ov, DWORD error, DWORD bytes);
  bool ReadIsDone(const PendingRead& read, Clock::time_point now) const;
  void FillPendingRead();
  // Hung up, or a write found the device gone: every write now fails at once.
  bool DeviceGone() const { return hungUp_ || gone_; }
  // The code of a failed write; one that means the device has gone marks it so.
  DWORD WriteFailure(int err);
  void ContinueWrites();
  void AbortWrites(DWORD error);
  void AbortRead(DWORD error);
  void ArmWriteWatch();
  void PollRealLines();
  void PollErrorCounters();
  bool IsPending(const OVERLAPPED* ov) const;
  bool WantsModemPoll() const;
  Deadline NextDeadline() const;
  DWORD ApplyControlLines(const DCB& dcb);
  DWORD WaitSync(std::unique_lock<std::mutex>& lock, OVERLAPPED* ov, DWORD* bytes);
  // Arrivals (under mutex_; ServeWait lets go of it while it sleeps).
  void TakeArrivals();
  void OnArrivalEvents(const epoll_event* events, int n);
  // bytesSure: the arrival set has just found bytes there (no hang-up).
  void OnReadable(bool bytesSure);
  void OnHangUp();
  void UpdateArrivalWatch();
  void ServeWait(std::unique_lock<std::mutex>& lock, OVERLAPPED* ov);
  void WakeServer();
  void DrainServerWake();

  // I/O thread.
  void IoLoop();
  void OnTimer();
  void Wake();
  void StopIoThread();

  const int fd_;
  const std::string path_;
  int writeFd_ = -1;  // a second descriptor of the file, watched for EPOLLOUT while writes wait
  int epollFd_ = -1;
  int wakeFd_ = -1;
  int rxEpollFd_ = -1;     // the arrivals: the fd, edge-triggered, and serverWakeFd_
  int serverWakeFd_ = -1;  // wakes the thread serving the wait; a member of the arrival set
  std::thread ioThread_;

  std::mutex readTurn_;  // taken before mutex_, by StartRead only
  std::mutex mutex_;
  std::condition_variable completed_;
  bool closed_ = false;
  bool stopping_ = false;
  bool hungUp_ = false;
  bool gone_ = false;             // a write failed as only a vanished device fails; see DeviceGone
  bool writeRegistered_ = false;  // writeFd_ is in the epoll set
  bool writeArmed_ = false;       // and its one-shot watch is armed
  bool arrivalsWatched_ = false;  // rxEpollFd_ is in the I/O thread's set
  bool waitServed_ = false;       // a thread sleeps on the arrivals for the pending wait
  bool serverPoked_ = false;      // serverWakeFd_ holds a count the server has not drained
  std::thread::id server_;
  DCB dcb_;
  COMMTIMEOUTS timeouts_;
  DWORD mask_ = 0;
  DWORD history_ = 0;  // events in the mask since the last report
  DWORD lineErrors_ = 0;
  std::optional<ModemLines> lines_;
  std::optional<LineErrorCounters> counters_;
  DWORD lastRealInputs_ = 0;
  std::optional<PendingWait> wait_;
  std::optional<PendingRead> read_;
  std::deque<PendingWrite> writes_;
};

}  // namespace win::comm_internal
