// Arrivals and hang-ups of the device: taken from its own edge-triggered epoll set by whoever needs
// them, and the thread that sleeps on them itself for the pending comm-event wait.
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/comm/comm_device.h"

namespace win::comm_internal {

void CommDevice::TakeArrivals() {
  epoll_event events[2];
  int n = ::epoll_wait(rxEpollFd_, events, 2, 0);
  OnArrivalEvents(events, n);
}

void CommDevice::OnArrivalEvents(const epoll_event* events, int n) {
  for (int i = 0; i < n; ++i) {
    if (events[i].data.u32 == kWakeTag) continue;  // the serving thread's own wake-up
    // The set reports EPOLLIN only while bytes are there, except on a dead line.
    bool dead = (events[i].events & (EPOLLHUP | EPOLLERR)) != 0;
    if (events[i].events & EPOLLIN) OnReadable(!dead);
    if (dead) OnHangUp();
  }
}

// The I/O thread watches the arrivals only while something pending needs them and no other thread
// sleeps on them for it.
void CommDevice::UpdateArrivalWatch() {
  bool wanted = read_.has_value() || (wait_.has_value() && !waitServed_);
  if (wanted == arrivalsWatched_) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u32 = kArrivalsTag;
  ::epoll_ctl(epollFd_, wanted ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, rxEpollFd_, &ev);
  arrivalsWatched_ = wanted;
}

// Once per serving: the flag spares further writes until the server has drained the count.
void CommDevice::WakeServer() {
  if (serverPoked_) return;
  serverPoked_ = true;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = ::write(serverWakeFd_, &one, sizeof one);
}

void CommDevice::DrainServerWake() {
  if (!serverPoked_) return;
  serverPoked_ = false;
  std::uint64_t pokes = 0;
  [[maybe_unused]] ssize_t ignored = ::read(serverWakeFd_, &pokes, sizeof pokes);
}

// The calling thread sleeps on the arrival set itself until the wait completes: by an arrival,
// which the same call takes (one system call per arrival), or by another thread (a mask change, a
// close, a line event), which wakes it. The wake-up is drained before the thread leaves, so the
// set never stays readable for the I/O thread's watch.
void CommDevice::ServeWait(std::unique_lock<std::mutex>& lock, OVERLAPPED* ov) {
  waitServed_ = true;
  server_ = std::this_thread::get_id();
  UpdateArrivalWatch();
  while (wait_ && wait_->ov == ov) {
    epoll_event events[2];
    lock.unlock();
    int n = ::epoll_wait(rxEpollFd_, events, 2, -1);
    int waitErrno = errno;
    lock.lock();
    if (n < 0 && waitErrno != EINTR) break;  // the I/O thread takes over (below)
    for (int i = 0; i < n; ++i)
      if (events[i].data.u32 == kWakeTag) DrainServerWake();
    OnArrivalEvents(events, n);
  }
  DrainServerWake();
  waitServed_ = false;
  server_ = std::thread::id();
  UpdateArrivalWatch();
}

void CommDevice::OnReadable(bool bytesSure) {
  int waiting = 0;
  bool newBytes = bytesSure || (ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0);
  PollErrorCounters();
  FillPendingRead();
  if (newBytes) Record(EV_RXCHAR);
}

// The far end went away (pty master closed, USB device unplugged): reported once, as a loss of
// carrier; afterwards reads return nothing and report nothing.
void CommDevice::OnHangUp() {
  if (hungUp_) return;
  hungUp_ = true;
  if (lines_->emulated()) {
    DWORD error = ERROR_SUCCESS;
    lines_->SetScriptedInputs(lines_->Inputs(fd_, &error) & ~MS_RLSD_ON);
  }
  Record(EV_RLSD);
  AbortRead(ERROR_SUCCESS);
  if (!writes_.empty()) ContinueWrites();
}

}  // namespace win::comm_internal
