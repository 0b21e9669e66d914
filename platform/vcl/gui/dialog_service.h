// The one road of every modal window: message boxes, file dialogs and modal forms.
//
// Each runs a nested loop that keeps serving the platform's message queues (posted and sent
// messages, worker threads' synchronous calls, window timers), so nothing waits on a box.
// Tests install a responder: it is called once each modal is up and running, and may answer at
// once or keep the session and answer later (from a timer, a handler, a worker's synchronous call).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vcl {

class TForm;
class TOpenDialog;

enum class ModalKind { MessageBox, OpenDialog, SaveDialog, Form };

class ModalSession {
 public:
  virtual ~ModalSession() = default;

  virtual ModalKind Kind() const = 0;
  // Caption and (message boxes) text, bytes in the code page.
  virtual std::string Caption() const = 0;
  virtual std::string Text() const = 0;
  // Message boxes: the MB_ flags.
  virtual unsigned Flags() const = 0;
  virtual TForm* Form() const = 0;
  virtual TOpenDialog* FileDialog() const = 0;
  // Still showing.
  virtual bool Open() const = 0;

  // Ends it: a message box with a button's answer (IDOK ...), a form with a modal result, a file
  // dialog with IDOK (keeping the file it shows) or IDCANCEL.
  virtual void Answer(int result) = 0;
  // Ends a file dialog as if the user chose this file.
  virtual void AnswerFile(const std::string& path) = 0;
  // Writes what the window shows to a PNG file, with a title bar.
  virtual bool SaveScreenshot(const std::string& path) const = 0;
};

using ModalResponder = std::function<void(const std::shared_ptr<ModalSession>&)>;
// nullptr: the user answers.
void SetModalResponder(ModalResponder responder);
// With a positive time, a modal still open after it ends by itself with answer 0 (and a note on
// stderr), so a test that forgot to answer fails instead of hanging.
void SetModalWatchdog(int milliseconds);
// The modal sessions now running, innermost last.
int ModalDepth();

}  // namespace vcl
