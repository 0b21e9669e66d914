// Copying one port's settings, user list and triggers onto another.
#include "engine/port/comport.h"
#include "engine/dispatcher/dispatcher.h"

void TApdCustomComPort::Assign(vcl::TObject* source) {
  auto* src = dynamic_cast<TApdCustomComPort*>(source);
  // Only another port of this class or a derived one is copied; any other object, and assigning a
  // port to itself, leaves this port unchanged.
  if (src == nullptr || src == this) return;
  // An open port is closed first: Open False over a device left open could never be closed again.
  if (IsOpenState()) SetOpen(false);

  userList_.clear();
  for (const TPortUserEntry& entry : src->userList_) {
    // Each copied entry keeps the source's window and callback but takes a fresh serial from this
    // port's own counter, so serials stay unique within this port.
    userList_.push_back(TPortUserEntry{entry.Window, entry.Callback, nextUserSerial_++});
  }
  // Triggers are taken only from an open source; DoOpen restores the saved copy at this port's
  // next successful open.
  if (TApdBaseDispatcher* d = src->OpenDispatcher()) {
    d->SaveTriggers(savedTriggers_);
    triggersSaved_ = true;
  }

  deviceLayer_ = src->deviceLayer_;
  comNumber_ = src->comNumber_;
  baud_ = src->baud_;
  parity_ = src->parity_;
  dataBits_ = src->dataBits_;
  stopBits_ = src->stopBits_;
  inSize_ = src->inSize_;
  outSize_ = src->outSize_;
  AutoOpen = src->AutoOpen;
  PromptForPort = src->PromptForPort;
  rs485Mode_ = src->rs485Mode_;
  priorityBoost_ = src->priorityBoost_;
  dtr_ = src->dtr_;
  rts_ = src->rts_;
  bufferFull_ = src->bufferFull_;
  bufferResume_ = src->bufferResume_;
  hwFlowOptions_ = src->hwFlowOptions_;
  swFlowOptions_ = src->swFlowOptions_;
  xonChar_ = src->xonChar_;
  xoffChar_ = src->xoffChar_;
  tracing_ = src->tracing_;
  traceSize_ = src->traceSize_;
  TraceName = src->TraceName;
  TraceHex = src->TraceHex;
  TraceAllHex = src->TraceAllHex;
  logging_ = src->logging_;
  logSize_ = src->logSize_;
  LogName = src->LogName;
  LogHex = src->LogHex;
  LogAllHex = src->LogAllHex;
  triggerLength_ = src->triggerLength_;
  OnPortOpen = src->OnPortOpen;
  OnPortClose = src->OnPortClose;
  TapiMode = src->TapiMode;
  // This port was closed above and the source's open state is not copied, so the copy always
  // starts closed.
  open_ = false;
  // These five events go through their setters, so the dispatcher's handler flag and the window
  // listeners follow the copied handlers.
  SetOnTrigger(src->onTrigger_);
  SetOnTriggerAvail(src->onTriggerAvail_);
  SetOnTriggerData(src->onTriggerData_);
  SetOnTriggerStatus(src->onTriggerStatus_);
  SetOnTriggerTimer(src->onTriggerTimer_);
}
