// MessageBox, ShowMessage and the open and save dialogs.
#include "platform/vcl/gui/dialogs.h"

#include "platform/vcl/gui/dialog_service_qt.h"
#include "platform/vcl/gui/forms.h"

namespace vcl {

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return detail::RunMessageBox(text, caption, flags);
}

void ShowMessage(const std::string& text) {
  MessageBox(text, Application != nullptr ? Application->Title() : std::string(), MB_OK);
}

bool TOpenDialog::Execute() { return detail::RunFileDialog(*this); }

}  // namespace vcl
