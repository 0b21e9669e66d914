// The application object: Qt's loop with the platform's message queues drained in it (and in every
// nested loop), the error boxes, the dialog keys.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/vcl/gui/control_access_qt.h"
#include "platform/vcl/gui/dialog_service_qt.h"
#include "platform/vcl/gui/dialogs.h"
#include "platform/vcl/gui/forms.h"
#include "platform/win/messages.h"
#include "platform/win/sound.h"
#include "platform/win/thread.h"

#if defined(__SANITIZE_ADDRESS__)
// The font configuration library drops a cache block it keeps to the end; it is not ours to free.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

namespace vcl {

TApplication* Application = nullptr;

namespace {

const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Drains the main thread's platform queue whenever work arrives (from any thread) and when the
// next window timer is due. Posted Qt events reach every loop, nested ones included.
class MessagePump : public QObject {
 public:
  MessagePump() {
    timer_.setSingleShot(true);
    // A coarse timer may wake the loop a few milliseconds before the window timer is due: the
    // pass finds nothing to do and the loop wakes again for the rest.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Drain(); });
    soon_.setSingleShot(true);
    QObject::connect(&soon_, &QTimer::timeout, this, [this] { Drain(); });
  }

  // Any thread. Work queued by the main thread itself (a handler posting to its own window, a
  // drain handing back to Qt) is taken up by a zero timer: a posted event would also write to the
  // loop's wake-up descriptor, and the loop read it back, for a thread that is awake anyway.
  void Schedule() {
    if (scheduled_.exchange(true)) return;
    if (win::IsMainThread())
      soon_.start(0);
    else
      QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
  }

  void Drain() {
    scheduled_.store(false);
    // A message may open a modal box (or any nested loop), and this drain ends only when it closes:
    // the timer must stand for the next window timer before anything is dispatched, as it must
    // again whenever a WM_TIMER taken lets its timer count once more.
    ArmAhead();
    win::MSG msg;
    const auto start = std::chrono::steady_clock::now();
    for (int served = 0;; ++served) {
      // Let Qt's own events (keys, clicks, paints) in between, after a number of messages or a
      // slice of time (a port's notices can keep coming for as long as its far end floods it); the
      // rest comes next time round.
      if (served == kBatch || (served % 8 == 7 && std::chrono::steady_clock::now() - start > kSlice)) {
        Schedule();
        break;
      }
      win::BOOL got = win::FALSE;
      detail::Guarded([&] { got = win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE); });
      if (!got) break;
      if (msg.message == win::WM_QUIT) {
        if (Application != nullptr) Application->QuitReceived(static_cast<int>(msg.wParam));
        break;
      }
      if (msg.message == win::WM_TIMER) ArmAhead();
      detail::Guarded([&] {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
      });
    }
    const int next = win::MillisecondsUntilNextTimer();
    if (next >= 0)
      timer_.start(next);
    else
      timer_.stop();
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != kDrainEvent) return QObject::event(e);
    Drain();
    return true;
  }

 private:
  // Leaves a timer that fires in time alone: only the drain's end sets it exactly.
  void ArmAhead() {
    const int next = win::MillisecondsUntilNextTimer();
    if (next >= 0 && (!timer_.isActive() || timer_.remainingTime() > next)) timer_.start(next);
  }

  static constexpr int kBatch = 500;
  static constexpr auto kSlice = std::chrono::milliseconds(5);
  std::atomic<bool> scheduled_{false};
  QTimer timer_;
  QTimer soon_;
};

// Enter and Escape on a form: unless the focused control takes the key, the form's Default or
// Cancel button is pressed.
class DialogKeyFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    const int key = ke->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
    if ((ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr) return false;
    TControl* control = detail::ControlOf(w);
    if (control == nullptr) return false;
    TForm* form = control->ParentForm();
    if (form == nullptr || w->window() != detail::WidgetOf(form)) return false;  // popups keep their keys
    const win::WORD vk = key == Qt::Key_Escape ? VK_ESCAPE : VK_RETURN;
    if (auto* wc = dynamic_cast<TWinControl*>(control); wc != nullptr && wc->WantsKey(vk)) return false;
    bool handled = false;
    detail::Guarded([&] { handled = form->DialogKey(vk, control); });
    return handled;
  }
};

// The pump lives as long as the process: worker threads may still wake it while we shut down.
MessagePump* g_pump = nullptr;

std::string MessageOf(std::exception_ptr e, bool applicationError) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return applicationError ? ApplicationErrorText(ex) : ErrorBoxText(ex);
  } catch (...) {
    return applicationError ? ApplicationErrorText(rtl::Exception("Unknown exception"))
                            : std::string("Unknown exception.");
  }
}

// True while the QApplication is made: a fatal message from Qt then means that no window system
// could be reached. Qt would abort with advice to reinstall; the program says what is missing and
// ends as a failed start does, with code 1.
bool g_startingQt = false;

[[noreturn]] void NoDisplay() {
  const char* display = std::getenv("DISPLAY");
  std::fprintf(
      stderr,
      "%s: cannot show its window: no display could be opened (DISPLAY=\"%s\"; Qt's reason is above).\n"
      "Run it in a desktop session, over \"ssh -X\", or under a virtual display (xvfb-run).\n",
      ApplicationTitle().c_str(), display != nullptr ? display : "");
  std::fflush(stderr);
  std::_Exit(1);
}

// The offscreen platform (tests, screenshots) cannot raise or size windows; its notes about that
// say nothing useful. Everything else goes to Qt's usual output.
QtMessageHandler g_qtDefaultHandler = nullptr;
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && g_startingQt) NoDisplay();
  if (message.startsWith(QLatin1String("This plugin does not support")) ||
      message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
    return;
  if (g_qtDefaultHandler != nullptr) g_qtDefaultHandler(type, context, message);
}

void StyleApplication() {
  if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(fusion);
  QPalette pal = QApplication::palette();
  const QColor face = detail::ToQColor(clBtnFace);
  pal.setColor(QPalette::Window, face);
  pal.setColor(QPalette::Button, face);
  pal.setColor(QPalette::Base, detail::ToQColor(clWindow));
  pal.setColor(QPalette::AlternateBase, face);
  pal.setColor(QPalette::Highlight, detail::ToQColor(clHighlight));
  pal.setColor(QPalette::HighlightedText, detail::ToQColor(clHighlightText));
  pal.setColor(QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::ButtonText, Qt::black);
  pal.setColor(QPalette::Text, Qt::black);
  pal.setColor(QPalette::Light, detail::ToQColor(clBtnHighlight));
  pal.setColor(QPalette::Midlight, detail::ToQColor(cl3DLight));
  pal.setColor(QPalette::Mid, detail::ToQColor(clBtnShadow));
  pal.setColor(QPalette::Dark, detail::ToQColor(clBtnShadow));
  pal.setColor(QPalette::Shadow, detail::ToQColor(cl3DDkShadow));
  pal.setColor(QPalette::Disabled, QPalette::WindowText, detail::ToQColor(clGrayText));
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, detail::ToQColor(clGrayText));
  pal.setColor(QPalette::Disabled, QPalette::Text, detail::ToQColor(clGrayText));
  QApplication::setPalette(pal);
  QApplication::setFont(detail::ToQFont(TFont()));
}

}  // namespace

struct TApplication::Impl {
  QEventLoop* mainLoop = nullptr;
  DialogKeyFilter keys;
};

TApplication::TApplication() : TComponent(nullptr), impl_(std::make_unique<Impl>()) {
  win::SetMainThread();
  if (g_pump == nullptr) g_pump = new MessagePump();
  MessagePump* pump = g_pump;
  win::SetMainQueueWakeHook([pump] { pump->Schedule(); });
  SetHandleExceptionHook([](std::exception_ptr e) {
    if (Application != nullptr) Application->ShowException(e);
  });
  // A worker's exception is shown on the main thread; the worker goes on at once.
  win::SetThreadExceptionHook([pump](std::exception_ptr e) {
    QMetaObject::invokeMethod(
        pump,
        [e] {
          if (Application != nullptr) Application->ShowApplicationError(e);
        },
        Qt::QueuedConnection);
  });
  qApp->installEventFilter(&impl_->keys);
  qApp->setQuitOnLastWindowClosed(false);
  pump->Schedule();
}

TApplication::~TApplication() {
  qApp->removeEventFilter(&impl_->keys);
  SetHandleExceptionHook(nullptr);
  win::SetThreadExceptionHook(nullptr);
  win::SetMainQueueWakeHook(nullptr);
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (Application == this) Application = nullptr;
}

void TApplication::FormCreated(TForm* form) {
  if (mainForm_ == nullptr) mainForm_ = form;
}

void TApplication::Run() {
  if (mainForm_ != nullptr) mainForm_->Show();
  g_pump->Schedule();
  QEventLoop loop;
  impl_->mainLoop = &loop;
  while (!terminated_) loop.exec();
  impl_->mainLoop = nullptr;
}

void TApplication::Terminate() { win::PostQuitMessage(0); }

void TApplication::QuitReceived(int exitCode) {
  terminated_ = true;
  exitCode_ = exitCode;
  detail::EndAllModals();
  if (impl_->mainLoop != nullptr) impl_->mainLoop->exit(exitCode);
}

void TApplication::ProcessMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  g_pump->Drain();
}

std::string TApplication::Title() const { return hasTitle_ ? title_ : ApplicationTitle(); }

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  hasTitle_ = true;
}

void TApplication::ShowException(std::exception_ptr e) {
  MessageBox(MessageOf(e, false), Title(), MB_OK | MB_ICONERROR);
}

void TApplication::ShowApplicationError(std::exception_ptr e) {
  const std::string text = MessageOf(e, true);
  std::fprintf(stderr, "Application Error: %s\n", text.c_str());
  MessageBox(text, "Application Error", MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return detail::RunMessageBox(text, caption, flags);
}

TApplication& InitApplication(int argc, char** argv) {
  if (argc > 0 && argv != nullptr && argv[0] != nullptr) SetApplicationTitleFromPath(argv[0]);
  if (QApplication::instance() == nullptr) {
    g_qtDefaultHandler = qInstallMessageHandler(FilterQtMessages);
    // Qt keeps the argument vector for the life of the application.
    static int qtArgc = 1;
    static std::vector<char*> qtArgv;
    static std::string programName = argc > 0 && argv != nullptr ? argv[0] : "program";
    qtArgv = {programName.data(), nullptr};
    g_startingQt = true;
    new QApplication(qtArgc, qtArgv.data());
    g_startingQt = false;
    StyleApplication();
    // The system's sounds ring the display's bell (from the main thread, where Qt may reach it).
    win::SetMessageBeepHook([](win::UINT) {
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QApplication::beep(); }, Qt::AutoConnection);
    });
  }
  if (Application == nullptr) Application = new TApplication();
  return *Application;
}

int RunProgram(int argc, char** argv, const std::function<void()>& body) {
  InitApplication(argc, argv);
  int code = 0;
  try {
    body();
    code = Application->ExitCode();
  } catch (...) {
    Application->ShowApplicationError(std::current_exception());
    code = 1;
  }
  try {
    // The forms go while the application can still show what fails.
    while (Application->ComponentCount() > 0)
      delete Application->Components(Application->ComponentCount() - 1);
  } catch (...) {
    Application->ShowApplicationError(std::current_exception());
    code = 1;
  }
  return code;
}

}  // namespace vcl
