// The port's Tracing and Logging states and its trace and log operations. The operations do nothing
// while the port is closing; the setters call them only while it is open.
#include <algorithm>

#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"

// One state machine serves both: the operations and fields of the trace or of the log.
struct TApdCustomComPort::TraceLogOps {
  TTraceLogState TApdCustomComPort::*state;
  std::uint32_t TApdCustomComPort::*size;
  std::string TApdCustomComPort::*name;
  bool TApdCustomComPort::*hex;
  void (TApdCustomComPort::*start)(std::uint32_t);
  void (TApdCustomComPort::*dump)(const std::string&, bool);
  void (TApdCustomComPort::*append)(const std::string&, bool);
  void (TApdCustomComPort::*clear)();
  void (TApdCustomComPort::*abort)();
  void (TApdCustomComPort::*resume)();
  void (TApdCustomComPort::*pause)();
};

void TApdCustomComPort::SetTraceLogState(const TraceLogOps& ops, TTraceLogState value) {
  TTraceLogState& state = this->*ops.state;
  if (value == state && !forceUpdate_) return;
  if (!IsOpenState()) {
    // Only On is remembered for the next open.
    state = value == tlOn ? tlOn : tlOff;
    return;
  }
  const TTraceLogState current = state;
  const bool running = current == tlOn || current == tlPause;
  switch (value) {
    case tlOff:
      if (running) (this->*ops.abort)();
      break;
    case tlOn:
      if (current == tlPause) {
        (this->*ops.resume)();
      } else {
        (this->*ops.start)(this->*ops.size);
      }
      break;
    case tlDump:
    case tlAppend:
      if (running) {
        (this->*ops.resume)();
        (this->*(value == tlDump ? ops.dump : ops.append))(this->*ops.name, this->*ops.hex);
      }
      break;
    case tlClear:
      if (running) (this->*ops.clear)();
      break;
    case tlPause:
      if (current == tlOn) (this->*ops.pause)();
      break;
  }
}

void TApdCustomComPort::SetTracing(TTraceLogState value) {
  static const TraceLogOps ops{
      &TApdCustomComPort::tracing_,      &TApdCustomComPort::traceSize_,   &TApdCustomComPort::TraceName,
      &TApdCustomComPort::TraceHex,      &TApdCustomComPort::StartTracing, &TApdCustomComPort::DumpTrace,
      &TApdCustomComPort::AppendTrace,   &TApdCustomComPort::ClearTracing, &TApdCustomComPort::AbortTracing,
      &TApdCustomComPort::ResumeTracing, &TApdCustomComPort::PauseTracing};
  SetTraceLogState(ops, value);
}

void TApdCustomComPort::SetLogging(TTraceLogState value) {
  static const TraceLogOps ops{
      &TApdCustomComPort::logging_,      &TApdCustomComPort::logSize_,     &TApdCustomComPort::LogName,
      &TApdCustomComPort::LogHex,        &TApdCustomComPort::StartLogging, &TApdCustomComPort::DumpLog,
      &TApdCustomComPort::AppendLog,     &TApdCustomComPort::ClearLogging, &TApdCustomComPort::AbortLogging,
      &TApdCustomComPort::ResumeLogging, &TApdCustomComPort::PauseLogging};
  SetTraceLogState(ops, value);
}

void TApdCustomComPort::SetTraceSize(std::uint32_t value) {
  value = std::min(value, MaxTraceSize);
  if (value == traceSize_) return;
  traceSize_ = value;
  // A running trace restarts with the new size; a paused one ends (pausing needs a running trace).
  if (IsOpenState() && (tracing_ == tlOn || tracing_ == tlPause)) {
    const TTraceLogState previous = tracing_;
    AbortTracing();
    SetTracing(previous);
  }
}

void TApdCustomComPort::SetLogSize(std::uint32_t value) {
  value = std::min(value, MaxLogSize);
  if (value == logSize_) return;
  logSize_ = value;
  if (IsOpenState() && (logging_ == tlOn || logging_ == tlPause)) {
    const TTraceLogState previous = logging_;
    AbortLogging();
    SetLogging(previous);
  }
}

// A size goes through the TraceSize setter (capped at MaxTraceSize); size 0 keeps TraceSize, as
// StartLogging does, so that no empty ring is asked for.
void TApdCustomComPort::StartTracing(std::uint32_t size) {
  if (PortState() == psClosing) return;
  auto* d = ValidDispatcher();
  if (d == nullptr) return;
  if (size != 0) SetTraceSize(size);
  Check(d->InitTrace(traceSize_));
  tracing_ = tlOn;
}

// The dump frees the ring whether or not the file could be written: the trace is off before a
// failure is raised.
void TApdCustomComPort::DumpTrace(const std::string& name, bool inHex) {
  if (PortState() == psClosing) return;
  auto* d = ValidDispatcher();
  if (d == nullptr) return;
  const std::int32_t r = d->DumpTrace(name.c_str(), inHex, TraceAllHex);
  tracing_ = tlOff;
  Check(r);
}

void TApdCustomComPort::AppendTrace(const std::string& name, bool inHex) {
  if (PortState() == psClosing) return;
  auto* d = ValidDispatcher();
  if (d == nullptr) return;
  const std::int32_t r = d->AppendTrace(name.c_str(), inHex, TraceAllHex);
  tracing_ = tlOff;
  Check(r);
}

void TApdCustomComPort::ClearTracing() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) Check(d->ClearTrace());
}

void TApdCustomComPort::AbortTracing() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) {
    d->AbortTrace();
    tracing_ = tlOff;
  }
}

void TApdCustomComPort::ResumeTracing() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) {
    d->ResumeTrace();
    tracing_ = tlOn;
  }
}

void TApdCustomComPort::PauseTracing() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) {
    d->PauseTrace();
    tracing_ = tlPause;
  }
}

void TApdCustomComPort::StartLogging(std::uint32_t size) {
  if (PortState() == psClosing) return;
  auto* d = ValidDispatcher();
  if (d == nullptr) return;
  if (size != 0) SetLogSize(size);
  d->InitLog(logSize_);
  logging_ = tlOn;
}

void TApdCustomComPort::DumpLog(const std::string& name, bool inHex) {
  if (PortState() == psClosing) return;
  auto* d = ValidDispatcher();
  if (d == nullptr) return;
  const std::int32_t r = d->DumpLog(name.c_str(), inHex, LogAllHex);
  logging_ = LogStateAfterDump(*d);
  Check(r);
}

void TApdCustomComPort::AppendLog(const std::string& name, bool inHex) {
  if (PortState() == psClosing) return;
  auto* d = ValidDispatcher();
  if (d == nullptr) return;
  const std::int32_t r = d->AppendLog(name.c_str(), inHex, LogAllHex);
  logging_ = LogStateAfterDump(*d);
  Check(r);
}

// A log whose file could not be opened keeps its entries with logging off: that is a paused log,
// which a later dump (to a name that works) still writes and tlOn records into again.
TTraceLogState TApdCustomComPort::LogStateAfterDump(TApdBaseDispatcher& d) {
  return d.HasLogRing() ? tlPause : tlOff;
}

void TApdCustomComPort::ClearLogging() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) d->ClearLog();
}

void TApdCustomComPort::AbortLogging() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) {
    d->AbortLog();
    logging_ = tlOff;
  }
}

void TApdCustomComPort::ResumeLogging() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) {
    d->ResumeLog();
    logging_ = tlOn;
  }
}

void TApdCustomComPort::PauseLogging() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) {
    d->PauseLog();
    logging_ = tlPause;
  }
}
