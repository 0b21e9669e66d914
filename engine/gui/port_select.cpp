// The "Select Port" dialog and the prompt a port without a number uses to ask for one.
#include "engine/gui/port_select.h"

#include <memory>

#include "comselect_form.h"
#include "engine/port/comport.h"
#include "engine/dispatcher/win32_dispatcher.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/win/kernel.h"

TComSelectForm::TComSelectForm(vcl::TComponent* owner) : vcl::TForm(owner) {
  static const auto binding = vcl::FormBinding<TComSelectForm>()
                                  .Field("Label1", &TComSelectForm::Label1)
                                  .Field("Label2", &TComSelectForm::Label2)
                                  .Field("Bevel1", &TComSelectForm::Bevel1)
                                  .Field("OkBtn", &TComSelectForm::OkBtn)
                                  .Field("AbortBtn", &TComSelectForm::AbortBtn)
                                  .Field("PortsComboBox", &TComSelectForm::PortsComboBox)
                                  .Handler<&TComSelectForm::FormCreate>("FormCreate");
  vcl::ReadForm(*this, comselect_form, binding);
}

void TComSelectForm::FormCreate(vcl::TObject*) {
  for (int number = 1; number <= 50; ++number)
    if (PortExists(number)) PortsComboBox->Items().Add("COM" + std::to_string(number));
  PortsComboBox->SetItemIndex(0);  // stays empty with an empty list
}

int TComSelectForm::SelectedPort() const {
  const std::string text = PortsComboBox->Text();
  return rtl::StrToInt(text.size() > 3 ? text.substr(3, 255) : std::string());
}

std::string FormatDeviceName(int number) { return "\\\\.\\COM" + std::to_string(number); }

bool PortExists(int number) {
  if (number == 0) return false;
  // A dispatcher of no port, only to try the device.
  auto dispatcher = std::make_unique<TApdWin32Dispatcher>(nullptr);
  if (dispatcher->OpenCom(FormatDeviceName(number).c_str(), 64, 64) >= 0) {
    dispatcher->CloseCom();
    return true;
  }
  // Present, but held by another program or not open to this user.
  const win::DWORD error = win::GetLastError();
  return error == win::ERROR_ACCESS_DENIED || error == win::ERROR_PERMISSION_REFUSED;
}

std::uint16_t SelectPortNumber(TApdCustomComPort&) {
  if (vcl::Application == nullptr) vcl::InitApplication();
  // Freed in every case.
  const std::unique_ptr<TComSelectForm> form = std::make_unique<TComSelectForm>(vcl::Application);
  if (form->ShowModal() != vcl::mrOk) return 0;
  return static_cast<std::uint16_t>(form->SelectedPort());
}
