// TApdProtocol: the text file transfer component. It is bound to one port (ComPort), holds the
// transfer engine's TransferState and a hidden "awMsgHandler" window that turns the engine's notices
// into the component's events, and sends a file with BeginSend, which returns at once: the send then
// runs on the port's triggers from the dispatcher thread, and its end (success or failure) arrives as
// OnProtocolFinish on the main thread. Nothing of a send's failures is raised: they are reported
// through OnProtocolError and OnProtocolFinish.
//
// Only ptAscii sends. The other types are accepted and recorded (stored forms select ptZmodem) and
// keep their settings, but BeginSend does nothing with them.
//
// Threads: every call here, and every event, runs on the main thread.
// Decisions: a BeginSend while a send of this component runs is ignored; the port callback that
// cancels a send when the port closes stays registered until the last send has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/port/base_component.h"
#include "engine/port/comport_types.h"
#include "transfer/protocol_types.h"
#include "platform/win/types.h"

class TApdCustomComPort;
struct TransferState;

// Neither kind exists in this system's programs; they stand for a display or a log the owner may
// hold, which the component would tell about itself.
class TApdAbstractStatus : public TApdBaseComponent {
 public:
  using TApdBaseComponent::TApdBaseComponent;
  vcl::TComponent* Protocol = nullptr;
  // Told at every status notice (first: the send starts; last: it has ended).
  virtual void UpdateDisplay(bool first, bool last) {}
};
class TApdProtocolLog : public TApdBaseComponent {
 public:
  using TApdBaseComponent::TApdBaseComponent;
  vcl::TComponent* Protocol = nullptr;
  virtual void UpdateLog(std::uint16_t log) {}
};

class TApdCustomProtocol : public TApdBaseComponent {
 public:
  // Takes the owner's first port; creates the engine state and the hidden window (-1006 EInternal
  // when the window cannot be made). No protocol engine is selected yet.
  explicit TApdCustomProtocol(vcl::TComponent* owner);
  // Cancels a running send, removes the port callback, destroys the window and the state.
  ~TApdCustomProtocol() override;

  // ---- Starting and cancelling --------------------------------------------------------------------
  // Sends the first file that FileMask matches. EPortNotAssigned (-1005) without ComPort; nothing
  // with ptNoProtocol or a type other than ptAscii, or while a send runs.
  void BeginSend();
  // Cancels a running send (it ends with -6005); nothing when none runs.
  void AbortTransfer();

  // ---- Binding ------------------------------------------------------------------------------------
  TApdCustomComPort* ComPort() const { return comPort_; }
  void SetComPort(TApdCustomComPort* value);
  TApdAbstractStatus* StatusDisplay() const { return statusDisplay_; }
  void SetStatusDisplay(TApdAbstractStatus* value);
  TApdProtocolLog* ProtocolLog() const { return protocolLog_; }
  void SetProtocolLog(TApdProtocolLog* value);

  // ---- Settings kept in the engine state ----------------------------------------------------------
  TProtocolType ProtocolType() const { return protocolType_; }
  // Releases the current type's engine and sets up the new one (always while loading).
  void SetProtocolType(TProtocolType value);
  std::string DestinationDirectory() const;
  void SetDestinationDirectory(const std::string& value);
  std::string FileMask() const;
  void SetFileMask(const std::string& value);
  // After a send: the full name of the file it sent.
  std::string FileName() const;
  // Ignored while a file is open; a name without '/' gets DestinationDirectory in front.
  void SetFileName(const std::string& value);
  TBlockCheckMethod BlockCheckMethod() const;
  void SetBlockCheckMethod(TBlockCheckMethod value);
  std::uint32_t HandshakeRetry() const;
  void SetHandshakeRetry(std::uint32_t value);
  std::uint32_t HandshakeWait() const;  // ticks
  void SetHandshakeWait(std::uint32_t value);
  std::uint32_t TransmitTimeout() const;  // ticks: the ASCII send's limit for every wait
  void SetTransmitTimeout(std::uint32_t value);
  std::uint32_t FinishWait() const;  // ticks
  void SetFinishWait(std::uint32_t value);
  std::uint32_t TurnDelay() const;
  void SetTurnDelay(std::uint32_t value);
  std::uint32_t Overhead() const;
  void SetOverhead(std::uint32_t value);
  TWriteFailAction WriteFailAction() const;
  void SetWriteFailAction(TWriteFailAction value);
  bool IncludeDirectory() const;
  void SetIncludeDirectory(bool value);
  bool HonorDirectory() const;
  void SetHonorDirectory(bool value);
  bool RTSLowForWrite() const;
  void SetRTSLowForWrite(bool value);
  // The send watches the carrier (DCD) and ends with -6014 when it drops.
  bool AbortNoCarrier() const;
  void SetAbortNoCarrier(bool value);
  bool BP2KTransmit() const;
  void SetBP2KTransmit(bool value);
  // A 0x1A byte of the file ends the text: it and what follows are not sent. Off (the default):
  // 0x1A is sent like any other byte.
  bool AsciiSuppressCtrlZ() const;
  void SetAsciiSuppressCtrlZ(bool value);
  std::uint32_t StatusInterval() const;  // ticks
  void SetStatusInterval(std::uint32_t value);
  // Kept for stored forms; on this system it never changes which file is opened.
  bool UpcaseFileNames() const;
  void SetUpcaseFileNames(bool value);

  // ---- ASCII settings (kept by the component, applied while ptAscii is selected) -------------------
  std::uint32_t AsciiCharDelay();  // ms after every byte
  void SetAsciiCharDelay(std::uint32_t value);
  std::uint32_t AsciiLineDelay();  // ms after every end-of-line byte
  void SetAsciiLineDelay(std::uint32_t value);
  char AsciiEOLChar();
  void SetAsciiEOLChar(char value);
  TAsciiEOLTranslation AsciiCRTranslation();
  void SetAsciiCRTranslation(TAsciiEOLTranslation value);
  TAsciiEOLTranslation AsciiLFTranslation();
  void SetAsciiLFTranslation(TAsciiEOLTranslation value);
  std::uint32_t AsciiEOFTimeout();  // ticks
  void SetAsciiEOFTimeout(std::uint32_t value);

  // ---- Settings of the protocols this system does not run (stored, never used) --------------------
  std::uint32_t XYmodemBlockWait = 91;
  bool ZmodemOptionOverride = false;
  bool ZmodemSkipNoFile = false;
  TZmodemFileOptions ZmodemFileOption = zfoWriteNewer;
  bool ZmodemRecover = false;
  bool Zmodem8K = false;
  std::uint32_t ZmodemFinishRetry = 0;
  std::uint32_t KermitMaxLen = 80;
  std::uint32_t KermitMaxWindows = 0;
  std::uint32_t KermitSWCTurnDelay = 0;
  std::uint32_t KermitTimeoutSecs = 5;
  char KermitPadCharacter = 0;
  std::uint32_t KermitPadCount = 0;
  char KermitTerminator = 13;
  char KermitCtlPrefix = '#';
  char KermitHighbitPrefix = 'Y';
  char KermitRepeatPrefix = '~';

  // ---- Events (main thread) -----------------------------------------------------------------------
  TProtocolAcceptEvent OnProtocolAccept;
  TProtocolErrorEvent OnProtocolError;
  TProtocolFinishEvent OnProtocolFinish;
  TProtocolLogEvent OnProtocolLog;
  // Without it, the file sent is the first match of FileMask.
  TProtocolNextFileEvent OnProtocolNextFile;
  TProtocolResumeEvent OnProtocolResume;
  TProtocolStatusEvent OnProtocolStatus;

  // ---- Read-only values ---------------------------------------------------------------------------
  std::int32_t CurrentStatus() const;   // 4700 and up
  std::int64_t SourceFileSize() const;  // bytes of the file being sent
  bool InTransfer() const;              // a send is in progress
  std::int32_t TransferTicks() const;   // ticks since the send started
  std::int64_t BytesTransferred() const;
  std::int64_t BytesRemaining() const;
  // The message table's text of a status code 4700..4723, empty for any other.
  static std::string StatusText(std::int32_t code);

  // The engine state and the hidden window (for the engine and for tests).
  TransferState& State() { return *state_; }
  win::HWND MessageWindow() const { return window_; }

  // Copies the settings, events and bindings of another protocol component; nothing for others.
  virtual void Assign(vcl::TObject* source);
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

 protected:
  virtual void FireAcceptFile(bool& accept, TPassString& name);
  virtual void FireProtocolError(std::int32_t errorCode);
  virtual void FireProtocolFinish(std::int32_t errorCode);
  virtual void FireProtocolLog(std::uint16_t log);
  virtual void FireNextFile(TPassString& name);
  virtual void FireResume(TWriteFailAction& resume);
  virtual void FireProtocolStatus(std::uint16_t options);

 private:
  friend struct TProtocolWindowProc;

  // The port callback: a closing port cancels the running send.
  void PortOpenClose(vcl::TObject* CP, bool opening);
  TPortOpenCloseCallback PortCallback();
  void RegisterWithPort();
  void DeregisterFromPort();
  void ApplyAsciiSettings();
  void ReleaseEngine();
  bool LoadingNow() const;
  std::int32_t Check(std::int32_t code) const;

  std::unique_ptr<TransferState> state_;
  win::HWND window_ = 0;
  TProtocolType protocolType_ = ptZmodem;
  TApdCustomComPort* comPort_ = nullptr;
  TApdCustomComPort* callbackPort_ = nullptr;  // the port our PortOpenClose is registered with
  TApdAbstractStatus* statusDisplay_ = nullptr;
  TApdProtocolLog* protocolLog_ = nullptr;

  std::uint32_t asciiCharDelay_ = 0;
  std::uint32_t asciiLineDelay_ = 0;
  char asciiEOLChar_ = 13;
  TAsciiEOLTranslation asciiCRTranslation_ = aetNone;
  TAsciiEOLTranslation asciiLFTranslation_ = aetNone;
  std::uint32_t asciiEOFTimeout_ = 364;
};

// The form of the class that forms hold.
class TApdProtocol : public TApdCustomProtocol {
 public:
  using TApdCustomProtocol::TApdCustomProtocol;
};
