// Timer, status and data-available triggers: their handles, arming, the checks the dispatcher
// thread runs, and the copy a port keeps across a reopen.
#include <algorithm>
#include <cstring>

#include "engine/dispatcher/dispatcher.h"
#include "engine/dispatcher/dispatcher_log_codes.h"
#include "engine/errors/error_codes.h"

namespace {

// Counted handles run from 8 up to 4095 × 8 = 32760 in steps of 8. Once handleCounter_ reaches
// this limit, NewTriggerHandle switches to a linear search for a free base.
constexpr std::uint32_t kCountedHandles = 4096;

// Engine line-error bits to CE_ bits.
std::uint16_t LineErrorMask(std::uint32_t value) {
  // Any bit other than the four engine line-error bits is dropped. For example, a value of 5
  // (overrun and framing) gives CE_OVERRUN | CE_FRAME.
  std::uint16_t mask = 0;
  if (value & lsOverrun) mask |= win::CE_OVERRUN;
  if (value & lsParity) mask |= win::CE_RXPARITY;
  if (value & lsFraming) mask |= win::CE_FRAME;
  if (value & lsBreak) mask |= win::CE_BREAK;
  return mask;
}

// Matches the full handle exactly, so a status trigger must be looked up by its handle with the
// type bits included, e.g. 19 rather than 16.
template <class Records>
auto FindByHandle(Records& records, std::int32_t handle) {
  return std::find_if(records.begin(), records.end(), [handle](const auto& r) { return r.Handle == handle; });
}

}  // namespace

// Handles are multiples of 8, which leaves the low three bits free for a status type. `taken`
// masks those bits off, so an existing status handle 19 (base 16, type 3) blocks base 16. Every
// shown caller holds mainLock_.
std::int32_t TApdBaseDispatcher::NewTriggerHandle() {
  auto taken = [this](std::int32_t h) {
    auto base = [h](const auto& r) { return (r.Handle & ~7) == h; };
    return std::any_of(timerTriggers_.begin(), timerTriggers_.end(), base) ||
           std::any_of(dataTriggers_.begin(), dataTriggers_.end(), base) ||
           std::any_of(statusTriggers_.begin(), statusTriggers_.end(), base);
  };
  while (handleCounter_ < kCountedHandles) {
    // Counter 1 gives 8, counter 2 gives 16; the counter moves on even when the handle is taken.
    std::int32_t h = static_cast<std::int32_t>(handleCounter_ * 8);
    ++handleCounter_;
    if (!taken(h)) return h;
  }
  // The fallback starts at 8 and returns the lowest base that no list is using.
  std::int32_t h = 8;
  while (taken(h)) h += 8;
  return h;
}

void TApdBaseDispatcher::LogTrigger(std::uint8_t type, std::uint8_t subtype, std::uint32_t data,
                                    const void* extra, std::uint32_t extraLength) {
  // The logging flag is tested here, so callers can build their log extras without checking it
  // first.
  if (loggingOn_.load()) AddLogEntry(type, subtype, data, extra, extraLength);
}

// A length of 0 switches TRG_AVAIL off, because CheckDataTriggers returns false whenever the
// length is 0.
void TApdBaseDispatcher::SetAvailLength(std::int32_t length) {
  win::CriticalSectionLock main(mainLock_);
  availLength_ = length;
  LogTrigger(logcode::ltTrigDataChange, logcode::lsAvailTrigger, static_cast<std::uint32_t>(length));
  WakeDispatcher();  // bytes already waiting may reach the new length
}

std::int32_t TApdBaseDispatcher::AddTimerTrigger() {
  win::CriticalSectionLock main(mainLock_);
  TTimerTrigger t;
  t.Handle = NewTriggerHandle();
  timerTriggers_.push_back(t);
  LogTrigger(logcode::ltTrigAlloc, logcode::lsTimerTrigger, static_cast<std::uint32_t>(t.Handle));
  return t.Handle;
}

std::int32_t TApdBaseDispatcher::AddStatusTrigger(std::uint32_t sType) {
  // Types above stsOutSent are rejected before the lock is taken. The type is ORed into the
  // handle: base 24 with stsLineStatus (2) gives 26.
  if (sType > stsOutSent) return ecBadArgument;
  win::CriticalSectionLock main(mainLock_);
  TStatusTrigger t;
  t.Handle = NewTriggerHandle() | static_cast<std::int32_t>(sType);
  t.SType = sType;
  statusTriggers_.push_back(t);
  std::uint8_t typeByte = static_cast<std::uint8_t>(sType);
  LogTrigger(logcode::ltTrigAlloc, logcode::lsStatusTrigger, static_cast<std::uint32_t>(t.Handle), &typeByte,
             1);
  return t.Handle;
}

std::int32_t TApdBaseDispatcher::RemoveTrigger(std::int32_t handle) {
  win::CriticalSectionLock main(mainLock_);
  // The data-available handle is never in a list. Removing it only zeroes the length and writes no
  // log entry.
  if (handle == DataAvailHandle) {
    availLength_ = 0;
    return ecOK;
  }
  if (auto it = FindByHandle(timerTriggers_, handle); it != timerTriggers_.end()) {
    timerTriggers_.erase(it);
    LogTrigger(logcode::ltTrigDispose, logcode::lsTimer, static_cast<std::uint32_t>(handle));
    return ecOK;
  }
  if (auto it = FindByHandle(statusTriggers_, handle); it != statusTriggers_.end()) {
    std::uint8_t typeByte = static_cast<std::uint8_t>(it->SType);
    statusTriggers_.erase(it);
    // Recomputed after the erase, so removing an armed output-ring trigger stops the output thread
    // from waking the dispatcher for it.
    NoteOutputWatch();
    LogTrigger(logcode::ltTrigDispose, logcode::lsStatusTrigger, static_cast<std::uint32_t>(handle),
               &typeByte, 1);
    return ecOK;
  }
  if (auto it = FindByHandle(dataTriggers_, handle); it != dataTriggers_.end()) {
    dataTriggers_.erase(it);
    LogTrigger(logcode::ltTrigDispose, logcode::lsData, static_cast<std::uint32_t>(handle));
    return ecOK;
  }
  return ecBadTriggerHandle;
}

std::int32_t TApdBaseDispatcher::SetTimerTrigger(std::int32_t handle, std::int32_t ticks, bool activate) {
  win::CriticalSectionLock main(mainLock_);
  auto it = FindByHandle(timerTriggers_, handle);
  if (it == timerTriggers_.end()) return ecBadTriggerHandle;
  if (activate) {
    // A ticks value of 0 reuses the stored length. After SetTimerTrigger(h, 18, true), a later
    // SetTimerTrigger(h, 0, true) restarts the timer with 18.
    if (ticks != 0) it->Ticks = ticks;
    StartTimer(it->Timer, it->Ticks);
    LogTrigger(logcode::ltTrigDataChange, logcode::lsTimerTrigger, static_cast<std::uint32_t>(handle), &ticks,
               4);
  } else {
    static const char kDeactivated[] = "Deactivated";
    LogTrigger(logcode::ltTrigDataChange, logcode::lsTimerTrigger, static_cast<std::uint32_t>(handle),
               kDeactivated, sizeof kDeactivated - 1);
  }
  // Deactivating leaves the timer running; only Active = false keeps CheckTimerTriggers from
  // firing it.
  it->Active = activate;
  if (activate) WakeDispatcher();  // from now on the dispatcher checks it every cycle
  return ecOK;
}

std::int32_t TApdBaseDispatcher::TimerTicksRemaining(std::int32_t handle, std::int32_t& ticks) {
  // Set before the lookup, so an unknown handle reports 0 ticks.
  ticks = 0;
  win::CriticalSectionLock main(mainLock_);
  auto it = FindByHandle(timerTriggers_, handle);
  if (it == timerTriggers_.end()) return ecBadTriggerHandle;
  ticks = TicksRemaining(it->Timer);
  return ecOK;
}

std::int32_t TApdBaseDispatcher::SetStatusTrigger(std::int32_t handle, std::uint32_t value, bool activate) {
  win::CriticalSectionLock main(mainLock_);
  auto it = FindByHandle(statusTriggers_, handle);
  if (it == statusTriggers_.end()) return ecBadTriggerHandle;
  if (activate) {
    switch (it->SType) {
      case stsModemStatus: {
        std::uint8_t mask = static_cast<std::uint8_t>(value & 0xFF);
        // The mask goes in the high byte and the masked current state in the low byte. For a mask
        // of msDCD (0x80) with modemStatus_ 0x90, Value is 0x8080; the trigger fires once DCD
        // differs from that armed state.
        it->Value = static_cast<std::uint16_t>((mask << 8) | (mask & modemStatus_));
        break;
      }
      case stsLineStatus:
        it->Value = LineErrorMask(value);
        break;
      case stsOutbuffFree:
      case stsOutbuffUsed:
        it->Value = static_cast<std::uint16_t>(value & 0xFFFF);
        break;
      // stsOutSent and other types keep their previous Value.
      default:
        break;
    }
    // The log holds Value's two bytes in memory order, then Armed and Hit as they were before this
    // call changes Armed.
    std::uint8_t extra[4];
    std::memcpy(extra, &it->Value, 2);
    extra[2] = it->Armed ? 1 : 0;
    extra[3] = it->Hit ? 1 : 0;
    LogTrigger(logcode::ltTrigDataChange, logcode::lsStatusTrigger, static_cast<std::uint32_t>(handle), extra,
               4);
  }
  // Arming does not clear Hit. A trigger that has fired stays silent until ResetStatusHits,
  // because CheckStatusTriggers skips triggers whose Hit is set.
  it->Armed = activate;
  NoteOutputWatch();
  // The output ring may already have the room (or the count) asked for.
  if (activate) WakeDispatcher();
  return ecOK;
}

void TApdBaseDispatcher::NoteOutputWatch() {
  outputWatched_ = std::any_of(statusTriggers_.begin(), statusTriggers_.end(), [](const TStatusTrigger& t) {
    return t.Armed && (t.SType == stsOutbuffFree || t.SType == stsOutbuffUsed);
  });
}

void TApdBaseDispatcher::ResetTriggers() {
  win::CriticalSectionLock main(mainLock_);
  availLength_ = 0;
  timerTriggers_.clear();
  dataTriggers_.clear();
  statusTriggers_.clear();
  // The next NewTriggerHandle returns 8.
  handleCounter_ = 1;
  NoteOutputWatch();
}

void TApdBaseDispatcher::ResetStatusHits() {
  win::CriticalSectionLock main(mainLock_);
  for (auto& t : statusTriggers_) t.Hit = false;
  statusHit_ = false;
}

void TApdBaseDispatcher::ResetDataMatches() {
  win::CriticalSectionLock main(mainLock_);
  for (auto& t : dataTriggers_) {
    t.MatchState = 0;
    t.Matched = false;
  }
}

// At most one trigger fires per call: the first armed, unhit trigger in list order. It is disarmed
// and marked Hit under the lock, and the notice is sent after the lock is released.
bool TApdBaseDispatcher::CheckStatusTriggers() {
  std::int32_t handle = 0;
  std::int32_t data = 0;
  {
    win::CriticalSectionLock main(mainLock_);
    auto fires = [this, &data](TStatusTrigger& t) {
      switch (t.SType) {
        case stsModemStatus:
          // (low byte XOR current status) AND mask: Value 0x8080 with status 0x10 gives 0x80 &
          // 0x80, so the trigger fires.
          return (((t.Value & 0xFF) ^ modemStatus_) & (t.Value >> 8)) != 0;
        case stsLineStatus:
          return (t.Value & lineErrors_.load()) != 0;
        // For the two output-ring types the notice's data is the trigger's threshold (the count it
        // tests against), not the free or used count measured now.
        case stsOutbuffFree: {
          std::uint32_t freeSpace = OutBuffFree();
          data = t.Value;
          // For example, a Value of 512 with 600 bytes free fires, and the notice's data is 512.
          return freeSpace >= t.Value;
        }
        case stsOutbuffUsed: {
          std::uint32_t used = OutBuffUsed();
          data = t.Value;
          return used <= t.Value;
        }
        case stsOutSent:
          // The flag is cleared by the first armed stsOutSent trigger that tests it, so one send
          // event fires at most one such trigger.
          return outSent_.exchange(false);
        default:
          return false;
      }
    };
    auto it = std::find_if(statusTriggers_.begin(), statusTriggers_.end(),
                           [&](TStatusTrigger& t) { return t.Armed && !t.Hit && fires(t); });
    if (it == statusTriggers_.end()) return false;
    // Disarming here keeps the next cycle from firing the same trigger again.
    it->Armed = false;
    it->Hit = true;
    statusHit_ = true;
    NoteOutputWatch();
    handle = it->Handle;
    LogTrigger(logcode::ltTrigger, logcode::lsStatus, static_cast<std::uint32_t>(handle));
  }
  return DispatchTrigger(TRG_STATUS, static_cast<win::UINT>(handle), data);
}

bool TApdBaseDispatcher::CheckTimerTriggers() {
  std::int32_t handle = 0;
  {
    win::CriticalSectionLock main(mainLock_);
    // Only the first active, expired timer in list order fires. Clearing Active makes it one-shot
    // until SetTimerTrigger arms it again.
    auto it = std::find_if(timerTriggers_.begin(), timerTriggers_.end(),
                           [](const TTimerTrigger& t) { return t.Active && TimerExpired(t.Timer); });
    if (it == timerTriggers_.end()) return false;
    it->Active = false;
    handle = it->Handle;
    LogTrigger(logcode::ltTrigger, logcode::lsTimer, static_cast<std::uint32_t>(handle));
  }
  return DispatchTrigger(TRG_TIMER, static_cast<win::UINT>(handle), 0);
}

bool TApdBaseDispatcher::CheckDataTriggers() {
  std::uint32_t head;
  std::uint32_t count;
  {
    win::CriticalSectionLock in(inLock_);
    head = in_.Head();
    // No operation of this system adds a data trigger: nothing to match, the scan simply follows.
    dataScanPos_ = head;
    count = InBuffUsed();
  }
  // With a length of 10 and 12 bytes waiting after an arrival, TRG_AVAIL is sent with wParam 12.
  // With 8 bytes waiting, nothing is sent and rxArrived_ stays set for a later check.
  std::uint32_t avail = static_cast<std::uint32_t>(availLength_.load());
  // New bytes since the last notice, counted by arrival rather than by the write position having
  // moved: a ring that fills exactly up to the last notice's position is announced too.
  if (avail == 0 || !rxArrived_.load() || count < avail) return false;
  LogTrigger(logcode::ltTrigger, logcode::lsAvail, count);
  // Cleared before the handler runs, so an arrival recorded during the handler sets the flag again
  // for the next notice.
  rxArrived_ = false;
  bool r = DispatchTrigger(TRG_AVAIL, count, 0);
  noticePos_ = head;
  return r;
}

void TApdBaseDispatcher::SaveTriggers(TTriggerSave& save) {
  win::CriticalSectionLock main(mainLock_);
  // Any earlier copy is discarded first, so the save holds only the current lists.
  FreeSavedTriggers(save);
  save.AvailLength = availLength_.load();
  save.TimerTriggers = timerTriggers_;
  save.DataTriggers = dataTriggers_;
  save.StatusTriggers = statusTriggers_;
  save.Saved = true;
}

void TApdBaseDispatcher::RestoreTriggers(const TTriggerSave& save) {
  win::CriticalSectionLock main(mainLock_);
  // Saved is not checked. Restoring a freed save empties every list and sets the length to 0.
  // handleCounter_ is left unchanged, but `taken` in NewTriggerHandle still skips restored
  // handles.
  availLength_ = save.AvailLength;
  timerTriggers_ = save.TimerTriggers;
  dataTriggers_ = save.DataTriggers;
  statusTriggers_ = save.StatusTriggers;
  // Recomputed from the restored list, then the dispatcher is woken so restored triggers are
  // checked at once rather than at its next cycle.
  NoteOutputWatch();
  WakeDispatcher();
}

void TApdBaseDispatcher::FreeSavedTriggers(TTriggerSave& save) {
  save.Saved = false;
  save.AvailLength = 0;
  save.TimerTriggers.clear();
  save.DataTriggers.clear();
  save.StatusTriggers.clear();
}
