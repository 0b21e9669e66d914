// The TransferState: creation, hooks, counters, status nesting and the notices to the window.
#include "transfer/transfer_state.h"

#include <mutex>
#include <thread>
#include <unordered_set>

#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/dispatcher_list.h"
#include "engine/port/comport.h"
#include "platform/win/messages.h"

namespace {

// The states that exist; a step pins one only while it is in here.
std::mutex gLiveLock;
// Holds the addresses of states between CreateTransferState and FreeTransferState, guarded by
// gLiveLock. TStepPin checks the slot's pointer against this set, so a freed state is never
// pinned.
std::unordered_set<const TransferState*>& LiveStates() {
  static std::unordered_set<const TransferState*> live;
  return live;
}

// A notice that the window has not answered within the limit counts as answered 0.
win::LRESULT SendNotice(const TransferState& state, win::UINT msg, win::WPARAM wParam) {
  // With SMTO_ABORTIFHUNG, a hung window also makes the send fail, and that counts as an answer of
  // 0, like a timeout.
  win::LRESULT answer = 0;
  if (!win::SendMessageTimeout(state.MessageWindow, msg, wParam, 0, win::SMTO_BLOCK | win::SMTO_ABORTIFHUNG,
                               kNoticeTimeoutMs, &answer))
    return 0;
  return answer;
}

}  // namespace

std::int32_t CreateTransferState(std::unique_ptr<TransferState>& state, TApdCustomComPort* port,
                                 std::uint32_t flags) {
  // Always returns 0. The state enters the live set only after its port, flags and hooks are set.
  state = std::make_unique<TransferState>();
  state->Port = port;
  state->Flags = flags;
  state->Hooks.Status = &NotifyStatus;
  state->Hooks.Log = &NotifyLog;
  state->Hooks.NextFile = &AskNextFile;
  state->Hooks.AcceptFile = [](TransferState& s, std::string&) {
    // True only when the window answers exactly 1.
    return SendNotice(s, XFR_ACCEPTFILE, 0) == 1;
  };
  InstallFileHooks(*state);
  std::lock_guard<std::mutex> lock(gLiveLock);
  LiveStates().insert(state.get());
  return 0;
}

void FreeTransferState(std::unique_ptr<TransferState>& state) {
  if (!state) return;
  {
    std::lock_guard<std::mutex> lock(gLiveLock);
    // The state is erased first, under the lock, so no new pin can take it. The loop below then
    // waits out the pins already taken.
    LiveStates().erase(state.get());
  }
  // A pinned step finds the send ended (or takes the lock for a moment) and leaves at once.
  while (state->StepPins.load() > 0) std::this_thread::yield();
  state.reset();
}

void InstallFileHooks(TransferState& state) {
  state.Hooks.OpenSource = &OpenSourceFile;
  state.Hooks.ReadSource = &ReadSourceBlock;
  state.Hooks.CloseSource = &CloseSourceFile;
  // Receiving is not part of this system: the target routines do nothing.
  state.Hooks.OpenTarget = [](TransferState&) {};
  state.Hooks.WriteTarget = [](TransferState&) {};
  state.Hooks.CloseTarget = [](TransferState&) {};
}

void SetTransferWindow(TransferState& state, win::HWND window) { state.MessageWindow = window; }

void SetTransferPort(TransferState& state, TApdCustomComPort* port) { state.Port = port; }

bool SetTransferFileName(TransferState& state, const std::string& name) {
  std::string full;
  // A name containing '/' is kept as it is. Otherwise DestDir goes in front: DestDir "in" with
  // name "a.txt" gives "in/a.txt", and "in/" gives the same. An empty DestDir keeps the bare name,
  // so back() is never called on an empty string.
  if (name.find('/') != std::string::npos || state.DestDir.empty()) {
    full = name;
  } else {
    full = state.DestDir;
    if (full.back() != '/') full += '/';
    full += name;
  }
  // A refused name leaves PathName unchanged.
  if (full.size() > kMaxPathLength) return false;
  state.PathName = std::move(full);
  return true;
}

void ResetTransferCounters(TransferState& state) {
  // The sizes are kept while a status run is open, so a reset in the middle of a run keeps the
  // file length.
  if (state.StatusNesting.load() == 0) {
    state.SrcFileLen = 0;
    state.BytesRemaining = 0;
  }
  state.BlockNum = 0;
  state.BytesTransferred = 0;
  state.ElapsedTicks = 0;
  state.BlockErrors = 0;
  state.TotalErrors = 0;
  state.ProtocolStatus = psOK;
  state.ProtocolError = 0;
}

void NotifyFirstStatus(TransferState& state) {
  // Only the outermost first notice carries 1, and nested ones send 0. For example, two First
  // calls and then two Last calls send 1, 0, 0, 2.
  state.Hooks.Status(state, state.StatusNesting.load() == 0 ? 1 : 0);
  ++state.StatusNesting;
}

void NotifyLastStatus(TransferState& state) {
  // An unmatched Last is ignored, so the nesting never goes below zero.
  if (state.StatusNesting.load() == 0) return;
  const bool last = --state.StatusNesting == 0;
  state.Hooks.Status(state, last ? 2 : 0);
}

void ReportTransferError(TransferState& state, std::int32_t code) {
  // The notice is sent before the code is stored.
  SendNotice(state, XFR_ERROR, static_cast<win::WPARAM>(code));
  state.ProtocolError = code;
}

void NotifyStatus(TransferState& state, std::uint16_t options) { SendNotice(state, XFR_STATUS, options); }

void NotifyLog(TransferState& state, std::uint16_t code) { SendNotice(state, XFR_LOG, code); }

bool AskNextFile(TransferState& state) { return SendNotice(state, XFR_NEXTFILE, 0) != 0; }

TApdBaseDispatcher* StepDispatcher(win::LPARAM lParam) {
  // The high 16 bits name the dispatcher: lParam 0x00030000 gives dispatcher 3.
  return DispatcherAt(static_cast<std::int32_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF));
}

TStepPin::TStepPin(win::LPARAM lParam) {
  TApdBaseDispatcher* d = StepDispatcher(lParam);
  if (d == nullptr) return;
  // One lock spans the lookup and the increment, so FreeTransferState cannot erase the state and
  // finish its wait in between.
  std::lock_guard<std::mutex> lock(gLiveLock);
  void* data = nullptr;
  // An unreadable slot or an empty one leaves the pin empty.
  if (d->GetUserData(data, 1) < 0 || data == nullptr) return;
  auto* state = static_cast<TransferState*>(data);
  if (LiveStates().count(state) == 0) return;
  ++state->StepPins;
  state_ = state;
}

TStepPin::~TStepPin() {
  if (state_ != nullptr) --state_->StepPins;
}

TApdBaseDispatcher* PortDispatcher(TApdCustomComPort* port) {
  // A closed port gives none; a port that is open or closing gives its dispatcher.
  if (port == nullptr || port->PortState() == psClosed) return nullptr;
  return port->Dispatcher();
}
