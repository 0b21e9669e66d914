// Private to the GUI backend: the dialog service's entry points for forms, boxes and dialogs.
#pragma once

#include <string>

class QWidget;

namespace vcl {
class TForm;
class TOpenDialog;
}  // namespace vcl

namespace vcl::detail {

void RunModalForm(TForm& form);
void ModalFormAnswered(TForm& form);
int RunMessageBox(const std::string& text, const std::string& caption, unsigned flags);
bool RunFileDialog(TOpenDialog& dialog);
// WM_QUIT: every running modal ends.
void EndAllModals();
// The window's picture, with a title bar drawn above it when `caption` is given.
bool SaveWidgetPng(QWidget* widget, const std::string& path, const std::string* caption);

}  // namespace vcl::detail
