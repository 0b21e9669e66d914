// TApdDataPacketManager: collects a port's received bytes and offers them to its packets.
#include "apps/lumaro/packet_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "apps/lumaro/adpacket.h"
#include "apps/lumaro/packet_manager_list.h"
#include "apps/lumaro/sync_method.h"
#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"
#include "engine/errors/error_codes.h"
#include "engine/errors/errors.h"
#include "platform/vcl/core/application_hooks.h"

namespace {

std::atomic<std::uint64_t> g_nextManagerId{1};

// The dispatcher whose call of a manager's handler runs on this thread, if any.
thread_local TApdBaseDispatcher* t_handlerDispatcher = nullptr;

class HandlerScope {
 public:
  explicit HandlerScope(TApdBaseDispatcher* d) : previous_(t_handlerDispatcher) { t_handlerDispatcher = d; }
  ~HandlerScope() { t_handlerDispatcher = previous_; }

 private:
  TApdBaseDispatcher* previous_;
};

// The dispatcher holds the manager's id, not its address: a call that races with the manager's
// retirement finds nothing, and a call that found it keeps it alive until it returns.
void PacketTriggerThunk(void* id, win::UINT msg, win::UINT wParam, win::LPARAM lParam) {
  auto manager = PacketManagers().FindById(reinterpret_cast<std::uintptr_t>(id));
  if (manager) manager->PacketTriggerHandler(msg, wParam, lParam);
}

TTriggerEventHandler HandlerOf(std::uint64_t id) {
  return TTriggerEventHandler::OfFunction<&PacketTriggerThunk>(
      reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
}

}  // namespace

// ---- Lifetime -------------------------------------------------------------------------------------

TApdDataPacketManager::TApdDataPacketManager(TApdCustomComPort* port)
    : id_(g_nextManagerId++), port_(port), portComponent_(port) {}

TApdDataPacketManager::~TApdDataPacketManager() = default;

TApdDataPacketManager* TApdDataPacketManager::Create(TApdCustomComPort* port) {
  std::shared_ptr<TApdDataPacketManager> manager(new TApdDataPacketManager(port));
  TApdDataPacketManager* m = manager.get();
  PacketManagers().Add(std::move(manager));
  TManagerLockGuard guard(m);
  port->RegisterUserCallback(TPortOpenCloseCallback::Of<&TApdDataPacketManager::PortOpenClose>(m));
  bool open = port->Open();
  m->SetManagerEnabled(open && !port->HasState(vcl::csLoading | vcl::csDesigning));
  // A port still loading with Open stored True: the hooks go in at the packet's Loaded.
  m->enablePending_ = !port->HasState(vcl::csDesigning) && !m->managerEnabled_ && open;
  return m;
}

bool TApdDataPacketManager::PortDestroying() const { return portComponent_->HasState(vcl::csDestroying); }

void TApdDataPacketManager::Retire() {
  if (retired_) return;
  retired_ = true;
  if (PortDestroying()) {
    // The port has closed (and told us) in its destructor; nothing of it may be called now.
    hooksInstalled_ = false;
    dispatcher_ = nullptr;
    managerEnabled_ = false;
  } else {
    SetManagerEnabled(false);
    port_->DeregisterUserCallback(TPortOpenCloseCallback::Of<&TApdDataPacketManager::PortOpenClose>(this));
  }
  FreeBuffer();
  packets_.clear();
  PacketManagers().Remove(this);
}

TManagerLockGuard::TManagerLockGuard(TApdDataPacketManager* manager)
    : keep_(manager ? manager->shared_from_this() : nullptr) {
  if (keep_) keep_->ManagerLock().Enter();
}

TManagerLockGuard::~TManagerLockGuard() {
  if (keep_) keep_->ManagerLock().Leave();
}

// ---- Packets ----------------------------------------------------------------------------------------

void TApdDataPacketManager::AddPacket(TApdDataPacket* packet) {
  packets_.push_back(packet);
  packet->manager_ = this;
}

void TApdDataPacketManager::RemovePacket(TApdDataPacket* packet) {
  packet->manager_ = nullptr;
  packets_.erase(std::remove(packets_.begin(), packets_.end(), packet), packets_.end());
  if (eventPacket_ == packet) eventPacket_ = nullptr;
  if (collector_ == packet) collector_ = nullptr;
  if (packets_.empty()) Retire();
}

void TApdDataPacketManager::ApplyPendingEnable() {
  if (!enablePending_) return;
  SetManagerEnabled(true);
  enablePending_ = false;
}

void TApdDataPacketManager::ArmAll() {
  for (std::size_t i = 0; i < packets_.size(); ++i)
    if (packets_[i]->enabled_) packets_[i]->Arm();
}

// The collector goes last: by then no other packet is armed, so ending its collecting (which
// offers the buffer again) cannot deliver anything.
void TApdDataPacketManager::DisarmAll() {
  for (std::size_t i = 0; i < packets_.size(); ++i)
    if (packets_[i] != collector_) packets_[i]->Disarm();
  if (collector_) collector_->Disarm();
}

void TApdDataPacketManager::DeferError(std::exception_ptr error) {
  if (!deferredError_) deferredError_ = std::move(error);
}

void TApdDataPacketManager::RaiseDeferredError() {
  if (!deferredError_) return;
  std::exception_ptr error = std::move(deferredError_);
  deferredError_ = nullptr;
  std::rethrow_exception(error);
}

// ---- Port and dispatcher ----------------------------------------------------------------------------

void TApdDataPacketManager::PortOpenClose(vcl::TObject*, bool opening) {
  TManagerLockGuard guard(this);
  if (retired_) return;
  if (opening) {
    try {
      SetManagerEnabled(true);
      ArmAll();
      RaiseDeferredError();
    } catch (...) {
      // A failed open must not leave hooks or a timer handle of a dispatcher that is going away.
      try {
        DisarmAll();
      } catch (...) {
      }
      SetManagerEnabled(false);
      throw;
    }
    return;
  }
  std::exception_ptr error;
  try {
    DisarmAll();
  } catch (...) {
    error = std::current_exception();
  }
  SetManagerEnabled(false);
  if (error) std::rethrow_exception(error);
}

void TApdDataPacketManager::SetManagerEnabled(bool on) {
  if (on == managerEnabled_) return;
  if (on)
    InstallHooks();
  else
    RemoveHooks();
  managerEnabled_ = on;
}

void TApdDataPacketManager::InstallHooks() {
  if (hooksInstalled_ || port_ == nullptr) return;
  TApdBaseDispatcher* d = port_->GetDispatcher();
  if (d == nullptr) return;
  dispatcher_ = d;
  d->RegisterEventHandler(HandlerOf(id_));
  hooksInstalled_ = true;
  timerHandle_ = d->AddTimerTrigger();
}

void TApdDataPacketManager::RemoveHooks() {
  if (!hooksInstalled_) return;
  hooksInstalled_ = false;
  TApdBaseDispatcher* d = dispatcher_;
  dispatcher_ = nullptr;
  d->RemoveTrigger(timerHandle_);
  // Deregistering waits for a running call of the handler, and that call takes this lock.
  int depth = lock_.LeaveAll();
  d->DeregisterEventHandler(HandlerOf(id_));
  lock_.EnterDepth(depth);
  FreeBuffer();
}

void TApdDataPacketManager::PacketTriggerHandler(win::UINT msg, win::UINT wParam, win::LPARAM) {
  std::exception_ptr error;
  TApdBaseDispatcher* d = nullptr;
  {
    TManagerLockGuard guard(this);
    d = dispatcher_;
    if (!hooksInstalled_ || d == nullptr || !d->OnDispatcherThread()) return;
    HandlerScope scope(d);
    try {
      if (msg == TRG_AVAIL) {
        ReceiveFromDispatcher(d, wParam);
      } else if (msg == TRG_TIMER && static_cast<std::int32_t>(wParam) == timerHandle_ && collector_ &&
                 !inEvent_ && TimerExpired(collectTimer_)) {
        // Our own timer was started just before the dispatcher's, so it has run out whenever the
        // dispatcher's has. A notice that finds it running belongs to an earlier arming: the packet
        // that collects now began after that notice was sent.
        collector_->PacketTimedOut();
      }
      RaiseDeferredError();
    } catch (...) {
      error = std::current_exception();
    }
  }
  // Nothing may escape into the dispatcher thread, which would end it: the error is shown on the
  // main thread, and the port goes on dispatching.
  if (error) SyncMethod(d, [&] { vcl::HandleException(error); });
}

// ---- Buffer -----------------------------------------------------------------------------------------

// The capacity grows in fixed steps; the storage under it at least doubles when it must grow, and
// grows in place where it can (large blocks move by remapping, not copying), so a packet that
// collects for a long time costs each byte a bounded number of copies.
std::uint8_t* TApdDataPacketManager::ReserveTail(std::size_t count) {
  if (bufferLength_ + count >= bufferCapacity_) {
    std::size_t capacity = bufferCapacity_;
    while (bufferLength_ + count >= capacity) capacity += kBufferStep;
    if (capacity > storageSize_) {
      std::size_t storage = std::max(capacity, 2 * storageSize_);
      void* grown = std::realloc(buffer_.get(), storage);
      if (grown == nullptr) throw std::bad_alloc();
      [[maybe_unused]] std::uint8_t* moved = buffer_.release();  // realloc freed or kept it
      buffer_.reset(static_cast<std::uint8_t*>(grown));
      storageSize_ = storage;
    }
    bufferCapacity_ = capacity;
  }
  return buffer_.get() + bufferLength_;
}

void TApdDataPacketManager::CommitTail(std::size_t count) {
  std::size_t old = bufferLength_;
  bufferLength_ += count;
  if (count > 0) ScanFrom(old);
}

void TApdDataPacketManager::ReceiveFromDispatcher(TApdBaseDispatcher* d, std::uint32_t count) {
  if (count == 0) return;
  if (inEvent_) {
    // Only a port reopened during an event gets here; its bytes wait for the event to end.
    std::string bytes(count, '\0');
    std::int32_t got = d->GetBlock(bytes.data(), static_cast<std::int32_t>(count));
    if (got > 0) arrivedInEvent_.append(bytes.data(), static_cast<std::size_t>(got));
    return;
  }
  std::uint8_t* tail = ReserveTail(count);
  std::int32_t got = d->GetBlock(tail, static_cast<std::int32_t>(count));
  CommitTail(got > 0 ? static_cast<std::size_t>(got) : 0);
}

void TApdDataPacketManager::ReceiveBytes(const void* bytes, std::size_t count) {
  if (count == 0) return;
  if (inEvent_) {
    arrivedInEvent_.append(static_cast<const char*>(bytes), count);
    return;
  }
  std::memcpy(ReserveTail(count), bytes, count);
  CommitTail(count);
}

void TApdDataPacketManager::ConsumeData(std::size_t start, std::size_t count) {
  std::size_t drop = std::min(start + count, bufferLength_);
  if (drop >= bufferLength_) {
    DropBuffer();
    return;
  }
  std::memmove(buffer_.get(), buffer_.get() + drop, bufferLength_ - drop);
  bufferLength_ -= drop;
  ++bufferEpoch_;
}

void TApdDataPacketManager::FreeBuffer() {
  if (inEvent_) {
    freePending_ = true;
    return;
  }
  DropBuffer();
}

void TApdDataPacketManager::DropBuffer() {
  buffer_.reset();
  bufferLength_ = 0;
  bufferCapacity_ = 0;
  storageSize_ = 0;
  ++bufferEpoch_;
}

// ---- Scanning ---------------------------------------------------------------------------------------

void TApdDataPacketManager::ScanFrom(std::size_t pos) {
  if (inEvent_ || bufferLength_ == 0) return;
  if (collector_) {
    collector_->ScanData(pos);
    return;
  }
  const std::uint64_t deliveries = deliveries_;
  const std::uint64_t epoch = bufferEpoch_;
  for (std::size_t i = 0; i < packets_.size(); ++i) {
    packets_[i]->ScanData(pos);
    if (collector_ || deliveries_ != deliveries || bufferEpoch_ != epoch) return;
  }
  // Bytes that can no longer begin a packet are not kept.
  for (const TApdDataPacket* p : packets_)
    if (p->enabled_ && p->state_ != TPacketState::Idle && p->matchStart_ != -1) return;
  FreeBuffer();
}

void TApdDataPacketManager::BeginCollecting(TApdDataPacket* packet, std::int32_t ticks) {
  collector_ = packet;
  if (ticks != 0 && hooksInstalled_) {
    StartTimer(collectTimer_, ticks);
    dispatcher_->SetTimerTrigger(timerHandle_, ticks, true);  // a failure only means no time-out
  }
  packet->isCollector_ = true;
  // The others drop their partial matches. One whose settings no longer arm is left disabled.
  for (std::size_t i = 0; i < packets_.size(); ++i) {
    TApdDataPacket* other = packets_[i];
    if (other == packet || !other->enabled_ || other->comPort_ == nullptr) continue;
    other->Disarm();
    if (auto error = other->ArmOrDisable()) DeferError(error);
  }
}

void TApdDataPacketManager::EndCollecting(TApdDataPacket* packet) {
  std::int32_t code = hooksInstalled_ ? dispatcher_->SetTimerTrigger(timerHandle_, 0, false) : ecOK;
  const bool loading = vcl::IsLoading(packet);
  // The state is settled before the timer's failure is raised, so the manager never keeps a
  // collector that has stopped collecting.
  collector_ = nullptr;
  packet->isCollector_ = false;
  ScanFrom(0);
  if (code < 0 && !loading) CheckException(nullptr, code);
}

// ---- Events -----------------------------------------------------------------------------------------

void TApdDataPacketManager::SetInEvent(bool on, TApdDataPacket* packet) {
  if (!on) {
    EndEvent();
    return;
  }
  inEvent_ = true;
  eventPacket_ = packet;
  ++deliveries_;
  for (std::size_t i = 0; i < packets_.size(); ++i)
    if (packets_[i]->enabled_) packets_[i]->Disarm();
}

void TApdDataPacketManager::EndEvent() {
  inEvent_ = false;
  eventPacket_ = nullptr;
  if (freePending_) {
    freePending_ = false;
    DropBuffer();
  }
  if (!arrivedInEvent_.empty()) {
    std::string arrived = std::move(arrivedInEvent_);
    arrivedInEvent_.clear();
    std::memcpy(ReserveTail(arrived.size()), arrived.data(), arrived.size());
    bufferLength_ += arrived.size();
  }
  std::exception_ptr firstError;
  for (std::size_t i = 0; i < packets_.size(); ++i) {
    if (!packets_[i]->enabled_) continue;
    if (auto error = packets_[i]->ArmOrDisable(); error && !firstError) firstError = error;
  }
  if (bufferLength_ > 0) {
    if (rescanDepth_ > 0) {
      // An event that ended inside the rescan below: that loop offers the rest again, so the
      // packets of one long read are delivered one after another instead of ever deeper.
      rescanRequested_ = true;
    } else {
      struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
      } depth(rescanDepth_);
      do {
        rescanRequested_ = false;
        ScanFrom(0);
      } while (rescanRequested_);
    }
  }
  if (firstError) std::rethrow_exception(firstError);
}

void TApdDataPacketManager::RunEvent(const std::function<void()>& event) {
  TApdBaseDispatcher* d = t_handlerDispatcher;
  if (d == nullptr || d->DispThread() == nullptr) {
    event();
    return;
  }
  // The dispatcher thread never waits for the main thread while it holds the lock. The event's
  // data stays put meanwhile: InEvent defers every free and every append.
  int depth = lock_.LeaveAll();
  try {
    SyncMethod(d, event);
  } catch (...) {
    lock_.EnterDepth(depth);
    throw;
  }
  lock_.EnterDepth(depth);
}
