// The serial port component. It keeps the port's settings whether the port is open or not, opens
// the device by creating and starting a dispatcher (one per open), applies every setting to the
// open device, tells its users (windows and callbacks, newest registration first) when it has
// opened and when it is closing, and turns the dispatcher's trigger notices into its own events on
// the main thread through a hidden "awComWindow".
//
// Threads: the port's operations run on the main thread. A handler on the dispatcher thread may use
// the I/O and trigger calls directly; opening, closing and moving the port from another thread are
// carried out on the main thread while the caller waits. A close asked for while the dispatcher
// delivers a notice is finished later by the hidden window, once the dispatcher's threads have ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/port/base_component.h"
#include "engine/port/comport_types.h"
#include "engine/dispatcher/triggers.h"
#include "platform/win/types.h"

class TApdBaseDispatcher;

// One entry of the port's user list: a window (Callback empty) or a callback (Window 0).
struct TPortUserEntry {
  win::HWND Window = 0;
  TPortOpenCloseCallback Callback;
  std::uint64_t Serial = 0;  // identifies the entry while a notice walk runs
};

inline constexpr std::uint32_t MaxTraceSize = 4000000;
inline constexpr std::uint32_t MaxLogSize = 16000000;

class TApdCustomComPort : public TApdBaseComponent {
 public:
  explicit TApdCustomComPort(vcl::TComponent* owner);
  // Closes an open port first (its users are told), and finishes a close still deferred.
  ~TApdCustomComPort() override;

  // ---- Settings ---------------------------------------------------------------------------------
  TDeviceLayer DeviceLayer() const { return deviceLayer_; }
  void SetDeviceLayer(TDeviceLayer value);
  std::uint16_t ComNumber() const { return comNumber_; }
  void SetComNumber(std::uint16_t value);
  std::int32_t Baud() const { return baud_; }
  void SetBaud(std::int32_t value);
  TParity Parity() const { return parity_; }
  void SetParity(TParity value);
  std::uint16_t DataBits() const { return dataBits_; }
  void SetDataBits(std::uint16_t value);
  std::uint16_t StopBits() const { return stopBits_; }
  void SetStopBits(std::uint16_t value);
  std::uint16_t InSize() const { return inSize_; }
  void SetInSize(std::uint16_t value);
  std::uint16_t OutSize() const { return outSize_; }
  void SetOutSize(std::uint16_t value);
  bool Open() const { return open_.load(); }
  void SetOpen(bool value);
  bool DTR() const { return dtr_; }
  void SetDTR(bool value);
  bool RTS() const { return rts_; }
  void SetRTS(bool value);
  THWFlowOptionSet HWFlowOptions() const { return hwFlowOptions_; }
  void SetHWFlowOptions(THWFlowOptionSet value);
  TSWFlowOptions SWFlowOptions() const { return swFlowOptions_; }
  void SetSWFlowOptions(TSWFlowOptions value);
  std::uint8_t XOnChar() const { return xonChar_; }
  void SetXOnChar(std::uint8_t value);
  std::uint8_t XOffChar() const { return xoffChar_; }
  void SetXOffChar(std::uint8_t value);
  std::uint16_t BufferFull() const { return bufferFull_; }
  void SetBufferFull(std::uint16_t value);
  std::uint16_t BufferResume() const { return bufferResume_; }
  void SetBufferResume(std::uint16_t value);
  bool UseMSRShadow() const { return useMSRShadow_; }
  virtual void SetUseMSRShadow(bool value);
  bool UseEventWord() const { return useEventWord_; }
  void SetUseEventWord(bool value);
  std::uint16_t CommNotificationLevel() const { return commNotificationLevel_; }
  void SetCommNotificationLevel(std::uint16_t value);
  bool RS485Mode() const { return rs485Mode_; }
  void SetRS485Mode(bool value);
  std::uint8_t PriorityBoost() const { return priorityBoost_; }
  void SetPriorityBoost(std::uint8_t value);
  std::uint16_t TriggerLength() const { return triggerLength_; }
  void SetTriggerLength(std::uint16_t value);

  bool PromptForPort = true;
  bool AutoOpen = true;
  TTapiMode TapiMode = tmAuto;

  // ---- Trace and log (comport_trace_log.cpp) ----------------------------------------------------
  TTraceLogState Tracing() const { return tracing_; }
  void SetTracing(TTraceLogState value);
  std::uint32_t TraceSize() const { return traceSize_; }
  void SetTraceSize(std::uint32_t value);
  TTraceLogState Logging() const { return logging_; }
  void SetLogging(TTraceLogState value);
  std::uint32_t LogSize() const { return logSize_; }
  void SetLogSize(std::uint32_t value);
  std::string TraceName = "RERA.TRC";
  bool TraceHex = true;
  bool TraceAllHex = false;
  std::string LogName = "RERA.LOG";
  bool LogHex = true;
  bool LogAllHex = false;

  // The operations do nothing while the port is closing. A dump that cannot write its file raises
  // EInOutError with the file error (3 path not found, 5 access denied, 101 disk full...); the
  // trace then reads tlOff, the log tlPause when its file could not be opened (its entries stay for
  // another dump) and tlOff otherwise. A close finishes first and raises such an error afterwards.
  void StartTracing(std::uint32_t size);
  void DumpTrace(const std::string& name, bool inHex);
  void AppendTrace(const std::string& name, bool inHex);
  void ClearTracing();
  void AbortTracing();
  void ResumeTracing();
  void PauseTracing();
  void StartLogging(std::uint32_t size);
  void DumpLog(const std::string& name, bool inHex);
  void AppendLog(const std::string& name, bool inHex);
  void ClearLogging();
  void AbortLogging();
  void ResumeLogging();
  void PauseLogging();

  // ---- Trigger events (comport_events.cpp) ------------------------------------------------------
  TTriggerEvent OnTrigger() const { return onTrigger_; }
  void SetOnTrigger(TTriggerEvent value);
  TTriggerAvailEvent OnTriggerAvail() const { return onTriggerAvail_; }
  void SetOnTriggerAvail(TTriggerAvailEvent value);
  TTriggerDataEvent OnTriggerData() const { return onTriggerData_; }
  void SetOnTriggerData(TTriggerDataEvent value);
  TTriggerStatusEvent OnTriggerStatus() const { return onTriggerStatus_; }
  void SetOnTriggerStatus(TTriggerStatusEvent value);
  TTriggerTimerEvent OnTriggerTimer() const { return onTriggerTimer_; }
  void SetOnTriggerTimer(TTriggerTimerEvent value);
  TTriggerLineErrorEvent OnTriggerLineError() const { return onTriggerLineError_; }
  void SetOnTriggerLineError(TTriggerLineErrorEvent value);
  vcl::TNotifyEvent OnTriggerModemStatus() const { return onTriggerModemStatus_; }
  void SetOnTriggerModemStatus(vcl::TNotifyEvent value);
  vcl::TNotifyEvent OnTriggerOutbuffFree() const { return onTriggerOutbuffFree_; }
  void SetOnTriggerOutbuffFree(vcl::TNotifyEvent value);
  vcl::TNotifyEvent OnTriggerOutbuffUsed() const { return onTriggerOutbuffUsed_; }
  void SetOnTriggerOutbuffUsed(vcl::TNotifyEvent value);
  vcl::TNotifyEvent OnTriggerOutSent() const { return onTriggerOutSent_; }
  void SetOnTriggerOutSent(vcl::TNotifyEvent value);
  TWaitCharEvent OnWaitChar;
  // Fired after the user list has been told.
  vcl::TNotifyEvent OnPortOpen;
  vcl::TNotifyEvent OnPortClose;

  // ---- State, dispatcher and hidden window ------------------------------------------------------
  TPortState PortState() const { return portState_.load(); }
  // The dispatcher, or none. A closed port with AutoOpen opens first (not while loading).
  TApdBaseDispatcher* GetDispatcher();
  TApdBaseDispatcher* Dispatcher() { return GetDispatcher(); }
  // GetDispatcher, raising ECommNotOpen "ie_NOpen - device not open" when there is none.
  TApdBaseDispatcher* ValidDispatcher();
  win::HWND ComWindow() const { return comWindow_; }
  // The terminal control that answers on the port's behalf; the port never reads it.
  vcl::TComponent* OwningTerminal = nullptr;

  // Sets OpenOnLoad when AutoOpen is True.
  void RequestOpenOnLoad();
  void Loaded() override;
  // Copies the settings, user list and triggers of another port; does nothing for other objects.
  virtual void Assign(vcl::TObject* source);

  // ---- User list (comport_users.cpp) ------------------------------------------------------------
  void RegisterUserWindow(win::HWND window);
  void RegisterUserCallback(TPortOpenCloseCallback callback);
  // Removes every window entry of that window.
  void DeregisterUserWindow(win::HWND window);
  // Removes every entry of that callback (same method and same object).
  void DeregisterUserCallback(TPortOpenCloseCallback callback);

  // ---- I/O, triggers and status (comport_io.cpp) ------------------------------------------------
  // While the port is closing these do nothing and return 0 / False, without error.
  void PutChar(std::uint8_t c);
  void PutString(const std::string& s);
  std::int32_t PutBlock(const void* block, std::uint16_t len);
  bool CharReady();
  std::uint8_t GetChar();
  void FlushInBuffer();
  void FlushOutBuffer();
  virtual void ProcessCommunications();
  void SendBreak(std::uint16_t ticks, bool yield);
  std::uint16_t AddTimerTrigger();
  std::uint16_t AddStatusTrigger(std::uint16_t sType);
  void SetTimerTrigger(std::uint16_t handle, std::int32_t ticks, bool activate);
  void SetStatusTrigger(std::uint16_t handle, std::uint16_t value, bool activate);
  void RemoveTrigger(std::uint16_t handle);

  // Only an open port asks its dispatcher; otherwise False / 0 (OutBuffFree: OutSize).
  bool GetDSR();
  bool GetCTS();
  bool GetDCD();
  bool GetTERI();
  std::uint16_t GetLineError();
  bool GetLineBreak();
  std::uint32_t InBuffUsed();
  std::uint32_t OutBuffUsed();
  std::uint32_t OutBuffFree();

 protected:
  virtual TApdBaseDispatcher* CreateDispatcher();
  virtual void DeviceLayerChanged() {}
  virtual std::int32_t OpenDevice();
  virtual void ManageComWindow(bool create);
  // Makes sure ComNumber is not 0, asking the port prompt hook when PromptForPort is True.
  virtual void ValidatePortNumber();

  virtual void FireTrigger(std::uint16_t msg, std::uint16_t triggerHandle, std::uint16_t data);
  virtual void FireTriggerAvail(std::uint16_t count);
  virtual void FireTriggerData(std::uint16_t triggerHandle);
  virtual void FireTriggerStatus(std::uint16_t triggerHandle);
  virtual void FireTriggerTimer(std::uint16_t triggerHandle);
  virtual void UpdatePortHandler();
  virtual void FireTriggerLineError(std::uint16_t error, bool lineBreak);
  virtual void FireTriggerModemStatus();
  virtual void FireTriggerOutbuffFree();
  virtual void FireTriggerOutbuffUsed();
  virtual void FireTriggerOutSent();
  virtual void FireWaitChar(char c);

  virtual void DoClose();
  virtual void NotifyPortOpen();
  virtual void NotifyPortClose();
  virtual void DoOpen();

 private:
  friend struct TComWindowProc;

  bool IsLoadingOrDesigning() const;
  bool IsOpenState() const { return portState_.load() == psOpen; }
  // The dispatcher when the port is open, else none (for the status reads).
  TApdBaseDispatcher* OpenDispatcher() const;
  std::int32_t Check(std::int32_t code) const;
  // "\\.\COMn" for ComNumber n, the name the device layer opens.
  std::string DeviceName() const;
  // A refused open raises the text naming the device and the group that may open it (the code's
  // own text names neither); like Check, nothing while loading.
  void CheckPermissionRefused() const;
  // Runs fn on the main thread; from the dispatcher thread (a handler) while it waits.
  void RunOnMainThread(const std::function<void()>& fn);

  // Opening and closing (comport_open_close.cpp).
  void ApplySettings();
  // Undoes a failed open; users already told of it are told of the close.
  void AbandonOpen(bool noticesStarted);
  // The close from SaveTriggers on: at once, or deferred while a notice is being delivered.
  void CloseDispatcher();
  void ReleaseDispatcher();
  void FinishDeferredClose(win::HWND window, win::LPARAM lParam);
  void FinishCloseBeforeDestruction();
  void DumpTraceAndLogForClose(std::exception_ptr& firstError);

  // User list walks (comport_users.cpp): newest first over the entries registered when the walk
  // starts; entries removed meanwhile are skipped. `only` limits the walk to those entries, `told`
  // collects the entries reached. With firstError, a user's exception is kept there (the first one)
  // and the walk goes on; without, it passes on at once.
  void NotifyUsers(bool opening, const std::vector<std::uint64_t>* only, std::vector<std::uint64_t>* told,
                   std::exception_ptr* firstError);
  bool IsRegistered(std::uint64_t serial) const;
  std::vector<std::uint64_t> toldOpen_;
  bool onPortOpenFired_ = false;
  std::exception_ptr closeNoticeError_;

  // A trigger notice turned into the port's events (comport_window.cpp).
  void HandleTriggerNotice(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  bool AnyTriggerEventAssigned() const;  // comport_events.cpp
  void TellWindowListeners();            // comport_events.cpp

  // Flow control helpers (comport_settings.cpp).
  void ApplyFlowOptionsAgain();

  // Tracing and logging state machine (comport_trace_log.cpp).
  struct TraceLogOps;
  void SetTraceLogState(const TraceLogOps& ops, TTraceLogState value);
  static TTraceLogState LogStateAfterDump(TApdBaseDispatcher& d);

  TDeviceLayer deviceLayer_ = dlWin32;
  std::uint16_t comNumber_ = 0;
  std::int32_t baud_ = 19200;
  TParity parity_ = pNone;
  std::uint16_t dataBits_ = 8;
  std::uint16_t stopBits_ = 1;
  std::uint16_t inSize_ = 4096;
  std::uint16_t outSize_ = 4096;
  std::atomic<bool> open_{false};
  bool dtr_ = true;
  bool rts_ = true;
  THWFlowOptionSet hwFlowOptions_ = 0;
  TSWFlowOptions swFlowOptions_ = swfNone;
  std::uint8_t xonChar_ = 17;
  std::uint8_t xoffChar_ = 19;
  std::uint16_t bufferFull_ = 0;
  std::uint16_t bufferResume_ = 0;
  TTraceLogState tracing_ = tlOff;
  std::uint32_t traceSize_ = 10000;
  TTraceLogState logging_ = tlOff;
  std::uint32_t logSize_ = 10000;
  bool useMSRShadow_ = true;
  bool useEventWord_ = true;
  std::uint16_t commNotificationLevel_ = 10;
  bool rs485Mode_ = false;
  std::uint8_t priorityBoost_ = 0;
  std::uint16_t triggerLength_ = 1;

  TTriggerEvent onTrigger_;
  TTriggerAvailEvent onTriggerAvail_;
  TTriggerDataEvent onTriggerData_;
  TTriggerStatusEvent onTriggerStatus_;
  TTriggerTimerEvent onTriggerTimer_;
  TTriggerLineErrorEvent onTriggerLineError_;
  vcl::TNotifyEvent onTriggerModemStatus_;
  vcl::TNotifyEvent onTriggerOutbuffFree_;
  vcl::TNotifyEvent onTriggerOutbuffUsed_;
  vcl::TNotifyEvent onTriggerOutSent_;

  bool forceUpdate_ = false;
  // Read without a lock by handlers on the dispatcher thread.
  std::atomic<TPortState> portState_{psClosed};
  bool reopenPending_ = false;
  bool openOnLoad_ = false;
  std::vector<TPortUserEntry> userList_;
  std::uint64_t nextUserSerial_ = 1;
  bool triggersSaved_ = false;
  TTriggerSave savedTriggers_;
  win::HWND comWindow_ = 0;
  std::atomic<TApdBaseDispatcher*> dispatcher_{nullptr};
};

// The form of the class that forms hold.
class TApdComPort : public TApdCustomComPort {
 public:
  using TApdCustomComPort::TApdCustomComPort;
};

// The first port among the components that owner owns, depth first; none for none.
TApdCustomComPort* FindComPort(vcl::TComponent* owner);
