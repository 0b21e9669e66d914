// TApdDataPacketManager: one per port that has packets bound to it. It registers with the port (to
// hear of its opening and closing) and, while the port is open, with the port's dispatcher (as an
// event handler, plus one timer trigger for the packet that is collecting). It copies every received
// byte into its own buffer, offers the buffer to its packets in the order they were bound, and drops
// the bytes of each delivered packet.
//
// Lifetime: PacketManagers (packet_manager_list.h) holds the managers. The last packet that leaves
// one retires it: every registration is undone at once on the main thread, and the object is freed
// when no call into it is still running (the dispatcher thread may be waiting inside its handler for
// an event on the main thread).
//
// Locking: ManagerLock guards the manager and the matching state of its packets. The dispatcher
// thread releases it completely while a packet event runs on the main thread and takes it back to
// the same depth afterwards. It is taken before any dispatcher lock, never after one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/helpers/timing.h"
#include "engine/dispatcher/triggers.h"
#include "platform/vcl/core/component.h"
#include "platform/win/critical_section.h"

class TApdBaseDispatcher;
class TApdCustomComPort;
class TApdDataPacket;

class TApdDataPacketManager : public std::enable_shared_from_this<TApdDataPacketManager> {
 public:
  // The size steps of the buffer.
  static constexpr std::size_t kBufferStep = 8192;

  // Makes the manager of a port and adds it to PacketManagers (main thread).
  static TApdDataPacketManager* Create(TApdCustomComPort* port);
  ~TApdDataPacketManager();
  TApdDataPacketManager(const TApdDataPacketManager&) = delete;
  TApdDataPacketManager& operator=(const TApdDataPacketManager&) = delete;

  TApdCustomComPort* Port() const { return port_; }
  std::uint64_t Id() const { return id_; }
  win::CriticalSection& ManagerLock() { return lock_; }

  void AddPacket(TApdDataPacket* packet);
  // Retires the manager when it held no other packet.
  void RemovePacket(TApdDataPacket* packet);
  void ApplyPendingEnable();

  // The port's user callback: opening arms every enabled packet, closing disarms them all.
  void PortOpenClose(vcl::TObject* port, bool opening);
  // The dispatcher's event handler (dispatcher thread).
  void PacketTriggerHandler(win::UINT msg, win::UINT wParam, win::LPARAM lParam);
  // Appends received bytes and offers them to the packets, as the handler does with the bytes of
  // a data notice. The lock must be held.
  void ReceiveBytes(const void* bytes, std::size_t count);
  // Raises an error met where nobody could be told at once (re-arming the other packets when one
  // begins to collect); called at the end of each operation that may run into one.
  void RaiseDeferredError();

  // ---- Observable state (lock held) -------------------------------------------------------------
  bool ManagerEnabled() const { return managerEnabled_; }
  bool HooksInstalled() const { return hooksInstalled_; }
  bool InEvent() const { return inEvent_; }
  TApdDataPacket* Collector() const { return collector_; }
  std::size_t BufferLength() const { return bufferLength_; }
  std::size_t BufferCapacity() const { return bufferCapacity_; }
  std::int32_t TimerHandle() const { return timerHandle_; }
  const std::vector<TApdDataPacket*>& Packets() const { return packets_; }

 private:
  friend class TApdDataPacket;
  explicit TApdDataPacketManager(TApdCustomComPort* port);

  // Undoes every registration (main thread); the destructor only frees memory.
  void Retire();
  void SetManagerEnabled(bool on);
  void InstallHooks();
  void RemoveHooks();
  void ArmAll();
  void DisarmAll();
  void ScanFrom(std::size_t pos);
  void ScanPackets(std::size_t pos);
  void BeginCollecting(TApdDataPacket* packet, std::int32_t ticks);
  void EndCollecting(TApdDataPacket* packet);
  // On: the packet's event begins, every enabled packet is disarmed. Off: see EndEvent.
  void SetInEvent(bool on, TApdDataPacket* packet = nullptr);
  // Applies what the event deferred, arms every enabled packet afresh and offers the buffer again.
  void EndEvent();
  void ConsumeData(std::size_t start, std::size_t count);
  // Deferred to the end of a running event, whose data points into the buffer.
  void FreeBuffer();
  void DropBuffer();
  // Room for `count` more bytes at the end; returns where they go.
  std::uint8_t* ReserveTail(std::size_t count);
  void CommitTail(std::size_t count);
  void ReceiveFromDispatcher(TApdBaseDispatcher* dispatcher, std::uint32_t count);
  // Runs a packet event: on the main thread while the dispatcher thread waits (the lock released
  // meanwhile), or at once on the calling thread.
  void RunEvent(const std::function<void()>& event);
  void DeferError(std::exception_ptr error);
  // The port's component part, usable while the port's own destructor has already run.
  bool PortDestroying() const;

  const std::uint64_t id_;
  TApdCustomComPort* const port_;
  vcl::TComponent* const portComponent_;
  bool retired_ = false;

  std::vector<TApdDataPacket*> packets_;
  bool hooksInstalled_ = false;
  bool managerEnabled_ = false;
  bool enablePending_ = false;
  TApdBaseDispatcher* dispatcher_ = nullptr;  // where the hooks are installed
  std::int32_t timerHandle_ = 0;
  EventTimer collectTimer_;  // started just before the dispatcher's timer, see PacketTriggerHandler

  struct FreeBytes {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, FreeBytes> buffer_;  // from malloc, so that it can grow by realloc
  std::size_t bufferLength_ = 0;
  std::size_t bufferCapacity_ = 0;
  std::size_t storageSize_ = 0;    // bytes allocated under buffer_ (at least bufferCapacity_)
  std::uint64_t bufferEpoch_ = 0;  // changes when the buffer is freed or bytes are dropped
  std::uint64_t deliveries_ = 0;

  TApdDataPacket* collector_ = nullptr;
  bool inEvent_ = false;
  TApdDataPacket* eventPacket_ = nullptr;  // the packet whose event runs; cleared when it leaves
  bool freePending_ = false;               // the buffer is freed when the event ends
  std::string arrivedInEvent_;             // bytes of a reopened port received during an event
  int rescanDepth_ = 0;
  bool rescanRequested_ = false;
  std::exception_ptr deferredError_;

  win::CriticalSection lock_;
};

// Keeps a manager alive and holds its lock for a scope (nothing for no manager). The manager may
// retire meanwhile; it is freed only after the guard has let go.
class TManagerLockGuard {
 public:
  explicit TManagerLockGuard(TApdDataPacketManager* manager);
  ~TManagerLockGuard();
  TManagerLockGuard(const TManagerLockGuard&) = delete;
  TManagerLockGuard& operator=(const TManagerLockGuard&) = delete;
  TApdDataPacketManager* Manager() const { return keep_.get(); }

 private:
  std::shared_ptr<TApdDataPacketManager> keep_;
};
