// Private to the GUI backend: conversions between our types and Qt's, font faces, backing images.
#include "platform/vcl/gui/qt_bridge.h"

#include <QGuiApplication>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/rtl/codepage.h"
#include "platform/vcl/core/application_hooks.h"

namespace vcl::detail {

QRgb ToQRgb(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

QColor ToQColor(TColor color) { return QColor(ToQRgb(color)); }

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

QString ToQString(std::string_view ansi) { return QString::fromStdString(rtl::AnsiToUtf8(ansi)); }

std::string FromQString(const QString& text) { return rtl::Utf8ToAnsi(text.toStdString()); }

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool EndsWith(const std::string& s, const char* suffix) {
  const std::string suf(suffix);
  return s.size() >= suf.size() && s.compare(s.size() - suf.size(), suf.size(), suf) == 0;
}

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";
constexpr const char* kSerif = "DejaVu Serif";
constexpr const char* kThai = "Loma";         // TLWG's sans face, for Thai UI text
constexpr const char* kThaiSerif = "Norasi";  // TLWG's serif face, for the looped Thai display faces

bool IsThaiFace(const std::string& face) {
  static const char* const kThaiFaces[] = {"angsana", "browallia", "cordia",  "dillenia",  "eucrosia",
                                           "freesia", "iris",      "jasmine", "kodchiang", "lily"};
  if (EndsWith(face, "upc") || EndsWith(face, "dse")) return true;
  return std::any_of(std::begin(kThaiFaces), std::end(kThaiFaces),
                     [&](const char* p) { return StartsWith(face, p); });
}

bool IsFixedFace(const std::string& face) {
  static const char* const kFixed[] = {"terminal",       "fixedsys", "courier",
                                       "lucida console", "consolas", "system fixed"};
  return face.find("mono") != std::string::npos ||
         std::any_of(std::begin(kFixed), std::end(kFixed),
                     [&](const char* p) { return StartsWith(face, p); });
}

bool IsSerifFace(const std::string& face) {
  static const char* const kSerifFaces[] = {"times",        "georgia",  "garamond",
                                            "book antiqua", "palatino", "serif"};
  return std::any_of(std::begin(kSerifFaces), std::end(kSerifFaces),
                     [&](const char* p) { return StartsWith(face, p); });
}

}  // namespace

int FontPixelSize(const TFont& font) {
  // Larger than any screen; a stored height beyond it is shown at this size.
  constexpr std::int64_t kLargest = 4096;
  const std::int64_t h = font.Height();
  if (h < 0) return static_cast<int>(std::min(-h, kLargest));
  if (h > 0)
    return static_cast<int>(
        std::clamp<std::int64_t>(h * 100 / 117, 1, kLargest));  // a cell height: take off DejaVu's leading
  return 11;
}

QFont ToQFont(const TFont& font) {
  const std::string face = Lower(font.Name());
  QStringList families;
  if (IsFixedFace(face) || font.Pitch() == fpFixed) {
    families << kMono;
  } else if (font.Charset() == THAI_CHARSET || IsThaiFace(face)) {
    families << (IsThaiFace(face) ? kThaiSerif : kThai) << kSans;
  } else if (IsSerifFace(face)) {
    families << kSerif;
  } else {
    families << kSans;
  }
  families << kThai;  // Thai characters in any text fall back to a Thai face

  QFont q;
  q.setFamilies(families);
  q.setPixelSize(FontPixelSize(font));
  q.setBold((font.Style() & fsBold) != 0);
  q.setItalic((font.Style() & fsItalic) != 0);
  q.setUnderline((font.Style() & fsUnderline) != 0);
  q.setStrikeOut((font.Style() & fsStrikeOut) != 0);
  // The stored layouts were made for a narrow bitmap face whose glyphs sit on whole pixels: the
  // sans faces take DejaVu Sans Condensed, the narrowest DejaVu, hinted fully so that every
  // advance is a whole pixel whatever the display's own settings. Normal DejaVu Sans (or a face
  // scaled to semi-condensed) leaves "BR115200" 7 pixels short of a 50-pixel status panel.
  if (families.front() == kSans) {
    q.setStretch(QFont::Condensed);
    q.setHintingPreference(QFont::PreferFullHinting);
  } else if (face.find("narrow") != std::string::npos || face.find("condensed") != std::string::npos) {
    q.setStretch(QFont::Condensed);
  }
  if (families.front() == kMono) q.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
  return q;
}

void SetEntryColor(QWidget* widget, TColor color) {
  if (widget == nullptr) return;
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Base, ToQColor(color));
  widget->setPalette(pal);
}

void RaiseWindow(QWidget* window) {
  static const bool canRaise = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (canRaise) window->raise();
  window->activateWindow();
}

void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    try {
      HandleException(std::current_exception());
    } catch (...) {
      // The error box itself failed; nothing more can be shown.
    }
  }
}

namespace {
constexpr const char* kControlProperty = "vclControl";
}

TControl* ControlOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QVariant v = w->property(kControlProperty);
    if (v.isValid()) return static_cast<TControl*>(v.value<void*>());
  }
  return nullptr;
}

void SetControlOf(QWidget* widget, TControl* control) {
  widget->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(control)));
}

}  // namespace vcl::detail
