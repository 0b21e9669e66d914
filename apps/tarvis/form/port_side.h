// One port side of Tarvis's main form: what its port and rate radios, Open and Close, DTR and RTS
// switches, BROWS and SEND do to its own port, lights, status panels and file send. A side touches
// nothing of the other side.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "apps/tarvis/form/side_components.h"

namespace vcl {
class TCheckBox;
class TEdit;
class TMaskEdit;
class TOpenDialog;
class TRadioButton;
class TStatusBar;
}  // namespace vcl
class TApdComPort;
class TApdStatusLight;

// The rates of the rate radios, in the order Open tests them.
inline constexpr std::array<std::int32_t, 11> kSideRates = {150,  300,   600,   1200,  2400,  4800,
                                                            9600, 19200, 38400, 57600, 115200};

// The components of one side; the form owns them all.
struct PortSideParts {
  TApdComPort* port = nullptr;
  vcl::TStatusBar* statusBar = nullptr;
  TApdStatusLight* openLight = nullptr;
  vcl::TCheckBox* dtrBox = nullptr;
  vcl::TCheckBox* rtsBox = nullptr;
  TApdStatusLight* dtrLight = nullptr;
  TApdStatusLight* rtsLight = nullptr;
  std::array<vcl::TRadioButton*, 8> portRadios{};                  // COM1 .. COM8
  std::array<vcl::TRadioButton*, kSideRates.size()> rateRadios{};  // as kSideRates
  vcl::TOpenDialog* openDialog = nullptr;
  vcl::TEdit* fileEdit = nullptr;
  vcl::TMaskEdit* charDelay = nullptr;
  vcl::TMaskEdit* lineDelay = nullptr;
  TApdProtocol* protocol = nullptr;
};

// Every operation runs on the main thread from a click handler. A failure raises and is shown by
// the platform's error box; the program goes on.
class PortSide {
 public:
  explicit PortSide(const PortSideParts& parts) : parts_(parts) {}

  // The box's state to the line and its light.
  void DtrClicked();
  void RtsClicked();
  // When radio `comNumber` is checked: the port moves to that number (an open port reopens on it)
  // and panel 2 names it. A reopen that fails leaves the side showing a closed port.
  void PortRadioClicked(int comNumber);
  // When the rate's radio is checked: the port's rate (an open port changes at once), panel 0.
  void RateRadioClicked(std::int32_t baud);
  // Applies the checked radios, opens the port, then panel 1 "OPEN" and the open light. A failed
  // open leaves both as they were.
  void OpenClicked();
  // Closes the port, panel 1 "CLOSE", the open light out.
  void CloseClicked();
  // Shows the open dialog; the edit shows the dialog's file name, which a Cancel keeps.
  void BrowseClicked();
  // Sends the file last chosen in the dialog (not the edit's text) as text with the two delays.
  void SendClicked();

 private:
  void ShowOpenState(bool open);
  void SetPanel(int index, const std::string& text);

  PortSideParts parts_;
};
