// The "Select Port" dialog: every COM port from COM1 to COM50 that can be opened or is held by
// another program, one to choose. Installed as the port prompt of ports that open with
// ComNumber 0 (engine/port_prompt.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/stdctrls.h"

class TApdCustomComPort;

class TComSelectForm : public vcl::TForm {
 public:
  explicit TComSelectForm(vcl::TComponent* owner);
  ~TComSelectForm() override { DestroyContents(); }

  // Fills the list with the ports that exist and selects the first.
  void FormCreate(vcl::TObject* sender);
  // The number of the selected item ("COM12" gives 12); the platform's conversion error when the
  // list is empty.
  int SelectedPort() const;

  vcl::TLabel* Label1 = nullptr;
  vcl::TLabel* Label2 = nullptr;
  vcl::TBevel* Bevel1 = nullptr;
  vcl::TBitBtn* OkBtn = nullptr;
  vcl::TBitBtn* AbortBtn = nullptr;
  vcl::TComboBox* PortsComboBox = nullptr;
};

// "\\.\COM<number>".
std::string FormatDeviceName(int number);
// Whether the port can be opened, or is there but held by another program.
bool PortExists(int number);

// The prompt: shows the dialog; the chosen number, or 0 when the user did not press OK.
std::uint16_t SelectPortNumber(TApdCustomComPort& port);
