// The transfer engine under the protocol component: the per-component TransferState and the
// procedures that start a transfer on a port (its five triggers, the state in the dispatcher's user
// slot 1, the protocol's step function as a procedure handler), end it and report the outcome,
// search for the file to send and read it through an 8 KB window. The engine returns nothing and
// raises nothing of its own: a failure is stored as the state's error code and reported by a notice
// to the component's hidden window (XFR_ERROR, then the posted XFR_FINISH with the final code).
//
// Threads: the start runs on the main thread; the step function runs there for the first step and a
// cancel, and on the dispatcher thread for every trigger notice. Every step holds the state's lock,
// which is taken before any dispatcher lock. Notices from the dispatcher thread reach the window by a
// send that gives up after 1000 ms; XFR_FINISH is posted, so it is handled after the step has ended.
//
// The notices carry no pointer (window parameters are 32 bits here): the window's component owns
// the state, and XFR_NEXTFILE answers into the state's FileName.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/helpers/timing.h"
#include "engine/dispatcher/triggers.h"
#include "platform/rtl/byte_file.h"
#include "platform/rtl/file_search.h"
#include "platform/win/critical_section.h"
#include "platform/win/types.h"

class TApdCustomComPort;
class TApdBaseDispatcher;

// Notices to the message window.
inline constexpr win::UINT XFR_CANCEL = 0x7E14;      // straight to the step function
inline constexpr win::UINT XFR_STATUS = 0x7E15;      // wParam: 1 first, 2 last, 0 otherwise
inline constexpr win::UINT XFR_LOG = 0x7E16;         // wParam: log code
inline constexpr win::UINT XFR_NEXTFILE = 0x7E17;    // answer non-zero: a name is in FileName
inline constexpr win::UINT XFR_ACCEPTFILE = 0x7E18;  // receiving only
inline constexpr win::UINT XFR_FINISH = 0x7E19;      // posted; wParam: the error code (0 success)
inline constexpr win::UINT XFR_RESUME = 0x7E1A;      // receiving only
inline constexpr win::UINT XFR_ERROR = 0x7E1B;       // wParam: the error code

inline constexpr win::UINT kNoticeTimeoutMs = 1000;

// Status codes.
inline constexpr std::int32_t psOK = 4700;
inline constexpr std::int32_t psFileRejected = 4703;
inline constexpr std::int32_t psFileSkipped = 4707;
inline constexpr std::int32_t psTimeout = 4708;
inline constexpr std::int32_t psProtocolError = 4712;
inline constexpr std::int32_t psCancelRequested = 4713;
inline constexpr std::int32_t psEndFile = 4714;
inline constexpr std::int32_t psSequenceError = 4716;
inline constexpr std::int32_t psAbortNoCarrier = 4717;
inline constexpr std::int32_t psAbort = 4730;

// Log codes of XFR_LOG.
inline constexpr std::uint16_t lfTransmitStart = 4;
inline constexpr std::uint16_t lfTransmitOk = 5;
inline constexpr std::uint16_t lfTransmitFail = 6;

// Option flags.
inline constexpr std::uint32_t apIncludeDirectory = 0x01;
inline constexpr std::uint32_t apHonorDirectory = 0x02;
inline constexpr std::uint32_t apRTSLowForWrite = 0x04;
inline constexpr std::uint32_t apAbortNoCarrier = 0x08;
inline constexpr std::uint32_t apBP2KTransmit = 0x80;
inline constexpr std::uint32_t apAsciiSuppressCtrlZ = 0x100;

inline constexpr std::uint32_t kWindowSize = 8192;
// File names, masks and folders are kept whole up to this length; longer ones are refused.
inline constexpr std::size_t kMaxPathLength = 4095;

// The ASCII transmitter's states.
enum TAsciiState : std::uint8_t {
  taInitial,
  taGetBlock,
  taWaitFrSpc,
  taSendBlock,
  taSendDelay,
  taFinDrain,
  taFinished,
  taDone,
};

struct TransferState;

// The replaceable routines of a transfer.
struct TransferHooks {
  std::function<void(TransferState&, std::uint16_t options)> Status;
  std::function<void(TransferState&, std::uint16_t code)> Log;
  // A name for the next file into the state's FileName; false for none.
  std::function<bool(TransferState&)> NextFile;
  std::function<bool(TransferState&, std::string& name)> AcceptFile;
  std::function<void(TransferState&)> OpenSource;
  // Reads up to size bytes of the file at FileOffset into block; size becomes the count delivered.
  // True: this is the last block.
  std::function<bool(TransferState&, std::uint8_t* block, std::uint32_t& size)> ReadSource;
  std::function<void(TransferState&)> CloseSource;
  std::function<void(TransferState&)> OpenTarget;
  std::function<void(TransferState&)> WriteTarget;
  std::function<void(TransferState&)> CloseTarget;
};

// Prepare routine and step function of a protocol. The prepare routine answers false when there is
// nothing to send (its failure, if any, is in the error code).
using TPrepareProc = bool (*)(TransferState&);
using TStepProc = TTriggerProcHandler;

// The ASCII transmitter's own part of the state.
struct AsciiArea {
  bool CtrlZSeen = false;
  std::uint32_t CharDelay = 0;  // ms
  std::uint32_t LineDelay = 0;  // ms
  std::int32_t CharDelayTicks = 0;
  std::int32_t LineDelayTicks = 0;
  std::uint32_t BusyWaitLimit = 250;  // ms of busy waits one step may spend
  std::uint32_t BlockPos = 0;
  std::uint32_t CRTranslation = 0;  // TAsciiEOLTranslation
  std::uint32_t LFTranslation = 0;
  std::uint8_t EOLChar = 13;
  std::atomic<std::uint8_t> State{taInitial};
};

struct TransferState {
  // Triggers of a running transfer (0: none).
  std::uint16_t StatusTrigger = 0;
  std::uint16_t TimeoutTrigger = 0;  // the protocol timer
  std::uint16_t OutBuffFreeTrigger = 0;
  std::uint16_t OutBuffUsedTrigger = 0;
  std::uint16_t NoCarrierTrigger = 0;
  win::HWND MessageWindow = 0;
  TApdCustomComPort* Port = nullptr;
  std::uint8_t ProtocolType = 0;
  std::uint8_t CheckType = 0;
  std::uint32_t HandshakeRetry = 10;
  std::int32_t HandshakeWait = 182;
  std::uint32_t BlockLen = 128;
  std::uint32_t BlockNum = 0;
  std::uint32_t Flags = 0;
  std::int32_t TransTimeout = 1092;
  std::int32_t FinishWait = 0;
  std::int32_t RcvTimeout = 0;
  std::atomic<std::int32_t> ProtocolStatus{0};
  std::uint32_t LastBlockSize = 0;  // bytes in the block being sent
  std::atomic<std::int32_t> ProtocolError{0};
  std::atomic<std::int64_t> SrcFileLen{0};
  std::int64_t SrcFileDate = 0;
  std::vector<std::uint8_t> WorkBlock;  // the protocol's block buffer
  TStepProc StepFunction = nullptr;
  // Held for one step (and by the start); re-entrant.
  win::CriticalSection Lock;
  bool ForceStatus = false;  // test the status timer at the next step
  std::atomic<std::int32_t> StatusNesting{0};
  std::atomic<std::int32_t> StepPins{0};  // steps on their way in (TStepPin)
  std::uint32_t BlockErrors = 0;
  std::uint32_t TotalErrors = 0;
  std::uint32_t Overhead = 0;
  std::uint32_t TurnDelay = 0;
  std::int32_t StatusInterval = 10;
  std::atomic<std::int64_t> BytesRemaining{0};
  std::atomic<std::int64_t> BytesTransferred{0};
  std::atomic<std::int32_t> ElapsedTicks{0};
  EventTimer Timer;         // started by the first step
  bool EndPending = false;  // the read window reaches the end of the file
  bool FileOpen = false;
  bool Ended = false;  // EndTransfer ran for the transfer begun last
  bool LastBlock = false;
  std::uint8_t WriteFailOpt = 2;
  std::int64_t StartOfs = 0;                   // window start
  std::int64_t EndOfs = 0;                     // window end
  std::int64_t LastOfs = 0;                    // last block offset
  std::int64_t FileOfs = 0;                    // next byte to send
  std::int64_t EndOfDataOfs = 0;               // end of the file inside the window
  std::unique_ptr<std::uint8_t[]> FileBuffer;  // the window, while the file is open
  bool UpcaseFileNames = true;
  bool FindingFirst = false;
  std::string PathName;  // the file being sent
  std::string SearchMask = "*.*";
  rtl::TSearchRec SearchRec;
  bool SearchOpen = false;
  TransferHooks Hooks;
  rtl::TByteFile WorkFile;
  std::string DestDir;
  AsciiArea Ascii;
};

// Allocates the state with its defaults and default hooks; 0.
std::int32_t CreateTransferState(std::unique_ptr<TransferState>& state, TApdCustomComPort* port,
                                 std::uint32_t flags);
// Waits for the steps still holding a pin on the state, then frees it.
void FreeTransferState(std::unique_ptr<TransferState>& state);
// The six file hooks: the source-file routines and (unused here) the target ones.
void InstallFileHooks(TransferState& state);
void SetTransferWindow(TransferState& state, win::HWND window);
void SetTransferPort(TransferState& state, TApdCustomComPort* port);
// A name holding '/' is taken as it is; otherwise DestDir (with a '/' added) goes in front.
// Over-long names are refused (the name is left as it was): false.
bool SetTransferFileName(TransferState& state, const std::string& name);
// The next file matching SearchMask into name. False for none (reported unless the list simply ended).
bool FindNextMatch(TransferState& state, std::string& name);
// Starts a transfer on the state's port (main thread). An exception of a trigger allocation leaves it
// after the triggers already made have been removed.
void BeginTransfer(TransferState& state, std::uint8_t protocolType, TPrepareProc prepare, TStepProc step);
// Removes the triggers and the step function, closes an open search and an open file.
void DropTransferTriggers(TransferState& state);
void ResetTransferCounters(TransferState& state);
void NotifyFirstStatus(TransferState& state);
void NotifyLastStatus(TransferState& state);
void EndTransfer(TransferState& state);
// Default source-file hooks.
void OpenSourceFile(TransferState& state);
bool ReadSourceBlock(TransferState& state, std::uint8_t* block, std::uint32_t& size);
void CloseSourceFile(TransferState& state);
// Sends XFR_ERROR with code, then stores it as the error code.
void ReportTransferError(TransferState& state, std::int32_t code);
// Default notice hooks.
void NotifyStatus(TransferState& state, std::uint16_t options);
void NotifyLog(TransferState& state, std::uint16_t code);
bool AskNextFile(TransferState& state);

// The dispatcher a step's lParam names (its high 16 bits).
TApdBaseDispatcher* StepDispatcher(win::LPARAM lParam);

// The state in that dispatcher's user slot 1, held alive while the pin lives: FreeTransferState
// waits for the pins of a step that found the state just before its send ended. Empty when the slot
// holds no live state.
class TStepPin {
 public:
  explicit TStepPin(win::LPARAM lParam);
  ~TStepPin();
  TStepPin(const TStepPin&) = delete;
  TStepPin& operator=(const TStepPin&) = delete;
  TransferState* get() const { return state_; }

 private:
  TransferState* state_ = nullptr;
};
// The port's dispatcher while it is open or closing (never opens a port); none otherwise.
TApdBaseDispatcher* PortDispatcher(TApdCustomComPort* port);
