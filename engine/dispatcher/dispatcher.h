// TApdBaseDispatcher: the engine object behind one open port.
//
// It owns the receive ring (8192 bytes, filled by the dispatcher thread) and the output ring
// (OutSize bytes, drained by the output thread), the working device control block, modem and line
// status, the triggers and the three handler lists, and the three worker threads. Every operation
// returns a code (0 or more: success, negative: an error code of error_codes.h) and raises nothing,
// except StartDispatcher ("Dispatcher already started").
//
// Locks: three re-entrant locks per dispatcher, always taken in the order input-ring lock, main lock,
// output-ring lock. DispatchTrigger calls every handler with none of them held, so a handler may call
// any operation here, ClosePort included (the close is then finished by the dispatcher thread).
//
// The device operations are virtual; TApdWin32Dispatcher (win32_dispatcher.h) supplies them.
//
// Each section below names the file that implements it; the worker threads themselves are in
// dispatcher_threads.h, the table of dispatchers in dispatcher_list.h, the trigger records in triggers.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/dispatcher/dispatcher_list.h"
#include "engine/dispatcher/triggers.h"
#include "engine/helpers/ring_positions.h"
#include "platform/comm/comm.h"
#include "platform/win/critical_section.h"
#include "platform/win/types.h"

class TApdCustomComPort;
class TApdDispatcherThread;
class TComThread;
class TDispThread;
class TOutThread;
struct TDispatcherRecorder;
struct TLogEntry;

// Size of every receive ring.
inline constexpr std::uint32_t DispatchBufferSize = 8192;

// OpenPort options.
inline constexpr std::uint32_t dopDTROn = 0x01;
inline constexpr std::uint32_t dopRTSOn = 0x02;
inline constexpr std::uint32_t dopDTRAuto = 0x10;  // DTR driven by the driver (hwfUseDTR)
inline constexpr std::uint32_t dopRTSAuto = 0x20;  // RTS driven by the driver (hwfUseRTS)

// UpdateHandlerFlags modes.
inline constexpr int fuRecompute = 0;
inline constexpr int fuEnablePort = 1;
inline constexpr int fuDisablePort = 2;

// Bytes waiting in the 8192-byte receive ring (RingCountOf for any ring).
inline std::uint32_t RingCount(std::uint32_t writePos, std::uint32_t readPos, bool full) {
  return RingCountOf(DispatchBufferSize, writePos, readPos, full);
}

// A handler entry; entries are only marked Deleted while a dispatch runs and freed afterwards.
struct TWndHandlerEntry {
  win::HWND Window = 0;
  std::atomic<bool> Deleted{false};
};
struct TProcHandlerEntry {
  TTriggerProcHandler Proc = nullptr;
  std::atomic<bool> Deleted{false};
};
struct TEventHandlerEntry {
  TTriggerEventHandler Handler;
  std::atomic<bool> Deleted{false};
  bool Synchronize = false;  // run on the main thread; RegisterEventHandler always stores false
};

// An event object that the dispatcher owns: closed when reset or destroyed.
class TOwnedEvent {
 public:
  TOwnedEvent() = default;
  ~TOwnedEvent() { Close(); }
  TOwnedEvent(const TOwnedEvent&) = delete;
  TOwnedEvent& operator=(const TOwnedEvent&) = delete;
  bool Create(bool manualReset);  // false when the event cannot be made
  void Close();
  win::HANDLE Get() const { return handle_.load(std::memory_order_acquire); }
  bool Valid() const { return Get() > 0; }
  void Set() const;
  void Reset() const;

 private:
  std::atomic<win::HANDLE> handle_{win::INVALID_HANDLE_VALUE};
};

class TApdBaseDispatcher {
 public:
  // Takes the first free entry of DispatcherList; its index is Handle().
  explicit TApdBaseDispatcher(TApdCustomComPort* owner);
  // Closes the port (or finishes a pending close), frees the DispatcherList entry.
  virtual ~TApdBaseDispatcher();
  TApdBaseDispatcher(const TApdBaseDispatcher&) = delete;
  TApdBaseDispatcher& operator=(const TApdBaseDispatcher&) = delete;

  TApdCustomComPort* Owner() const { return owner_; }
  std::int32_t Handle() const { return handle_; }
  // The open device, or a negative value.
  win::HANDLE ComHandle() const { return comHandle_.load(std::memory_order_acquire); }

  // ---- Opening and closing (dispatcher.cpp) -------------------------------------------------------
  // baud, parity (Win32 code 0..4), data bits, stop bits, device queue sizes, dop* options.
  // 0, -8, minus the system error of the device open or setup, or SetLine's code.
  std::int32_t OpenPort(const char* deviceName, std::int32_t baud, std::uint16_t parity,
                        std::uint8_t dataBits, std::uint8_t stopBits, std::uint32_t inSize,
                        std::uint32_t outSize, std::uint32_t options);
  // Flushes both sides and closes the device; inside a dispatch only marks the close pending,
  // and the dispatcher thread stops the other threads and frees the rings as it ends.
  void ClosePort();
  virtual void StopAndFreeBuffers();
  // Called by each worker thread as its last use of the dispatcher.
  void ThreadGone(TApdDispatcherThread* thread);
  std::int32_t SetupQueues(std::uint32_t inSize, std::uint32_t outSize);

  // ---- Line settings and flow control (dispatcher_line.cpp) ---------------------------------------
  // baud 0, parity 5, data bits 9, stop bits 3 keep the device's value.
  std::int32_t SetLine(std::int32_t baud, std::uint8_t parity, std::uint8_t dataBits, std::uint8_t stopBits);
  void GetLine(std::int32_t& baud, std::uint16_t& parity, std::uint8_t& dataBits, std::uint8_t& stopBits);
  void WaitForLineIdle();
  static std::uint32_t ActualBaud(std::uint32_t baudField);
  // 0, 1 when the line is driven by the driver (nothing changed), or the device's error code.
  std::int32_t SetDTRLine(bool on);
  std::int32_t SetRTSLine(bool on);
  // options: 1 hwfUseDTR, 2 hwfUseRTS, 4 hwfRequireDSR, 8 hwfRequireCTS.
  std::int32_t SetHardwareFlow(std::uint32_t bufferFull, std::uint32_t bufferResume, std::uint32_t options);
  // options: 1 transmit, 2 receive, 3 both.
  std::int32_t SetSoftwareFlow(std::uint32_t bufferFull, std::uint32_t bufferResume, std::uint32_t options);
  std::int32_t ClearSoftwareFlow();
  std::int32_t SetFlowChars(std::uint8_t xonChar, std::uint8_t xoffChar);
  virtual void SetPriorityBoost(std::uint8_t boost);
  std::uint8_t PriorityBoost() const { return priorityBoost_.load(); }
  void SetRS485Mode(bool on);
  bool RS485Mode() const { return rs485Mode_.load(); }
  // The option word (nothing in the engine reads it; the port's UseEventWord sets bit 4).
  void SetEventFlag(std::uint32_t bits);
  void ClearEventFlag(std::uint32_t bits);
  std::uint32_t EventFlags() const { return optionWord_.load(); }
  // Non-zero on success (ClearCommBreak's result).
  std::int32_t SendBreak(std::int32_t ticks, bool pumpMessages);

  // ---- Modem and line status (dispatcher_line.cpp) ------------------------------------------------
  void RefreshLineErrors();
  void RefreshModemStatus();
  // The modem status byte (ms* bits); afterwards the byte is ANDed with keepMask.
  std::uint8_t GetModemStatus(std::uint8_t keepMask);
  bool GetCTS();
  bool GetDSR();
  bool GetDCD();
  bool GetTERI();
  // 0 none, 1 rx overrun, 2 overrun, 3 parity, 4 framing, 9 break.
  std::int32_t GetLineError();
  bool GetLineBreak();

  // ---- Receive ring (dispatcher_input.cpp) --------------------------------------------------------
  // Inside a TRG_AVAIL/TRG_DATA dispatch the reads look at the bytes as the running handler sees
  // them, and the ring is consumed when the dispatch ends (by the most any handler read).
  bool ReadInput();  // dispatcher thread only
  // The same; roomFilled tells that the device gave all the room asked for, so more may wait.
  bool ReadInput(bool& roomFilled);
  bool CharReady();
  std::int32_t GetChar(std::uint8_t& c);                    // 0 or ecBufferIsEmpty
  std::int32_t PeekChar(std::uint8_t& c, std::uint32_t n);  // n counted from 1; 0 or ecBufferIsEmpty
  // Copies count bytes; the count read or ecBufferIsEmpty (too few waiting, or a negative count).
  std::int32_t GetBlock(void* dest, std::int32_t count);
  // Copies without consuming, from `offset` bytes past the read position; endPos: the ring
  // position behind the last byte copied.
  std::int32_t PeekBlock(void* dest, std::uint32_t offset, std::uint32_t count, std::uint32_t& endPos);
  std::uint32_t InBuffUsed();
  std::uint32_t InBuffFree();
  std::int32_t FlushInBuffer();

  // ---- Output ring (dispatcher_output.cpp) --------------------------------------------------------
  // All or nothing: 0, ecOutputBufferTooSmall (does not fit the free space), ecPutBlockFail.
  std::int32_t PutBlock(const void* bytes, std::uint32_t count);
  std::int32_t PutChar(std::uint8_t c) { return PutBlock(&c, 1); }
  std::uint32_t OutBuffUsed();
  std::uint32_t OutBuffFree();
  std::int32_t FlushOutBuffer();
  void GetBufferSizes(std::uint32_t& inSize, std::uint32_t& outSize) const;
  std::uint32_t OutSize() const { return outSize_; }

  // ---- Triggers (dispatcher_triggers.cpp) ---------------------------------------------------------
  void SetAvailLength(std::int32_t length);
  std::int32_t AvailLength() const { return availLength_.load(); }
  std::int32_t AddTimerTrigger();
  std::int32_t AddStatusTrigger(std::uint32_t sType);  // handle, or ecBadArgument
  std::int32_t RemoveTrigger(std::int32_t handle);     // 0 or ecBadTriggerHandle
  std::int32_t SetTimerTrigger(std::int32_t handle, std::int32_t ticks, bool activate);
  std::int32_t TimerTicksRemaining(std::int32_t handle, std::int32_t& ticks);
  std::int32_t SetStatusTrigger(std::int32_t handle, std::uint32_t value, bool activate);
  void ResetTriggers();
  void ResetStatusHits();
  void ResetDataMatches();
  // Dispatcher thread: each fires at most one trigger; true when its notice went through.
  bool CheckStatusTriggers();
  bool CheckTimerTriggers();
  bool CheckDataTriggers();

  // Saved triggers across a close and the next open (the port owns the record).
  void SaveTriggers(TTriggerSave& save);
  void RestoreTriggers(const TTriggerSave& save);
  static void FreeSavedTriggers(TTriggerSave& save);

  // ---- Handler lists and dispatch (dispatcher_dispatch.cpp) ---------------------------------------
  void RegisterWndHandler(win::HWND window);
  void DeregisterWndHandler(win::HWND window);
  void RegisterProcHandler(TTriggerProcHandler proc);
  void DeregisterProcHandler(TTriggerProcHandler proc);
  void RegisterEventHandler(TTriggerEventHandler handler);
  // Any thread: the bytes waiting in the receive ring are announced again (TRG_AVAIL) at the
  // dispatcher's next cycle. A notice reaches only the handlers present when it was delivered, and
  // the next comes with the next arrival: a handler registered meanwhile asks for this, so bytes
  // that came before it are not held back until more arrive.
  void AnnounceWaitingInput();
  // Removes the first live entry with the same method and object. Called from a thread other than
  // the dispatcher thread while that handler runs, it waits (handing on messages) until the call
  // has returned, so the handler's object may be freed afterwards. It does not wait when called
  // with a dispatcher lock held or while the dispatcher thread waits in Synchronize() for the
  // calling thread; callers must not hold a lock of their own that the handler takes.
  void DeregisterEventHandler(TTriggerEventHandler handler);
  virtual void UpdateHandlerFlags(int mode);
  bool HandlerServiceNeeded() const { return handlerService_.load(); }
  bool PortHandlerInstalled() const { return portHandler_.load(); }
  // The port's own window and whether anything behind it hears a TRG_AVAIL or a TRG_DATA (an
  // assigned event, an overridden firing operation). A data notice that nothing there hears is not
  // sent to that window: the blocking send would only wake the main thread to fire nothing. Status
  // and timer notices are always sent (a line-error notice reads the line error). Taken from the
  // next notice on; until the port tells, its window hears everything.
  void SetPortWindowListeners(win::HWND window, bool hearsAvail, bool hearsData);

  // Delivers one notice: event handlers, then procedure handlers, then window handlers (by a
  // blocking send, 3000 ms). False when a handler closed the port, or a TRG_AVAIL was not read whole.
  bool DispatchTrigger(win::UINT msg, win::UINT wParam, std::int32_t data);
  bool Dispatching() const { return dispatching_.load(); }
  bool ClosePending() const { return closePending_.load(); }

  // Runs fn on the main thread while the calling thread (a handler on the dispatcher thread) waits;
  // marks the wait so that DeregisterEventHandler called from fn does not wait for that handler.
  void Synchronize(const std::function<void()>& fn);

  // User data slots 1..3.
  std::int32_t SetUserData(void* value, std::int32_t index);
  std::int32_t GetUserData(void*& value, std::int32_t index);

  // ---- Worker threads (dispatcher_threads.cpp, dispatcher_cycle.cpp) ------------------------------
  virtual void StartDispatcher() = 0;
  virtual void StopDispatcher() = 0;
  virtual std::int32_t ProcessCommunications() = 0;
  bool ThreadsStarted() const { return threadsStarted_.load(); }
  std::int32_t RunningThreads() const { return runningThreads_.load(); }
  TDispThread* DispThread() const { return dispThread_.load(); }
  bool OnDispatcherThread() const;

  // ---- Trace and log (engine/trace/dispatcher_trace.cpp, _log.cpp, _trace_files.cpp) ---------------
  bool TracingOn() const { return tracingOn_.load(); }
  bool LoggingOn() const { return loggingOn_.load(); }
  std::int32_t InitTrace(std::uint32_t entries);  // 0 or ecBadArgument (above 4,000,000)
  void AddTraceEntry(char kind, std::uint8_t value);
  // The same for each byte of a block, in order, under one taking of the main lock.
  void AddTraceBlock(char kind, const std::uint8_t* bytes, std::uint32_t count);
  std::int32_t ClearTrace();
  void AbortTrace();
  void PauseTrace();
  void ResumeTrace();
  // Write the trace to a text file (appending to it with AppendTrace) and free the ring: 0, or
  // minus the file error code (3 path not found, 5 access denied, 101 disk full...). No ring or an
  // empty one: 0 and no file. inHex writes unprintable bytes and blanks as [XX], allHex every byte.
  std::int32_t DumpTrace(const char* fileName, bool inHex, bool allHex);
  std::int32_t AppendTrace(const char* fileName, bool inHex, bool allHex);
  std::int32_t InitLog(std::uint32_t bytes);  // 0 or -1002 (no ring yet and 0 bytes)
  void AddLogEntry(std::uint8_t type, std::uint8_t subtype, std::uint32_t data, const void* extra,
                   std::uint32_t extraLength);
  // Stores one whole entry (header and extra bytes) at the write index, taking the oldest entries
  // out until it fits; false, and nothing changes, when it is not smaller than the ring.
  bool WriteLogBytes(const void* bytes, std::uint32_t length);
  // Takes the oldest entry out of the ring into `entry`; true when the ring is empty (or absent).
  bool ReadLogEntry(TLogEntry& entry);
  std::int32_t ClearLog();
  void AbortLog();
  void PauseLog();
  void ResumeLog();
  // A log ring exists (also one that a dump which could not open its file left behind).
  bool HasLogRing();
  // The same for the log, except that a file that cannot be opened leaves the ring (logging off).
  std::int32_t DumpLog(const char* fileName, bool inHex, bool allHex);
  std::int32_t AppendLog(const char* fileName, bool inHex, bool allHex);
  // Milliseconds since the port was opened (wrapping after 49.7 days).
  std::uint32_t ElapsedMs() const;

 protected:
  // ---- Device layer (win32_dispatcher.cpp) --------------------------------------------------------
  virtual std::int32_t EscapeComFunction(std::int32_t function) = 0;
  virtual std::int32_t FlushCom(std::int32_t queue) = 0;  // 1 input, 0 output
  virtual std::int32_t GetComError(win::COMSTAT& stat) = 0;
  // GetComError's error bits alone, for a caller that needs no queue counts.
  virtual std::int32_t TakeLineErrors();
  virtual std::int32_t ReportReadError(std::int32_t code) = 0;
  virtual std::int32_t GetComState(win::DCB& dcb) = 0;
  virtual std::int32_t ReadCom(std::uint8_t* buffer, std::uint32_t count) = 0;
  virtual std::int32_t SetComState(const win::DCB& dcb) = 0;
  // Queues the bytes for the device: the count taken, 0 when the device has gone.
  virtual std::int32_t WriteCom(const std::uint8_t* bytes, std::uint32_t count) = 0;
  virtual bool WaitComEvent(win::DWORD& eventMask, win::OVERLAPPED* ov) = 0;
  virtual bool SetupCom(std::uint32_t inSize, std::uint32_t outSize) = 0;
  virtual std::int32_t OpenCom(const char* deviceName, std::uint32_t inSize, std::uint32_t outSize) = 0;
  virtual std::int32_t CloseCom() = 0;

  std::int32_t ApplyDCB(win::DCB& dcb);  // main lock held
  // Thread priorities for the current boost and RS485 mode (best effort).
  void ApplyThreadPriorities();
  // The output ring's waiting count (output-ring lock taken here).
  std::uint32_t OutputRingCount();
  // Receive-ring bytes a reader can see (input-ring lock held).
  std::uint32_t WaitingCount() const;
  // Input-ring lock held: a read took `n` bytes; a ring that was full wakes the dispatcher.
  void Consume(std::uint32_t n);
  // Called by the derived destructor: the base destructor cannot reach the device layer.
  void DestroyPort();

  std::int32_t NewTriggerHandle();  // main lock held
  void LogTrigger(std::uint8_t type, std::uint8_t subtype, std::uint32_t data, const void* extra = nullptr,
                  std::uint32_t extraLength = 0);

  // Trace and log dumps.
  std::int32_t WriteTraceFile(const char* fileName, bool append, bool inHex, bool allHex);
  std::int32_t WriteLogFile(const char* fileName, bool append, bool inHex, bool allHex);

  // Handler lists (main lock held by the caller of RemoveOrMark).
  template <class Entries>
  void RemoveOrMark(Entries& entries, typename Entries::iterator it);
  void WaitForHandlerCall(const TEventHandlerEntry* entry);
  void ReportHandlerException();
  void BeginHandlerCall();
  bool EndHandlerCall();

  // Dispatcher thread cycle.
  void ProcessComEvent(win::DWORD eventWord);
  void CheckTimersAndStatus();
  // Runs the status checks while they fire; false when a close became pending.
  bool StatusPass(bool resetHits);
  bool StatusHitPending();
  bool RingIsFull();
  // Dispatcher thread, between cycles: whether a cycle can have work without news from the device
  // (an active timer, an armed trigger on the output ring, bytes left unread); then it wakes at
  // least every 50 ms, otherwise only when told.
  bool CycleCanComeDue();
  // Wakes the dispatcher thread for a cycle now (any thread; nothing when the threads are gone).
  void WakeDispatcher() const { wakeSignal_.Set(); }
  // Main lock held: notes whether an armed trigger watches the output ring's free or used count,
  // so that the output thread wakes the dispatcher when it frees room.
  void NoteOutputWatch();

  friend class TApdDispatcherThread;
  friend class TComThread;
  friend class TDispThread;
  friend class TOutThread;

  // ---- State --------------------------------------------------------------------------------------
  TApdCustomComPort* const owner_;
  std::int32_t handle_ = -1;
  std::atomic<win::HANDLE> comHandle_{win::INVALID_HANDLE_VALUE};

  // Locks, in their order.
  win::CriticalSection inLock_;
  win::CriticalSection mainLock_;
  win::CriticalSection outLock_;

  std::atomic<std::uint32_t> lineErrors_{0};  // CE_ bits not yet read
  std::uint32_t inSize_ = 0;
  std::uint32_t outSize_ = 0;
  std::uint8_t modemStatus_ = 0;  // main lock
  win::COMSTAT comStatus_{};      // output-ring lock
  win::DCB dcb_{};                // main lock
  std::uint32_t lastBaud_ = 115200;
  std::atomic<std::uint32_t> optionWord_{0};
  bool dtrState_ = false, dtrAuto_ = false, rtsState_ = false, rtsAuto_ = false;  // main lock
  std::atomic<bool> rs485Mode_{false};
  std::atomic<std::uint8_t> priorityBoost_{0};

  // Triggers and handlers (main lock; entries are only marked while dispatching).
  std::atomic<bool> portHandler_{false};
  std::atomic<bool> handlerService_{false};
  win::HWND portWindow_ = 0;    // main lock
  bool portHearsAvail_ = true;  // main lock
  bool portHearsData_ = true;   // main lock
  std::vector<std::unique_ptr<TWndHandlerEntry>> wndHandlers_;
  std::vector<std::unique_ptr<TProcHandlerEntry>> procHandlers_;
  std::vector<std::unique_ptr<TEventHandlerEntry>> eventHandlers_;
  std::vector<TTimerTrigger> timerTriggers_;
  std::vector<TDataTrigger> dataTriggers_;
  std::vector<TStatusTrigger> statusTriggers_;
  std::uint32_t handleCounter_ = 1;
  std::uint32_t dataScanPos_ = 0;  // dispatcher thread
  std::atomic<std::int32_t> availLength_{0};
  std::uint32_t noticePos_ = 0;               // dispatcher thread
  std::atomic<bool> rxArrived_{false};        // bytes arrived since the last TRG_AVAIL
  std::atomic<bool> inputLeft_{false};        // bytes may wait in the device with no arrival to come
  std::atomic<bool> announceWaiting_{false};  // see AnnounceWaitingInput
  bool statusHit_ = false;                    // main lock
  std::atomic<bool> dataDispatch_{false};
  std::uint32_t handlerReadCount_ = 0;  // input-ring lock
  std::uint32_t largestReadCount_ = 0;  // input-ring lock
  bool inFlushed_ = false;              // input flushed during a data dispatch (input-ring lock)
  std::atomic<bool> dispatching_{false};
  bool sweep_ = false;  // main lock
  void* userData_[3] = {nullptr, nullptr, nullptr};
  // The event-handler entry being called on the dispatcher thread, for DeregisterEventHandler.
  std::atomic<TEventHandlerEntry*> callingEntry_{nullptr};
  std::atomic<int> syncDepth_{0};
  std::atomic<int> handlerWaiters_{0};  // deregistrations waiting for a running call
  TOwnedEvent handlerDoneSignal_;

  // Receive ring (input-ring lock).
  std::unique_ptr<std::uint8_t[]> inBuff_;
  TRingPositions in_{DispatchBufferSize};

  // Output ring (output-ring lock; WriteFile reads between the indexes outside it).
  std::unique_ptr<std::uint8_t[]> outBuff_;
  TRingPositions out_;  // sized at open
  std::atomic<bool> outSent_{false};
  std::atomic<bool> outputWatched_{false};  // see NoteOutputWatch

  // Threads.
  std::atomic<bool> stopThreads_{false};
  std::atomic<bool> closePending_{false};
  std::atomic<bool> finishCloseRequest_{false};
  std::atomic<bool> threadsStarted_{false};
  std::atomic<std::int32_t> runningThreads_{0};
  std::atomic<TComThread*> comThread_{nullptr};
  std::atomic<TDispThread*> dispThread_{nullptr};
  std::atomic<TOutThread*> outThread_{nullptr};
  std::atomic<win::DWORD> dispThreadId_{0};
  std::atomic<win::DWORD> eventWord_{0};
  std::atomic<bool> ringSeen_{false};

  // Events (invalid until OpenPort creates them).
  TOwnedEvent comEventSignal_;
  TOwnedEvent dispatchDoneSignal_;
  TOwnedEvent threadAckSignal_;
  TOwnedEvent outputSignal_;
  TOwnedEvent writeDoneSignal_;
  TOwnedEvent outputFlushSignal_;
  TOwnedEvent outFlushAckSignal_;  // the output thread's answer to a flush
  TOwnedEvent threadGoneSignal_;   // set by every ThreadGone
  TOwnedEvent wakeSignal_;         // a cycle is wanted now: something may have come due

  // Trace and log (main lock).
  std::atomic<bool> tracingOn_{false};
  std::atomic<bool> loggingOn_{false};
  std::unique_ptr<TDispatcherRecorder> recorder_;
  std::uint32_t openTime_ = 0;

 private:
  bool destroyed_ = false;
};
