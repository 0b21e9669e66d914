// Runs every message box, file dialog and modal form, and lets tests script them.
#include "platform/vcl/gui/dialog_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/dialog_service_qt.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/window_host_qt.h"

namespace vcl {

namespace {

// The responder installed by SetModalResponder. Run copies it when each session starts, so
// replacing it while a modal is up changes only modals opened afterwards.
ModalResponder g_responder;
// Watchdog time in milliseconds. Run arms the watchdog only when this is above zero, so zero or a
// negative value turns it off.
int g_watchdogMs = 0;

// One running modal. Every lambda connected to its widget, the responder call and the watchdog
// capture the shared_ptr, so a signal that fires late still finds a live session, whose open flag
// is by then false.
class Session : public ModalSession {
 public:
  ModalKind kind = ModalKind::MessageBox;
  std::string caption;
  std::string text;
  unsigned flags = 0;
  TForm* form = nullptr;
  TOpenDialog* dialog = nullptr;
  QPointer<QWidget> widget;
  // Points at the QEventLoop on Run's stack only while Run is looping. It is null before and
  // after, and Finish checks for that.
  QEventLoop* loop = nullptr;
  // Turns false once, in Finish. From then on Answer, AnswerFile and Finish do nothing.
  bool open = true;
  int result = 0;
  std::string chosenFile;

  ModalKind Kind() const override { return kind; }
  std::string Caption() const override { return caption; }
  std::string Text() const override { return text; }
  unsigned Flags() const override { return flags; }
  TForm* Form() const override { return form; }
  TOpenDialog* FileDialog() const override { return dialog; }
  bool Open() const override { return open; }

  // The first caller fixes the result, and later calls are ignored. Exiting the loop lets Run's
  // while test see open as false. Called before Run has a loop, as RunModalForm does when OnShow
  // already set a result, it only marks the session done, and Run then returns without executing
  // the loop.
  void Finish(int r) {
    if (!open) return;
    open = false;
    result = r;
    if (loop != nullptr) loop->exit(0);
  }

  void Answer(int r) override {
    if (!open) return;
    // The result goes onto the TForm first, so the form's ModalResult matches what the session
    // ends with.
    if (kind == ModalKind::Form && form != nullptr) {
      form->SetModalResult(r);  // ends the session through ModalFormAnswered
      Finish(r);
      return;
    }
    // An IDOK from a test that never called AnswerFile keeps whatever the Qt dialog has selected.
    // With nothing selected, chosenFile stays empty and RunFileDialog returns false.
    if ((kind == ModalKind::OpenDialog || kind == ModalKind::SaveDialog) && r == IDOK && chosenFile.empty()) {
      if (auto* fd = qobject_cast<QFileDialog*>(widget.data());
          fd != nullptr && !fd->selectedFiles().isEmpty())
        chosenFile = fd->selectedFiles().front().toStdString();
    }
    Finish(r);
  }

  void AnswerFile(const std::string& path) override {
    // Only file dialogs have dialog set, so on a message box or a form this does nothing.
    if (!open || dialog == nullptr) return;
    chosenFile = path;
    Finish(IDOK);
  }

  bool SaveScreenshot(const std::string& path) const override {
    // Passing the caption makes SaveWidgetPng draw a title bar. If the widget has already been
    // destroyed, the QPointer yields null and the result is false.
    return detail::SaveWidgetPng(widget.data(), path, &caption);
  }
};

// The sessions now inside Run, outermost first. ModalDepth counts them, and ModalFormAnswered and
// EndAllModals search them.
std::vector<std::shared_ptr<Session>> g_sessions;

// Shows the widget modally if the caller has not, hands the session to the responder, and runs a
// nested event loop until Finish clears open. Returns the session's result.
int Run(const std::shared_ptr<Session>& s) {
  QEventLoop loop;
  s->loop = &loop;
  // Registered before the responder or watchdog can fire, so EndAllModals and ModalFormAnswered
  // can reach it from inside those callbacks.
  g_sessions.push_back(s);
  if (QWidget* w = s->widget.data(); w != nullptr && !w->isVisible()) {
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    detail::RaiseWindow(w);
  }
  // The zero-delay timer belongs to the loop, so the responder is called only once the nested loop
  // is running and the window is up. It is skipped if something already ended the session.
  if (g_responder) {
    ModalResponder responder = g_responder;
    QTimer::singleShot(0, &loop, [s, responder] {
      if (s->open) detail::Guarded([&] { responder(s); });
    });
  }
  // A stack timer dies when Run returns, so the watchdog of a session answered in time can never
  // fire later.
  QTimer watchdog;
  if (g_watchdogMs > 0) {
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [s] {
      std::fprintf(stderr, "modal window \"%s\" was not answered in time\n", s->caption.c_str());
      s->Finish(0);
    });
    watchdog.start(g_watchdogMs);
  }
  while (s->open) loop.exec();
  // Clearing the pointer keeps a later Finish from exiting a QEventLoop that no longer exists.
  s->loop = nullptr;
  // Removal is by pointer identity. Nested sessions are already gone, because their Run calls
  // returned before this one.
  g_sessions.erase(std::remove(g_sessions.begin(), g_sessions.end(), s), g_sessions.end());
  // Only hidden here. Message boxes and file dialogs are deleted by their callers with
  // deleteLater, while form widgets are kept.
  if (QWidget* w = s->widget.data()) w->hide();
  return s->result;
}

// A modal is opening: a drag under way (a selection, a held button) ends before it takes the mouse.
std::shared_ptr<Session> NewSession(ModalKind kind, const std::string& caption) {
  detail::CancelModeForModal();
  auto s = std::make_shared<Session>();
  s->kind = kind;
  s->caption = caption;
  return s;
}

// A new box or dialog is parented to the innermost modal widget when there is one, so a box opened
// from a modal form belongs to that form.
QWidget* ActiveWindow() {
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  return QApplication::activeWindow();
}

// Any button not listed here gives IDCANCEL.
int IdOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Abort:
      return IDABORT;
    case QMessageBox::Retry:
      return IDRETRY;
    case QMessageBox::Ignore:
      return IDIGNORE;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

// "All files|*.*|Text|*.txt;*.log" as Qt's name filters ("*.*" is every file, as on the platform).
QStringList NameFilters(const std::string& filter) {
  QStringList parts = detail::ToQString(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == "*.*") p = "*";
    }
    out << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return out;
}

}  // namespace

void SetModalResponder(ModalResponder responder) { g_responder = std::move(responder); }
void SetModalWatchdog(int milliseconds) { g_watchdogMs = milliseconds; }
int ModalDepth() { return static_cast<int>(g_sessions.size()); }

namespace detail {

int RunMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  auto s = NewSession(ModalKind::MessageBox, caption);
  s->text = text;
  s->flags = flags;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The low nibble of flags picks the buttons and the next nibble picks the icon.
  // MB_YESNO|MB_ICONQUESTION (0x24) gives Yes and No with a question icon, and an unknown icon
  // value leaves no icon.
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONQUESTION:
      icon = QMessageBox::Question;
      break;
    case MB_ICONWARNING:
      icon = QMessageBox::Warning;
      break;
    case MB_ICONINFORMATION:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  // What the box returns when it closes without a button click: IDCANCEL for the sets with Cancel,
  // IDABORT for abort/retry/ignore, IDNO for yes/no, and IDOK for OK alone.
  int closeAnswer = IDOK;
  switch (flags & 0x0F) {
    case MB_OKCANCEL:
      buttons = QMessageBox::Ok | QMessageBox::Cancel;
      closeAnswer = IDCANCEL;
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      closeAnswer = IDABORT;
      break;
    case MB_YESNOCANCEL:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      closeAnswer = IDCANCEL;
      break;
    case MB_YESNO:
      buttons = QMessageBox::Yes | QMessageBox::No;
      closeAnswer = IDNO;
      break;
    case MB_RETRYCANCEL:
      buttons = QMessageBox::Retry | QMessageBox::Cancel;
      closeAnswer = IDCANCEL;
      break;
    default:
      break;
  }
  auto* box = new QMessageBox(icon, ToQString(caption), ToQString(text), buttons, ActiveWindow());
  box->setTextFormat(Qt::PlainText);
  const QList<QAbstractButton*> all = box->buttons();
  // MB_DEFBUTTON3 wins over MB_DEFBUTTON2. The index counts buttons in the order box->buttons()
  // returns them, and one past the end is ignored, as with MB_DEFBUTTON3 on OK/Cancel.
  const int def = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
  if (def < all.size()) box->setDefaultButton(qobject_cast<QPushButton*>(all[def]));
  s->widget = box;
  QObject::connect(box, &QMessageBox::buttonClicked,
                   [s, box](QAbstractButton* b) { s->Finish(IdOf(box->standardButton(b))); });
  // A button click's Finish comes first, so closeAnswer counts only when the box closed another
  // way.
  QObject::connect(box, &QMessageBox::finished, [s, closeAnswer](int) { s->Finish(closeAnswer); });
  const int result = Run(s);
  box->deleteLater();
  return result;
}

bool RunFileDialog(TOpenDialog& dialog) {
  const bool save = dialog.IsSaveDialog();
  // An empty Title gives "Save As" or "Open" by dialog kind, and the session's caption is that
  // title.
  const std::string title = !dialog.Title.empty() ? dialog.Title : save ? "Save As" : "Open";
  auto s = NewSession(save ? ModalKind::SaveDialog : ModalKind::OpenDialog, title);
  s->dialog = &dialog;
  auto* fd = new QFileDialog(ActiveWindow(), ToQString(title));
  // Qt's own dialog widget is used, so widget holds a QFileDialog that Answer's selectedFiles and
  // SaveScreenshot's grab can work on.
  fd->setOption(QFileDialog::DontUseNativeDialog, true);
  fd->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Opening requires an existing file; saving accepts any name.
  fd->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = NameFilters(dialog.Filter);
  if (!filters.isEmpty()) {
    fd->setNameFilters(filters);
    // FilterIndex is 1-based and clamped into range. With two filters, 0 selects the first and 5
    // the second.
    fd->selectNameFilter(
        filters.value(std::clamp(dialog.FilterIndex, 1, static_cast<int>(filters.size())) - 1));
  }
  const QString current = QString::fromStdString(dialog.FileName);
  // InitialDir wins; otherwise the dialog opens in the directory of the current FileName.
  if (!dialog.InitialDir.empty())
    fd->setDirectory(QString::fromStdString(dialog.InitialDir));
  else if (!current.isEmpty())
    fd->setDirectory(QFileInfo(current).absolutePath());
  if (!current.isEmpty()) fd->selectFile(QFileInfo(current).fileName());
  if (!dialog.DefaultExt.empty()) fd->setDefaultSuffix(QString::fromStdString(dialog.DefaultExt));
  s->widget = fd;
  QObject::connect(fd, &QFileDialog::accepted, [s, fd] {
    // Only the first selected file is kept.
    if (!fd->selectedFiles().isEmpty()) s->chosenFile = fd->selectedFiles().front().toStdString();
    s->Finish(IDOK);
  });
  QObject::connect(fd, &QFileDialog::rejected, [s] { s->Finish(IDCANCEL); });
  const int result = Run(s);
  // Read before deletion. indexOf gives -1 when no filter matches, so filterIndex is 0 and
  // FilterIndex is left alone.
  const int filterIndex = static_cast<int>(filters.indexOf(fd->selectedNameFilter())) + 1;
  fd->deleteLater();
  // Cancel, a watchdog 0 or an empty selection returns false and leaves FileName and FilterIndex
  // as they were.
  if (result != IDOK || s->chosenFile.empty()) return false;
  dialog.FileName = s->chosenFile;
  if (filterIndex > 0) dialog.FilterIndex = filterIndex;
  return true;
}

// The form is hidden and made application-modal before SetVisible shows it, so it appears modal at
// once.
void RunModalForm(TForm& form) {
  auto s = NewSession(ModalKind::Form, form.Caption());
  s->form = &form;
  QWidget* w = WidgetOf(&form);
  s->widget = w;
  w->hide();
  w->setWindowModality(Qt::ApplicationModal);
  form.SetVisible(true);
  if (form.ModalResult() != mrNone) s->Finish(form.ModalResult());  // ended in OnShow
  // The outcome is not returned; callers read it from the form's ModalResult.
  Run(s);
  w->hide();
  // Put back to non-modal so the same form can later be shown modelessly.
  w->setWindowModality(Qt::NonModal);
}

// Ends every running session for this form with the form's current modal result.
void ModalFormAnswered(TForm& form) {
  for (const auto& s : g_sessions)
    if (s->form == &form) s->Finish(form.ModalResult());
}

void EndAllModals() {
  // Works on a copy so that changes to g_sessions made while sessions end cannot disturb the
  // iteration.
  const auto sessions = g_sessions;
  for (const auto& s : sessions) {
    // Forms end with mrCancel set on both the form and the session. Boxes and file dialogs end
    // with 0, which a file dialog treats as no file chosen.
    if (s->kind == ModalKind::Form && s->form != nullptr) {
      s->form->SetModalResult(mrCancel);
      s->Finish(mrCancel);
    } else {
      s->Finish(0);
    }
  }
}

bool SaveWidgetPng(QWidget* widget, const std::string& path, const std::string* caption) {
  if (widget == nullptr) return false;
  const QPixmap client = widget->grab();
  if (caption == nullptr) return client.save(QString::fromStdString(path), "PNG");
  // A classic window frame: a raised border and a gradient title bar with the close box.
  const int border = 3, title = 19;
  // Example: a 200x100 client gives a 206x125 image, with 3 pixels of border on each side and 19
  // for the title.
  QImage framed(client.width() + 2 * border, client.height() + 2 * border + title, QImage::Format_RGB32);
  framed.fill(ToQColor(clBtnFace));
  QPainter p(&framed);
  const QRect outer = framed.rect();
  p.setPen(ToQColor(cl3DLight));
  p.drawLine(outer.topLeft(), outer.topRight());
  p.drawLine(outer.topLeft(), outer.bottomLeft());
  p.setPen(ToQColor(cl3DDkShadow));
  p.drawLine(outer.bottomLeft(), outer.bottomRight());
  p.drawLine(outer.topRight(), outer.bottomRight());
  p.setPen(Qt::white);
  p.drawLine(outer.left() + 1, outer.top() + 1, outer.right() - 1, outer.top() + 1);
  p.drawLine(outer.left() + 1, outer.top() + 1, outer.left() + 1, outer.bottom() - 1);
  p.setPen(ToQColor(clBtnShadow));
  p.drawLine(outer.left() + 1, outer.bottom() - 1, outer.right() - 1, outer.bottom() - 1);
  p.drawLine(outer.right() - 1, outer.top() + 1, outer.right() - 1, outer.bottom() - 1);
  // The bar is one pixel shorter than title, leaving a row of button-face colour between it and
  // the client.
  const QRect bar(border, border, client.width(), title - 1);
  QLinearGradient gradient(bar.topLeft(), bar.topRight());
  gradient.setColorAt(0, QColor(10, 36, 106));
  gradient.setColorAt(1, QColor(166, 202, 240));
  p.fillRect(bar, gradient);
  QFont f = ToQFont(TFont());
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  // The 22-pixel right inset keeps the caption text clear of the close box.
  p.drawText(bar.adjusted(4, 0, -22, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQString(*caption));
  // The box is 16x14 and ends one pixel short of the bar's right edge.
  const QRect close(bar.right() - 17, bar.top() + 2, 16, 14);
  p.fillRect(close, ToQColor(clBtnFace));
  p.setPen(Qt::white);
  p.drawLine(close.topLeft(), close.topRight());
  p.drawLine(close.topLeft(), close.bottomLeft());
  p.setPen(ToQColor(cl3DDkShadow));
  p.drawLine(close.bottomLeft(), close.bottomRight());
  p.drawLine(close.topRight(), close.bottomRight());
  p.setPen(QPen(Qt::black, 1.6));
  p.setRenderHint(QPainter::Antialiasing);
  p.drawLine(close.left() + 4, close.top() + 3, close.right() - 4, close.bottom() - 3);
  p.drawLine(close.right() - 4, close.top() + 3, close.left() + 4, close.bottom() - 3);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The grabbed client is placed under the title bar, inside the border.
  p.drawPixmap(border, border + title, client);
  p.end();
  return framed.save(QString::fromStdString(path), "PNG");
}

}  // namespace detail

}  // namespace vcl
