// Fuzz entry point for the terminal control on an offscreen form: the input mixes received bytes
// (through the control's queue and drain) with size, history, client-size, font, scroll, view,
// selection, key, timer, paint, capture, border and caret steps. After every step the cursor lies
// inside the buffer and the view starts on a cell that exists and shows no cell past the buffer,
// and the buffer's planes refused nothing. The setters' own refusals (a count the buffer refuses,
// std::bad_alloc for a size no memory holds, which must leave every property as it was) and a
// capture file that cannot be opened are expected.
//
// Input: as fuzz::PlayTerminal reads it, with steps 0 to 31. Every input gets a new control on the one
// form.
#include <filesystem>
#include <new>
#include <string>

#include "fuzz/fuzz_entry.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/termctl_checks.h"
#include "fuzz/termctl_sizes.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/core/application_hooks.h"
#include "platform/vcl/gui/controls.h"
#include "platform/vcl/gui/dialog_service.h"
#include "platform/vcl/gui/forms.h"
#include "platform/vcl/gui/user_input.h"
#include "termctl/screen_buffer.h"
#include "termctl/terminal_control.h"
#include "tests/support/allocation_failures.h"

namespace {

struct FuzzTerminal : TAdTerminal {
  using TAdCustomTerminal::MouseDown;
  using TAdCustomTerminal::MouseMove;
  using TAdCustomTerminal::MouseUp;
  using TAdTerminal::TAdTerminal;
};

// One shown form for the whole run.
vcl::TForm& Form() {
  static vcl::TForm* form = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::InitApplication();
    // Errors inside message handlers go to the error box; here they only need to be survived.
    vcl::SetHandleExceptionHook([](std::exception_ptr) {});
    vcl::SetModalResponder([](const std::shared_ptr<vcl::ModalSession>& s) { s->Answer(vcl::mrCancel); });
    auto* f = new vcl::TForm(vcl::Application);
    f->SetBounds(0, 0, 1000, 800);
    f->Show();
    vcl::input::ProcessMessages();
    return f;
  }();
  return *form;
}

const std::string& CapturePath() {
  static const std::string path = fuzz::TempFile("termctl_control_fuzz.cap");
  return path;
}

constexpr win::WORD kKeys[] = {'A',
                               'C',
                               'Z',
                               '1',
                               vcl::VK_RETURN,
                               vcl::VK_BACK,
                               vcl::VK_TAB,
                               vcl::VK_ESCAPE,
                               vcl::VK_SPACE,
                               vcl::VK_LEFT,
                               vcl::VK_UP,
                               vcl::VK_PRIOR,
                               vcl::VK_NEXT,
                               vcl::VK_HOME,
                               vcl::VK_INSERT,
                               vcl::VK_DELETE,
                               vcl::VK_F1,
                               vcl::VK_SHIFT,
                               vcl::VK_CONTROL,
                               vcl::VK_NUMPAD0};

class Session {
 public:
  explicit Session(fuzz::Input& in) : in_(in) {
    term_ = new FuzzTerminal(&Form());
    term_->SetParent(&Form());
    term_->SetBounds(0, 0, 640, 400);
    term_->PointerPosition = [this] { return pointer_; };
    term_->Handle();
    vcl::input::ProcessMessages();
  }
  ~Session() {
    delete term_;
    vcl::input::ProcessMessages();
    std::error_code ignored;
    std::filesystem::remove(CapturePath(), ignored);
  }

  void Play() {
    fuzz::PlayTerminal(
        in_,
        [&](const std::string& bytes) {
          term_->QueueText(bytes);
          term_->DrainQueue();
        },
        [&](int step) { Step(step); }, [&] { CheckAll(); });
  }

 private:
  void Step(int step) {
    FuzzTerminal& t = *term_;
    switch (step) {
      case 0:
        Try([&] { t.SetColumns(fuzz::ColumnCount(in_)); });
        break;
      case 1:
        Try([&] { t.SetRows(fuzz::ColumnCount(in_)); });
        break;
      case 2:
        Try([&] { t.SetScrollbackRows(fuzz::HistoryCount(in_, t.Columns())); });
        break;
      case 3: {  // client sizes down to nothing, through one cell, to wider than the form
        const int w = in_.Word() % 1100, h = in_.Word() % 900;
        t.SetBounds(0, 0, w, h);
        break;
      }
      case 4:
        t.Font().SetSize(1 + in_.Byte() % 40);
        break;
      case 5: {
        const int code = in_.Byte() % 8, position = in_.SignedWord();
        t.HScroll(code, position);
        break;
      }
      case 6: {
        const int code = in_.Byte() % 8, position = in_.SignedWord();
        t.VScroll(code, position);
        break;
      }
      case 7:
        t.SetFirstVisibleColumn(in_.SignedWord());
        break;
      case 8:
        t.SetFirstVisibleRow(in_.SignedWord());
        break;
      case 9:
        t.SetScrollback(in_.Bit());
        break;
      case 10: {
        const bool left = in_.Bit();
        pointer_ = {in_.SignedWord(), in_.SignedWord()};
        t.MouseDown(left ? vcl::mbLeft : vcl::mbRight, left ? vcl::ssLeft : 0, pointer_.X, pointer_.Y);
        break;
      }
      case 11:
        pointer_ = {in_.SignedWord(), in_.SignedWord()};
        t.MouseMove(vcl::ssLeft, pointer_.X, pointer_.Y);
        break;
      case 12:
        t.MouseUp(vcl::mbLeft, 0, pointer_.X, pointer_.Y);
        (void)t.SelectionText();
        break;
      case 13:
        if (in_.Bit())
          t.CancelSelection();
        else
          t.CancelMode();
        break;
      case 14: {
        const win::WORD key = kKeys[in_.Byte() % std::size(kKeys)];
        const std::uint8_t shift = in_.Byte();
        vcl::input::PressKey(t, key, (shift & 1 ? vcl::ssShift : 0) | (shift & 2 ? vcl::ssCtrl : 0));
        break;
      }
      case 15:
        pointer_ = {in_.SignedWord(), in_.SignedWord()};
        t.TimerTick();
        break;
      case 16:
        t.Repaint();
        break;
      case 17: {
        const std::uint8_t how = in_.Byte();
        try {
          if (how & 4) t.SetCaptureFile(CapturePath() + (how & 8 ? ".other" : ""));
          t.SetCapture(TAdCaptureMode(how % 3));
        } catch (const rtl::Exception&) {
        }
        break;
      }
      case 18:
        t.SetBorderStyle(in_.Bit() ? tbsSingle : tbsNone);
        break;
      case 19:
        t.SetCursorType(TAdCursorType(in_.Byte() % 3));
        break;
      case 20: {
        const std::uint8_t what = in_.Byte();
        t.SetHalfDuplex(what & 1);
        t.SetUseLazyDisplay(what & 2);
        t.SetWantAllKeys(what & 4);
        t.SetBlinkTime(in_.SignedWord());
        t.SetLazyByteDelay(in_.SignedWord());
        break;
      }
      case 21:
        t.SetFocus();
        break;
      default:
        vcl::input::ProcessMessages();  // posted drains and re-creations
        break;
    }
  }

  void CheckAll() {
    const FuzzTerminal& t = *term_;
    const TAdTerminalBuffer* b = t.Buffer();
    fuzz::Check(b != nullptr, "the control has a buffer");
    fuzz::CheckBuffer(*b);
    fuzz::Check(
        t.Columns() == b->ColCount() && t.Rows() == b->RowCount() && t.ScrollbackRows() == b->SVRowCount(),
        "the properties are the buffer's sizes");
    fuzz::Check(t.FirstVisibleColumn() >= 1 && t.FirstVisibleColumn() <= t.Columns(),
                "the view's first column lies in the buffer");
    fuzz::Check(t.FirstVisibleRow() >= b->OldestRow() && t.FirstVisibleRow() <= t.Rows(),
                "the view's first row lies in the buffer");
    fuzz::Check(t.VisibleColumns() >= 0 && t.FirstVisibleColumn() + t.VisibleColumns() - 1 <= t.Columns(),
                "the view shows no column past the buffer");
    fuzz::Check(t.VisibleRows() >= 0 && t.FirstVisibleRow() + t.VisibleRows() - 1 <= t.Rows(),
                "the view shows no row past the buffer");
    fuzz::Check(t.FullColumns() <= t.VisibleColumns() && t.FullRows() <= t.VisibleRows(),
                "no more cells show whole than show at all");
    refused_.Check();
  }

  template <class F>
  void Try(F change) {
    const FuzzTerminal& t = *term_;
    const int cols = t.Columns(), rows = t.Rows(), sv = t.ScrollbackRows();
    const int column = t.FirstVisibleColumn(), row = t.FirstVisibleRow();
    try {
      change();
    } catch (const rtl::Exception&) {
      fuzz::Check(t.Columns() == cols && t.Rows() == rows && t.ScrollbackRows() == sv,
                  "a refused count changes no property");
    } catch (const std::bad_alloc&) {
      fuzz::Check(t.Columns() == cols && t.Rows() == rows && t.ScrollbackRows() == sv &&
                      t.FirstVisibleColumn() == column && t.FirstVisibleRow() == row,
                  "a size that cannot be allocated changes no property and not the view");
    }
  }

  fuzz::Input& in_;
  FuzzTerminal* term_ = nullptr;
  vcl::TPoint pointer_;
  fuzz::RefusedCalls refused_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  Session session(in);
  session.Play();
  return 0;
}
