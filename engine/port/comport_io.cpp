// The port-level I/O, trigger and status calls. While the port is closing they do nothing and
// return 0 / False; otherwise they go through ValidDispatcher and CheckException.
#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"

// ValidDispatcher opens a closed port first when AutoOpen is set, and passes ecCommNotOpen to
// Check when there is still no dispatcher; the null test covers a Check that returns instead of
// raising, as it does while loading.
void TApdCustomComPort::PutChar(std::uint8_t c) {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) Check(d->PutChar(c));
}

// The whole string or nothing: a string larger than the free output space is refused.
void TApdCustomComPort::PutString(const std::string& s) {
  if (PortState() == psClosing) return;
  // The string length is passed as 32 bits, so the dispatcher sees the full size of a long string.
  if (auto* d = ValidDispatcher()) Check(d->PutBlock(s.data(), static_cast<std::uint32_t>(s.size())));
}

// The result is always 0; a failure shows only through Check.
std::int32_t TApdCustomComPort::PutBlock(const void* block, std::uint16_t len) {
  if (PortState() == psClosing) return 0;
  if (auto* d = ValidDispatcher()) Check(d->PutBlock(block, len));
  return 0;
}

bool TApdCustomComPort::CharReady() {
  if (PortState() == psClosing) return false;
  auto* d = ValidDispatcher();
  // A port without a dispatcher reads as having no character ready, and no error is raised for it.
  return d != nullptr && d->CharReady();
}

std::uint8_t TApdCustomComPort::GetChar() {
  if (PortState() == psClosing) return 0;
  auto* d = ValidDispatcher();
  if (d == nullptr) return 0;
  std::uint8_t c = 0;
  const std::int32_t r = d->GetChar(c);
  // A dispatcher result of 0 means c was read; any other code goes to Check, and 0 is returned if
  // Check comes back, so a received 0 byte and a reported failure return the same value.
  if (r == 0) return c;
  Check(r);
  return 0;
}

void TApdCustomComPort::FlushInBuffer() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) Check(d->FlushInBuffer());
}

void TApdCustomComPort::FlushOutBuffer() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) Check(d->FlushOutBuffer());
}

void TApdCustomComPort::ProcessCommunications() {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) Check(d->ProcessCommunications());
}

void TApdCustomComPort::SendBreak(std::uint16_t ticks, bool yield) {
  if (PortState() == psClosing) return;
  // Unlike the calls around it, nothing here goes through Check.
  if (auto* d = ValidDispatcher()) d->SendBreak(ticks, yield);
}

std::uint16_t TApdCustomComPort::AddTimerTrigger() {
  if (PortState() == psClosing) return 0;
  auto* d = ValidDispatcher();
  // The checked result is returned as the 16-bit handle that SetTimerTrigger and RemoveTrigger
  // take; a missing dispatcher gives 0.
  return d != nullptr ? static_cast<std::uint16_t>(Check(d->AddTimerTrigger())) : 0;
}

std::uint16_t TApdCustomComPort::AddStatusTrigger(std::uint16_t sType) {
  if (PortState() == psClosing) return 0;
  auto* d = ValidDispatcher();
  return d != nullptr ? static_cast<std::uint16_t>(Check(d->AddStatusTrigger(sType))) : 0;
}

void TApdCustomComPort::SetTimerTrigger(std::uint16_t handle, std::int32_t ticks, bool activate) {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) Check(d->SetTimerTrigger(handle, ticks, activate));
}

void TApdCustomComPort::SetStatusTrigger(std::uint16_t handle, std::uint16_t value, bool activate) {
  if (PortState() == psClosing) return;
  if (auto* d = ValidDispatcher()) Check(d->SetStatusTrigger(handle, value, activate));
}

// Also while closing: a trigger removed in a closing notice must not come back with the saved
// triggers at the next open. A closed port has nothing to remove.
void TApdCustomComPort::RemoveTrigger(std::uint16_t handle) {
  if (PortState() == psClosed) return;
  // The raw dispatcher is read, so this never opens the port through AutoOpen and raises nothing
  // when no dispatcher exists.
  if (auto* d = dispatcher_.load()) Check(d->RemoveTrigger(handle));
}

bool TApdCustomComPort::GetDSR() {
  // The status getters use OpenDispatcher: they never open the port, and a port that is not open
  // reads False or 0 without error.
  auto* d = OpenDispatcher();
  return d != nullptr && d->GetDSR();
}

bool TApdCustomComPort::GetCTS() {
  auto* d = OpenDispatcher();
  return d != nullptr && d->GetCTS();
}

bool TApdCustomComPort::GetDCD() {
  auto* d = OpenDispatcher();
  return d != nullptr && d->GetDCD();
}

bool TApdCustomComPort::GetTERI() {
  auto* d = OpenDispatcher();
  return d != nullptr && d->GetTERI();
}

std::uint16_t TApdCustomComPort::GetLineError() {
  auto* d = OpenDispatcher();
  // The line error code is passed through Check before it is narrowed to 16 bits.
  return d != nullptr ? static_cast<std::uint16_t>(Check(d->GetLineError())) : 0;
}

bool TApdCustomComPort::GetLineBreak() {
  auto* d = OpenDispatcher();
  return d != nullptr && d->GetLineBreak();
}

std::uint32_t TApdCustomComPort::InBuffUsed() {
  auto* d = OpenDispatcher();
  return d != nullptr ? d->InBuffUsed() : 0;
}

std::uint32_t TApdCustomComPort::OutBuffUsed() {
  auto* d = OpenDispatcher();
  return d != nullptr ? d->OutBuffUsed() : 0;
}

std::uint32_t TApdCustomComPort::OutBuffFree() {
  auto* d = OpenDispatcher();
  // A port that is not open reports its whole configured output size as free; with outSize_ 4096
  // this gives 4096.
  return d != nullptr ? d->OutBuffFree() : outSize_;
}
