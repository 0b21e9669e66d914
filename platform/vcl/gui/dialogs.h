// Message boxes and the open and save dialogs. All of them run through the dialog service
// (dialog_service.h), which keeps the message queues flowing and lets tests answer them.
#pragma once

#include <string>

#include "platform/vcl/core/component.h"

namespace vcl {

// Message box flags and answers, as the platform numbers them.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_RETRYCANCEL = 0x0005;
inline constexpr unsigned MB_ICONERROR = 0x0010;
inline constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONWARNING = 0x0030;
inline constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x0200;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// A modal box; text and caption are bytes in the code page. Returns the button pressed (IDOK ...).
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
// A box with the text, an OK button and the application title.
void ShowMessage(const std::string& text);

// The open-file dialog. Filter: "description|pattern|description|pattern" ("*.*" is every file;
// several patterns separated by ';'). FileName keeps the last file chosen (a path as the file
// system names it); Cancel leaves it unchanged.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

  std::string Filter;
  int FilterIndex = 1;
  std::string FileName;
  std::string InitialDir;
  std::string Title;
  std::string DefaultExt;

  // True when the user chose a file.
  virtual bool Execute();
  virtual bool IsSaveDialog() const { return false; }
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  bool IsSaveDialog() const override { return true; }
};

}  // namespace vcl
