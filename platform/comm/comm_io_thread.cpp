// The device's I/O thread: sleeps in epoll until bytes arrive (while it watches the arrivals), room
// appears, a time-out is due or another thread wakes it, and moves the pending operations on.
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/comm/comm_device.h"

namespace win::comm_internal {

namespace {

// How often a real tty's modem lines are read while a wait for their changes is pending (the
// kernel's TIOCMIWAIT cannot be interrupted by a close).
constexpr auto kModemPollPeriod = std::chrono::milliseconds(20);

constexpr DWORD kPolledEvents = EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_ERR | EV_BREAK;

int TimeoutMs(const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

void CommDevice::Wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

bool CommDevice::WantsModemPoll() const {
  return !lines_->emulated() && wait_ && (mask_ & kPolledEvents) != 0;
}

CommDevice::Deadline CommDevice::NextDeadline() const {
  Deadline next;
  auto earlier = [&next](const Deadline& d) {
    if (d && (!next || *d < *next)) next = d;
  };
  if (read_) {
    earlier(read_->total);
    if (read_->intervalMs != 0 && read_->done > 0) {
      earlier(read_->lastByte + std::chrono::milliseconds(read_->intervalMs));
    }
  }
  if (!writes_.empty()) earlier(writes_.front().total);
  if (WantsModemPoll()) earlier(Clock::now() + kModemPollPeriod);
  return next;
}

void CommDevice::IoLoop() {
  epoll_event events[4];
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    int timeout = TimeoutMs(NextDeadline());
    lock.unlock();
    int n = ::epoll_wait(epollFd_, events, 4, timeout);
    lock.lock();
    if (stopping_) break;
    bool arrivals = false;
    std::uint32_t writeEvents = 0;
    for (int i = 0; i < n; ++i) {
      switch (events[i].data.u32) {
        case kWakeTag: {
          std::uint64_t count = 0;
          [[maybe_unused]] ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
          break;
        }
        case kArrivalsTag:
          arrivals = true;
          break;
        case kWriteTag:
          writeEvents |= events[i].events;
          writeArmed_ = false;
          break;
        default:
          break;
      }
    }
    if (arrivals) TakeArrivals();
    if (writeEvents != 0) {
      ContinueWrites();
      // A dead line that still claims no room would wake this loop forever.
      if (!writes_.empty() && (writeEvents & (EPOLLHUP | EPOLLERR))) AbortWrites(ERROR_GEN_FAILURE);
    }
    OnTimer();
  }
}

void CommDevice::OnTimer() {
  Clock::time_point now = Clock::now();
  if (read_ && ReadIsDone(*read_, now)) AbortRead(ERROR_SUCCESS);
  if (!writes_.empty() && writes_.front().total && now >= *writes_.front().total) ContinueWrites();
  if (WantsModemPoll()) PollRealLines();
}

void CommDevice::PollRealLines() {
  DWORD error = ERROR_SUCCESS;
  DWORD inputs = lines_->Inputs(fd_, &error);
  if (error == ERROR_SUCCESS) {
    DWORD changed = inputs ^ lastRealInputs_;
    lastRealInputs_ = inputs;
    Record(EventsForModemChange(changed));
  }
  PollErrorCounters();
}

}  // namespace win::comm_internal
