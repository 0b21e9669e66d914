// The behaviour of one port side of the main form.
#include "apps/tarvis/form/port_side.h"

#include <exception>

#include "apps/tarvis/form/status_texts.h"
#include "engine/gui/status_light.h"
#include "engine/port/comport.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/mask.h"
#include "platform/vcl/gui/stdctrls.h"
#include "transfer/delay_text.h"

void PortSide::DtrClicked() {
  const bool on = parts_.dtrBox->Checked();
  parts_.port->SetDTR(on);
  parts_.dtrLight->SetLit(on);
}

void PortSide::RtsClicked() {
  const bool on = parts_.rtsBox->Checked();
  parts_.port->SetRTS(on);
  parts_.rtsLight->SetLit(on);
}

void PortSide::PortRadioClicked(int comNumber) {
  if (!parts_.portRadios.at(static_cast<std::size_t>(comNumber - 1))->Checked()) return;
  try {
    parts_.port->SetComNumber(static_cast<std::uint16_t>(comNumber));
  } catch (...) {
    // Moving an open port closes it before the new device is tried, and the number is kept: show
    // the closed port on its new number instead of a stale "OPEN".
    if (!parts_.port->Open()) ShowOpenState(false);
    SetPanel(kPortPanel, PortPanelText(parts_.port->ComNumber()));
    throw;
  }
  SetPanel(kPortPanel, PortPanelText(comNumber));
}

void PortSide::RateRadioClicked(std::int32_t baud) {
  for (std::size_t i = 0; i < kSideRates.size(); ++i) {
    if (kSideRates[i] != baud) continue;
    if (!parts_.rateRadios[i]->Checked()) return;
    parts_.port->SetBaud(baud);
    SetPanel(kRatePanel, RatePanelText(baud));
    return;
  }
}

void PortSide::OpenClicked() {
  for (std::size_t i = 0; i < parts_.portRadios.size(); ++i)
    if (parts_.portRadios[i]->Checked()) parts_.port->SetComNumber(static_cast<std::uint16_t>(i + 1));
  for (std::size_t i = 0; i < kSideRates.size(); ++i)
    if (parts_.rateRadios[i]->Checked()) parts_.port->SetBaud(kSideRates[i]);
  parts_.port->SetOpen(true);
  ShowOpenState(true);
}

void PortSide::CloseClicked() {
  parts_.port->SetOpen(false);
  ShowOpenState(false);
}

void PortSide::BrowseClicked() {
  parts_.openDialog->Execute();  // a Cancel keeps the dialog's earlier file name
  parts_.fileEdit->SetText(parts_.openDialog->FileName);
}

void PortSide::SendClicked() {
  TApdProtocol& protocol = *parts_.protocol;
  protocol.SetProtocolType(ptAscii);
  protocol.SetFileMask(parts_.openDialog->FileName);
  // Typed, the masked edits hold three places of digits or blanks (0 .. 999); text set otherwise is
  // refused, a negative number included, with the conversion error before anything is sent.
  protocol.SetAsciiCharDelay(DelayFromText(parts_.charDelay->Text()));
  protocol.SetAsciiLineDelay(DelayFromText(parts_.lineDelay->Text()));
  protocol.BeginSend();
}

void PortSide::ShowOpenState(bool open) {
  SetPanel(kOpenPanel, open ? kOpenText : kCloseText);
  parts_.openLight->SetLit(open);
}

void PortSide::SetPanel(int index, const std::string& text) {
  parts_.statusBar->Panels()[index].SetText(text);
}
