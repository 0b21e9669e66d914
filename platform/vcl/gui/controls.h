// Controls: the base of every visible component, windowed controls that hold others, graphic
// controls that paint themselves through a canvas, and custom windowed controls with a canvas and
// the keyboard.
//
// Bounds are pixels relative to the parent's client area. Every change of bounds (property writes,
// streaming, alignment) goes through the virtual SetBounds. Texts are bytes in the code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/core/component.h"
#include "platform/vcl/core/method.h"
#include "platform/vcl/gui/graphics.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"

namespace vcl {

class TWinControl;
class TForm;
namespace detail {
struct Native;
class ControlAccess;
class CanvasHost;
class WindowHost;
}  // namespace detail

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Virtual key codes of the keyboard events.
inline constexpr win::WORD VK_BACK = 0x08;
inline constexpr win::WORD VK_TAB = 0x09;
inline constexpr win::WORD VK_RETURN = 0x0D;
inline constexpr win::WORD VK_SHIFT = 0x10;
inline constexpr win::WORD VK_CONTROL = 0x11;
inline constexpr win::WORD VK_MENU = 0x12;
inline constexpr win::WORD VK_PAUSE = 0x13;
inline constexpr win::WORD VK_CAPITAL = 0x14;
inline constexpr win::WORD VK_ESCAPE = 0x1B;
inline constexpr win::WORD VK_SPACE = 0x20;
inline constexpr win::WORD VK_PRIOR = 0x21;
inline constexpr win::WORD VK_NEXT = 0x22;
inline constexpr win::WORD VK_END = 0x23;
inline constexpr win::WORD VK_HOME = 0x24;
inline constexpr win::WORD VK_LEFT = 0x25;
inline constexpr win::WORD VK_UP = 0x26;
inline constexpr win::WORD VK_RIGHT = 0x27;
inline constexpr win::WORD VK_DOWN = 0x28;
inline constexpr win::WORD VK_INSERT = 0x2D;
inline constexpr win::WORD VK_DELETE = 0x2E;
inline constexpr win::WORD VK_NUMPAD0 = 0x60;
inline constexpr win::WORD VK_MULTIPLY = 0x6A;
inline constexpr win::WORD VK_ADD = 0x6B;
inline constexpr win::WORD VK_SUBTRACT = 0x6D;
inline constexpr win::WORD VK_DECIMAL = 0x6E;
inline constexpr win::WORD VK_DIVIDE = 0x6F;
inline constexpr win::WORD VK_F1 = 0x70;
inline constexpr win::WORD VK_NUMLOCK = 0x90;
inline constexpr win::WORD VK_SCROLL = 0x91;
inline constexpr win::WORD VK_OEM_4 = 0xDB;  // [ on a US keyboard
inline constexpr win::WORD VK_OEM_5 = 0xDC;  // backslash
inline constexpr win::WORD VK_OEM_6 = 0xDD;  // ]

using TKeyEvent = TMethod<void(TObject* Sender, win::WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = TMethod<void(TObject* Sender, char& Key)>;
using TMouseEvent = TMethod<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TMethod<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);
  // The form this control sits on (itself for a form), or nullptr.
  TForm* ParentForm() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  // The single funnel of every change of position and size.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  virtual void SetClientWidth(int w);
  virtual void SetClientHeight(int h);
  TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, with every parent visible, on a form that is shown.
  bool Showing() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Caption and Text are one value (the caption of a button, the content of an edit).
  virtual std::string Text() const { return text_; }
  virtual void SetText(const std::string& text);
  std::string Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);

  // Changing the font (any of its properties) clears ParentFont.
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // Runs OnClick.
  virtual void Click();

  // Invalidate: paint again later. Repaint: paint now (graphic and custom controls paint their
  // canvas before it returns); nothing while the control is not showing.
  virtual void Invalidate();
  virtual void Repaint();
  void BringToFront();
  void SendToBack();

  virtual bool IsWindowed() const { return false; }
  detail::Native* Native() const { return native_.get(); }

 protected:
  // The concrete control has put its widget into Native(); apply the common state to it.
  void WidgetCreated();

  virtual void TextChanged();
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  virtual void BoundsChanged();
  // Mouse, from the widget; the defaults run the events (and Click on a left release when the
  // control takes clicks from the mouse).
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void DblClick();
  // Labels, images and other graphic controls click on mouse release; buttons click by themselves.
  bool clicksFromMouse_ = false;
  // Font/colour taken from the parent now (ParentFont / ParentColor set).
  void TakeParentFont();
  void TakeParentColor();
  void ApplyGeometry();

 private:
  friend class TWinControl;
  friend class detail::ControlAccess;
  void FontPropertyChanged();

  std::unique_ptr<detail::Native> native_;
  TWinControl* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TAlign align_ = alNone;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  bool applyingParentFont_ = false;
  TCursor cursor_ = crDefault;
  std::string hint_;
  bool showHint_ = false;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }
  bool IsWindowed() const override { return true; }

  // The position in the parent's tab list; setting it moves the control there.
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  bool Focused() const;
  bool CanFocus() const;
  virtual void SetFocus();

  // The brush the control fills its background with (its Color).
  TBrush& Brush();

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // The focused control wants this key itself (Enter, Escape, Tab) rather than the form's dialog
  // handling (the default button, the cancel button, moving the focus).
  virtual bool WantsKey(win::WORD key) const { return false; }

  // Puts the aligned children in place.
  void AlignControls();
  // The area that aligned children share (the client rectangle less frames and captions).
  virtual TRect AlignRect() const { return ClientRect(); }

  // Called when the form's window tree is torn down, parents before children, before any control
  // is freed (the platform destroyed windows before the objects).
  virtual void DestroyWnd() {}

 protected:
  virtual void ChildInserted(TControl* child);
  virtual void ChildRemoved(TControl* child);
  void ColorChanged() override;
  void FontChanged() override;
  void BoundsChanged() override;
  virtual void DoEnter();
  virtual void DoExit();

 private:
  friend class TControl;
  friend class TForm;
  friend class detail::ControlAccess;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  bool tabStop_ = false;
  bool aligning_ = false;
  TBrush brush_;
};

// A windowless control that paints itself through its canvas (a backing image the size of the
// control, shown by its widget).
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  TCanvas& Canvas();
  void Repaint() override;
  void Invalidate() override;

 protected:
  virtual void Paint() {}
  void BoundsChanged() override;

 private:
  friend class detail::ControlAccess;
  std::unique_ptr<detail::CanvasHost> host_;
};

// What a custom control asks of its window before the window is made.
struct TCreateParams {
  std::string WinClassName;  // a registered window class; empty: the platform's class for controls
  // GWL_STYLE: WS_BORDER (a one-pixel line around the client), WS_HSCROLL, WS_VSCROLL and the
  // class's own low 16 bits.
  win::DWORD Style = 0;
  win::DWORD ExStyle = 0;  // WS_EX_CLIENTEDGE: a sunken two-pixel edge around the client
};

// A windowed control that paints itself through its canvas and takes the keyboard.
//
// It may also have a window of the platform's window table (Handle, made on first use): the
// window's procedure is the one of the class that CreateParams names, and the control subclasses
// it, so WndProc sees every message first (the control's own sends, posts and timers, and the
// widget's paints, keys, mouse, focus and size changes as WM_ messages) and passes on to the
// class's procedure what it does not handle. With a window, painting goes through WM_PAINT with the
// update area (window_api.h); without one the control paints the whole image through Paint.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  TCanvas& Canvas();
  void Repaint() override;
  void Invalidate() override;
  bool WantsKey(win::WORD key) const override;
  void SetFocus() override;
  int ClientWidth() const override;
  int ClientHeight() const override;

  // The window, created on first use (CreateParams, the window with WM_CREATE, then CreateWnd).
  win::HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }
  // Destroys the window (WM_DESTROY, WM_NCDESTROY through WndProc); nothing when there is none.
  void DestroyHandle();
  // Destroys the window and makes a new one (a new handle) with fresh parameters.
  void RecreateWnd();
  void DestroyWnd() override { DestroyHandle(); }

 protected:
  virtual void Paint() {}
  // Keyboard, from the widget; the defaults run the events. KeyPress follows a KeyDown that left
  // Key non-zero and produced a character (in the code page).
  virtual void KeyDown(win::WORD& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void KeyUp(win::WORD& key, TShiftState shift);
  void BoundsChanged() override;
  void EnabledChanged() override;
  // Take Enter, Escape, Tab and the arrows instead of the form.
  bool wantAllKeys_ = false;

  virtual void CreateParams(TCreateParams& params);
  // Runs once the window exists (after its WM_CREATE).
  virtual void CreateWnd() {}
  // Every message to the window comes here first. The default runs the inherited key and mouse
  // events for the key and button messages (a key zeroed by OnKeyDown / OnKeyPress goes no
  // further), then passes the message on with DefaultHandler.
  virtual win::LRESULT WndProc(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  // The class's window procedure.
  win::LRESULT DefaultHandler(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

 private:
  friend class detail::ControlAccess;
  friend class detail::WindowHost;
  static win::LRESULT SubclassProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
  std::unique_ptr<detail::CanvasHost> host_;
  std::unique_ptr<detail::WindowHost> window_;
  win::HWND handle_ = 0;
  win::WNDPROC classProc_ = nullptr;
  bool creatingHandle_ = false;
};

}  // namespace vcl
