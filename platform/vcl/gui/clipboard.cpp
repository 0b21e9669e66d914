// The clipboard: the text kept here and mirrored to Qt's clipboard through the code page.
#include "platform/vcl/gui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>

#include "platform/vcl/gui/qt_bridge.h"

namespace vcl {

namespace {

// This state is shared by every clipboard function. The open flag gates emptying and setting, and
// the block is the last one handed over, which the clipboard owns and frees when it is replaced or
// emptied.
struct ClipboardState {
  bool open = false;
  win::HGLOBAL block = 0;
  std::string text;  // what this program put there last
};

ClipboardState& State() {
  static ClipboardState state;
  return state;
}

}  // namespace

win::BOOL OpenClipboard(win::HWND) {
  ClipboardState& s = State();
  // Opens do not nest: a second open fails until CloseClipboard is called.
  if (s.open) return win::FALSE;
  s.open = true;
  return win::TRUE;
}

win::BOOL CloseClipboard() {
  ClipboardState& s = State();
  if (!s.open) return win::FALSE;
  s.open = false;
  return win::TRUE;
}

win::BOOL EmptyClipboard() {
  ClipboardState& s = State();
  if (!s.open) return win::FALSE;
  if (s.block != 0) win::GlobalFree(s.block);
  s.block = 0;
  s.text.clear();
  // Emptying also clears Qt's clipboard, but only when a GUI application exists.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) app->clipboard()->clear();
  return win::TRUE;
}

win::HGLOBAL SetClipboardData(win::UINT format, win::HGLOBAL block) {
  ClipboardState& s = State();
  if (!s.open || format != CF_TEXT) return 0;
  const auto* bytes = static_cast<const char*>(win::GlobalLock(block));
  if (bytes == nullptr) return 0;
  const std::size_t size = win::GlobalSize(block);
  // strnlen bounds the read by the block's size, so a block without a NUL yields all its bytes.
  const std::size_t len = strnlen(bytes, size);
  std::string text(bytes, len);
  win::GlobalUnlock(block);
  // Setting the same block again keeps it instead of freeing it.
  if (s.block != 0 && s.block != block) win::GlobalFree(s.block);
  s.block = block;
  s.text = text;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    app->clipboard()->setText(detail::ToQString(text));
  return block;
}

std::string ClipboardText() {
  ClipboardState& s = State();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    const QString theirs = app->clipboard()->text();
    // If Qt's text differs from ours, another program has set it since, so its text is converted
    // and returned instead.
    if (theirs != detail::ToQString(s.text)) return detail::FromQString(theirs);
  }
  return s.text;
}

}  // namespace vcl
