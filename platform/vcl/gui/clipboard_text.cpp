// The clipboard as text, over Qt's clipboard.
#include "platform/vcl/gui/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/qt_bridge.h"

namespace vcl {

namespace {
QClipboard* OpenClipboard() {
  // Only a QGuiApplication has a clipboard; with no application, or only a core one, this throws.
  QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                              ? QGuiApplication::clipboard()
                              : nullptr;
  if (clipboard == nullptr) throw rtl::Exception("Cannot open clipboard");
  return clipboard;
}
}  // namespace

void ClipboardSetText(const std::string& bytes) {
  // When there is no NUL, find returns npos and substr keeps the whole string.
  const std::string text = bytes.substr(0, bytes.find('\0'));
  OpenClipboard()->setText(detail::ToQString(text));
}

std::string ClipboardText() { return detail::FromQString(OpenClipboard()->text()); }

}  // namespace vcl
