// Forms and the application object.
//
//   int main(int argc, char** argv) {
//     return vcl::RunProgram(argc, argv, [] {
//       vcl::Application->Initialize();
//       vcl::Application->CreateForm(Form1);
//       vcl::Application->Run();
//     });
//   }
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/gui/controls.h"
#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = unsigned;
inline constexpr TBorderIcons biSystemMenu = 1;
inline constexpr TBorderIcons biMinimize = 2;
inline constexpr TBorderIcons biMaximize = 4;
inline constexpr TBorderIcons biHelp = 8;
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TMethod<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TMethod<void(TObject* Sender, bool& CanClose)>;

// A top-level window. Left/Top/Width/Height include the frame (the platform's non-client area:
// 4 pixels a side and a 19-pixel caption for sizeable forms, 3 pixels a side for the others);
// ClientWidth/ClientHeight are the inside.
//
// A form class reads its stored description at the end of its constructor (form_reader.h).
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  // The window tree first, then the controls, then the other components, newest first.
  ~TForm() override;
  // Does the destructor's work while the derived form is still whole. A form class whose handlers
  // may run while its components go (a port closing calls its events) calls it in its own
  // destructor: in C++ the derived part is gone by the time ~TForm runs. Runs once.
  void DestroyContents();

  int ClientWidth() const override;
  int ClientHeight() const override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition p) { position_ = p; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState s);
  bool KeyPreview = false;

  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control);

  // Shows the form disabling the other windows, runs a nested loop (through the dialog service)
  // until ModalResult is set, hides it and returns ModalResult. The close box gives mrCancel.
  int ShowModal();
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result);
  // Asks OnCloseQuery, runs OnClose; a modal form then ends with mrCancel, the main form ends the
  // program, any other is hidden.
  void Close();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnResize;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // Runs OnCreate (the form reader calls it once the form is read).
  void DoCreate();
  void Loaded() override;

  // Enter and Escape that the focused control does not take: Enter clicks the focused button or
  // else the first Default button, Escape the first Cancel button (depth first, in child order).
  // True when a button was clicked; a click that fails has shown its error box.
  bool DialogKey(win::WORD key, TControl* focused);
  // Gives the focus to ActiveControl or else to the first control in tab order that can take it.
  void SelectFirst();
  void TabOrderChanged();

  // The frame's size around the client area.
  int NonClientWidth() const;
  int NonClientHeight() const;

 protected:
  void TextChanged() override;
  void BoundsChanged() override;
  void VisibleChanged() override;
  void DestroyWindowTree();

 private:
  friend class TApplication;
  friend class FormWidgetAccess;
  void ApplyWindowFlags();
  void ApplyTabOrder();
  void PlaceOnScreen();
  void CloseRequested();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  TWinControl* activeControl_ = nullptr;
  bool modal_ = false;
  bool contentsDestroyed_ = false;
  bool placed_ = false;
  bool tabOrderDirty_ = true;
  TModalResult modalResult_ = mrNone;
};

class TApplication : public TComponent {
 public:
  // Use InitApplication / RunProgram; there is one application object.
  TApplication();
  ~TApplication() override;

  void Initialize() {}
  // Creates a form owned by the application; the first one becomes the main form.
  template <class F>
  void CreateForm(F*& reference) {
    reference = new F(this);
    FormCreated(reference);
  }
  // Shows the main form and runs the message loop until Terminate (or WM_QUIT).
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exitCode_; }
  // Serves what is waiting (Qt's events and the platform's queues) and returns.
  void ProcessMessages();

  TForm* MainForm() const { return mainForm_; }
  std::string Title() const;
  void SetTitle(const std::string& title);

  // The error box for an exception caught on the main thread: the message (with "." appended by
  // the platform's rule), the title as caption, an error icon and OK.
  void ShowException(std::exception_ptr e);
  // The "Application Error" box (worker threads, start-up and shut-down failures).
  void ShowApplicationError(std::exception_ptr e);
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

  // WM_QUIT reached a loop: every modal loop and the main loop end.
  void QuitReceived(int exitCode);

 private:
  friend class TForm;
  void FormCreated(TForm* form);
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  int exitCode_ = 0;
  bool hasTitle_ = false;
  std::string title_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

extern TApplication* Application;

// Creates Qt's application and ours once (the program's arguments may be omitted in tests).
TApplication& InitApplication(int argc = 0, char** argv = nullptr);
// A program's body: an exception escaping it is shown in the "Application Error" box and the
// program ends with exit code 1; otherwise the code of the loop.
int RunProgram(int argc, char** argv, const std::function<void()>& body);

// The component of `owner` with this name (without regard to case), or nullptr.
TComponent* FindComponent(const TComponent& owner, const std::string& name);

}  // namespace vcl
