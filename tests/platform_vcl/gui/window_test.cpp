// The window of a custom control: its messages, update area and paints, the image scroll, size
// changes, caret, scroll bars, focus, mouse, keys, clipboard and font pitch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/vcl/gui/clipboard.h"
#include "platform/vcl/gui/controls.h"
#include "platform/vcl/gui/screenshot.h"
#include "platform/vcl/gui/window_api.h"
#include "platform/win/metrics.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;
using win::LPARAM;
using win::LRESULT;
using win::WPARAM;

namespace {

struct Logged {
  win::UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Logged>* classLog = nullptr;

// A registered class whose procedure logs what reaches it, paints each WM_PAINT's area in red and
// answers WM_GETDLGCODE with "all keys and Tab".
LRESULT LoggingClassProc(win::HWND hwnd, win::UINT msg, WPARAM wParam, LPARAM lParam) {
  if (classLog != nullptr) classLog->push_back({msg, wParam, lParam});
  if (msg == win::WM_PAINT) {
    PAINTSTRUCT ps;
    TCanvas* c = BeginPaint(hwnd, &ps);
    c->Brush().Color = clRed;
    c->FillRect(ps.rcPaint);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == win::WM_GETDLGCODE) return win::DLGC_WANTALLKEYS | win::DLGC_WANTTAB | win::DLGC_WANTCHARS;
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

const char* LoggingClass() {
  static const bool done = [] {
    win::WNDCLASS wc;
    wc.lpszClassName = "windowTestClass";
    wc.lpfnWndProc = &LoggingClassProc;
    wc.cbWndExtra = 8;
    return win::RegisterClass(wc) != 0;
  }();
  (void)done;
  return "windowTestClass";
}

class TWindowed : public TCustomControl {
 public:
  explicit TWindowed(TComponent* owner) : TCustomControl(owner) {}
  std::vector<Logged> seen;  // what WndProc saw first
  bool resizeInside = false;
  std::string style;
  win::DWORD exStyle = 0;

 protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.WinClassName = LoggingClass();
    params.Style |= 0x06;
    params.ExStyle |= exStyle;
  }
  LRESULT WndProc(win::UINT msg, WPARAM wParam, LPARAM lParam) override {
    seen.push_back({msg, wParam, lParam});
    if (msg == win::WM_SIZE && resizeInside) {
      resizeInside = false;
      SetWindowPos(Handle(), 0, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);  // the inner call wins
    }
    return TCustomControl::WndProc(msg, wParam, lParam);
  }
};

class WindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    classLog = &logged;
    form = std::make_unique<TForm>(Application);
    form->SetBounds(0, 0, 300, 200);
    control = AddControl<TWindowed>(*form, "Term");
    control->SetBounds(10, 10, 100, 60);
    form->Show();
    input::ProcessMessages();
  }
  void TearDown() override {
    form.reset();
    classLog = nullptr;
    GuiTest::TearDown();
  }
  std::vector<win::UINT> Messages(const std::vector<Logged>& log, std::initializer_list<win::UINT> only) {
    std::vector<win::UINT> out;
    for (const Logged& l : log)
      for (win::UINT m : only)
        if (l.msg == m) out.push_back(m);
    return out;
  }
  std::vector<Logged> logged;  // what reached the class
  std::unique_ptr<TForm> form;
  TWindowed* control = nullptr;
};

TEST_F(WindowTest, TheWindowIsMadeOnFirstUseAndDestroyedWithItsMessagesInOrder) {
  EXPECT_FALSE(control->HandleAllocated());
  const win::HWND h = control->Handle();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(control->Handle(), h);
  EXPECT_EQ(FindControl(h), control);
  EXPECT_EQ(win::GetWindowLongPtr(h, win::GWL_STYLE) & 0xFFFF, 0x06);
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.front().msg, win::WM_CREATE);  // the class's first message
  ASSERT_FALSE(control->seen.empty());
  EXPECT_EQ(control->seen.front().msg, win::WM_CREATE);  // and the subclass saw it first
  // A message the control does not handle goes on to the class.
  win::SendMessage(h, win::WM_USER + 5, 7, 9);
  EXPECT_EQ(logged.back().msg, win::WM_USER + 5);
  EXPECT_EQ(logged.back().wParam, 7u);

  control->RecreateWnd();
  const win::HWND again = control->Handle();
  EXPECT_NE(again, h);
  EXPECT_FALSE(win::IsWindow(h));
  EXPECT_EQ(FindControl(h), nullptr);
  auto order = Messages(logged, {win::WM_CREATE, win::WM_DESTROY, win::WM_NCDESTROY});
  EXPECT_EQ(order,
            (std::vector<win::UINT>{win::WM_CREATE, win::WM_DESTROY, win::WM_NCDESTROY, win::WM_CREATE}));
  form.reset();  // the window dies with its control
  EXPECT_FALSE(win::IsWindow(again));
}

TEST_F(WindowTest, APaintCoversJustTheInvalidatedAreaAndUpdateWindowPaintsAtOnce) {
  const win::HWND h = control->Handle();
  UpdateWindow(h);
  GetWindowCanvas(h)->Brush().Color = clWhite;
  GetWindowCanvas(h)->FillRect(Rect(0, 0, 100, 60));
  logged.clear();
  TRect r = Rect(8, 12, 16, 24);
  InvalidateRect(h, &r, win::FALSE);
  TRect r2 = Rect(20, 12, 24, 24);
  InvalidateRect(h, &r2, win::FALSE);
  TRect update;
  EXPECT_TRUE(GetUpdateRect(h, &update));
  EXPECT_EQ(update, Rect(8, 12, 24, 24));  // the bounding box
  UpdateWindow(h);
  EXPECT_EQ(Messages(logged, {win::WM_PAINT, win::WM_ERASEBKGND}), (std::vector<win::UINT>{win::WM_PAINT}));
  EXPECT_FALSE(GetUpdateRect(h, &update));
  TCanvas& c = *GetWindowCanvas(h);
  EXPECT_EQ(c.Pixel(8, 12), clRed);
  EXPECT_EQ(c.Pixel(23, 23), clRed);
  EXPECT_NE(c.Pixel(7, 12), clRed);
  EXPECT_NE(c.Pixel(24, 23), clRed);
  // Nothing invalid: no paint. An erase request brings WM_ERASEBKGND first.
  logged.clear();
  UpdateWindow(h);
  EXPECT_TRUE(logged.empty());
  InvalidateRect(h, nullptr, win::TRUE);
  UpdateWindow(h);
  EXPECT_EQ(Messages(logged, {win::WM_PAINT, win::WM_ERASEBKGND}),
            (std::vector<win::UINT>{win::WM_ERASEBKGND, win::WM_PAINT}));
}

// A screen update of several rectangles shows each from the window's image, inside the frame, and
// wakes no helper threads (Qt spreads a blend over a clip of several rectangles on its pool).
TEST_F(WindowTest, AnUpdateOfSeveralRectanglesShowsEachFromTheImageInsideTheFrame) {
  auto threads = [] {
    auto it = std::filesystem::directory_iterator("/proc/self/task");
    return std::distance(begin(it), end(it));
  };
  control->exStyle = win::WS_EX_CLIENTEDGE;
  control->SetBounds(10, 10, 264, 184);  // a 260 x 180 client
  const win::HWND h = control->Handle();
  UpdateWindow(h);
  TCanvas& c = *GetWindowCanvas(h);
  for (int y = 0; y < 180; y += 2) {  // stripes, so that a part shown from the wrong place shows
    c.Brush().Color = y % 4 == 0 ? clBlue : clYellow;
    c.FillRect(Rect(0, y, 260, y + 2));
  }
  const auto before = threads();
  // Two bands of many rows each, the second with a gap at its left.
  TBitmap picture;
  ShownParts(*control, {Rect(2, 2, 262, 82), Rect(40, 121, 262, 182)}, clLime, picture);
  EXPECT_EQ(threads(), before);
  auto seen = [&](int x, int y) { return picture.Canvas().Pixel(x, y); };
  for (auto [x, y, inside] : std::vector<std::tuple<int, int, bool>>{{2, 2, true},
                                                                     {261, 81, true},
                                                                     {2, 82, false},
                                                                     {100, 120, false},
                                                                     {40, 121, true},
                                                                     {39, 150, false},
                                                                     {261, 181, true},
                                                                     {1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
    EXPECT_EQ(seen(x, y), inside ? c.Pixel(x - 2, y - 2) : clLime);
  }
}

TEST_F(WindowTest, ScrollingMovesThePixelsAndInvalidatesOnlyTheUncoveredStripOfTheClient) {
  const win::HWND h = control->Handle();
  UpdateWindow(h);
  TCanvas& c = *GetWindowCanvas(h);
  // Rows of 10 pixels in distinct colours.
  const TColor colours[] = {clBlue, clGreen, clYellow, clAqua, clFuchsia, clMaroon};
  for (int i = 0; i < 6; ++i) {
    c.Brush().Color = colours[i];
    c.FillRect(Rect(0, i * 10, 100, i * 10 + 10));
  }
  // Something still to paint in row 4 moves up with the pixels.
  TRect pending = Rect(0, 40, 100, 50);
  InvalidateRect(h, &pending, win::FALSE);
  // The scroll rectangle reaches far below the client (a page taller than the window).
  TRect page = Rect(0, 0, 100, 600);
  ScrollWindow(h, 0, -10, &page, nullptr);
  EXPECT_EQ(c.Pixel(5, 0), clGreen);
  EXPECT_EQ(c.Pixel(5, 45), clMaroon);
  TRect update;
  ASSERT_TRUE(GetUpdateRect(h, &update));
  EXPECT_EQ(update, Rect(0, 30, 100, 60));  // the moved row 4 (now 3) and the strip that came in
  UpdateWindow(h);
  // A scroll down uncovers the top strip only.
  ScrollWindow(h, 0, 20, nullptr, nullptr);
  ASSERT_TRUE(GetUpdateRect(h, &update));
  EXPECT_EQ(update, Rect(0, 0, 100, 20));
}

TEST_F(WindowTest, ASizeChangeSendsWmSizeAtOnceAndAHandlerMaySizeAgain) {
  const win::HWND h = control->Handle();
  control->seen.clear();
  control->resizeInside = true;
  ASSERT_TRUE(SetWindowPos(h, 0, 0, 0, 90, 50, SWP_NOMOVE | SWP_NOZORDER));
  std::vector<LPARAM> sizes;
  for (const Logged& l : control->seen)
    if (l.msg == win::WM_SIZE) sizes.push_back(l.lParam);
  EXPECT_EQ(sizes, (std::vector<LPARAM>{win::MAKELPARAM(90, 50), win::MAKELPARAM(40, 30)}));
  TRect r;
  GetClientRect(h, &r);
  EXPECT_EQ(r, Rect(0, 0, 40, 30));
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Rect(10, 10, 50, 40));  // the position kept
}

TEST_F(WindowTest, AScrollBarShowsWhileItsRangeIsNotEmptyAndTakesItsRoomFromTheClient) {
  const win::HWND h = control->Handle();
  const int bar = win::GetSystemMetrics(win::SM_CXVSCROLL);
  control->seen.clear();
  SetScrollRange(h, SB_VERT, 0, 10, win::TRUE);
  EXPECT_TRUE(ScrollBarShown(h, SB_VERT));
  TRect r;
  GetClientRect(h, &r);
  EXPECT_EQ(r.Right, 100 - bar);
  ASSERT_FALSE(control->seen.empty());
  EXPECT_EQ(control->seen.back().msg, win::WM_SIZE);
  EXPECT_EQ(SetScrollPos(h, SB_VERT, 25, win::TRUE), 0);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 10);  // kept within the range
  int lo = -1, hi = -1;
  GetScrollRange(h, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10);
  SetScrollRange(h, SB_VERT, 0, 0, win::TRUE);
  EXPECT_FALSE(ScrollBarShown(h, SB_VERT));
  GetClientRect(h, &r);
  EXPECT_EQ(r.Right, 100);
  // With a page, a range no longer than the page cannot scroll; "disable, don't hide" keeps it.
  SCROLLINFO si;
  si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  si.nMin = -5;
  si.nMax = 4;
  si.nPage = 10;
  SetScrollInfo(h, SB_HORZ, &si, win::TRUE);
  EXPECT_TRUE(ScrollBarShown(h, SB_HORZ));
  si.fMask = SIF_ALL;
  SetScrollInfo(h, SB_HORZ, &si, win::TRUE);
  EXPECT_FALSE(ScrollBarShown(h, SB_HORZ));
}

TEST_F(WindowTest, TheCaretBelongsToOneWindowAndCountsItsShowsAndHides) {
  const win::HWND h = control->Handle();
  ASSERT_TRUE(CreateCaret(h, 0, 8, 12));
  EXPECT_EQ(CaretWindow(), h);
  EXPECT_FALSE(CaretShown());  // created hidden
  SetCaretPos(16, 24);
  ShowCaret(h);
  EXPECT_TRUE(CaretShown());
  HideCaret(h);
  HideCaret(h);
  ShowCaret(h);
  EXPECT_FALSE(CaretShown());
  ShowCaret(h);
  EXPECT_TRUE(CaretShown());
  TPoint p;
  GetCaretPos(&p);
  EXPECT_EQ(p.X, 16);
  EXPECT_EQ(p.Y, 24);
  ScrollWindow(h, 0, -12, nullptr, nullptr);  // the caret moves with the image
  GetCaretPos(&p);
  EXPECT_EQ(p.Y, 12);
  DestroyCaret();
  EXPECT_EQ(CaretWindow(), 0u);
  // A window that goes takes its caret along.
  CreateCaret(h, 0, 8, 12);
  control->DestroyHandle();
  EXPECT_EQ(CaretWindow(), 0u);
}

TEST_F(WindowTest, KeysArriveAsKeyDownThenTheCharacterTheyMake) {
  const win::HWND h = control->Handle();
  control->SetFocus();
  control->seen.clear();
  input::TypeText(*control, "a");
  input::PressKey(*control, VK_RETURN);
  input::PressKey(*control, VK_TAB);
  input::PressKey(*control, VK_BACK);
  input::PressKey(*control, VK_ESCAPE);
  input::PressKey(*control, 'C', ssCtrl);
  input::PressKey(*control, VK_PRIOR);
  std::vector<WPARAM> chars;
  std::vector<WPARAM> downs;
  for (const Logged& l : control->seen) {
    if (l.msg == win::WM_CHAR) chars.push_back(l.wParam);
    if (l.msg == win::WM_KEYDOWN) downs.push_back(l.wParam);
  }
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0x0D, 0x09, 0x08, 0x1B, 0x03}));
  EXPECT_EQ(downs.back(), WPARAM{VK_PRIOR});
  EXPECT_EQ(GetFocus(), h);
}

TEST_F(WindowTest, MouseMessagesCarryClientCoordinatesAndCaptureIsTheWindows) {
  const win::HWND h = control->Handle();
  control->seen.clear();
  input::ClickAt(*control, 13, 27);
  std::vector<win::UINT> order;
  for (const Logged& l : control->seen)
    if (l.msg == win::WM_LBUTTONDOWN || l.msg == win::WM_LBUTTONUP || l.msg == win::WM_MOUSEACTIVATE) {
      order.push_back(l.msg);
      if (l.msg != win::WM_MOUSEACTIVATE) {
        EXPECT_EQ(win::GET_X_LPARAM(l.lParam), 13);
        EXPECT_EQ(win::GET_Y_LPARAM(l.lParam), 27);
      }
    }
  EXPECT_EQ(order, (std::vector<win::UINT>{win::WM_MOUSEACTIVATE, win::WM_LBUTTONDOWN, win::WM_LBUTTONUP}));
  EXPECT_EQ(win::GET_Y_LPARAM(win::MAKELPARAM(-5, -30)), -30);  // points above the client stay signed
  SetCapture(h);
  EXPECT_EQ(GetCapture(), h);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), 0u);
  TPoint screen{40, 50};
  SetCursorPosForTest(&screen);
  TPoint p;
  GetCursorPos(&p);
  ScreenToClient(h, &p);
  TPoint back = p;
  ClientToScreen(h, &back);
  EXPECT_EQ(back.X, 40);
  EXPECT_EQ(back.Y, 50);
  SetCursorPosForTest(nullptr);
}

// A box opening ends a drag: the window holding the capture is told and loses it; with no capture
// nobody is told. The class passes the message to the default procedure, and nothing else changes.
TEST_F(WindowTest, AModalWindowOpeningCancelsTheModeOfTheWindowHoldingTheCapture) {
  const win::HWND h = control->Handle();
  const auto cancels = [&] { return Messages(control->seen, {win::WM_CANCELMODE}).size(); };
  control->seen.clear();
  logged.clear();
  SetCapture(h);
  EXPECT_EQ(Application->MessageBox("while dragging", "t", MB_OK), IDOK);
  EXPECT_EQ(cancels(), 1u);
  EXPECT_EQ(Messages(logged, {win::WM_CANCELMODE}).size(), 1u);
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(Application->MessageBox("no drag", "t", MB_OK), IDOK);
  EXPECT_EQ(cancels(), 1u);
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(WindowTest, TheClipboardTakesTextUpToItsNul) {
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, 8);
  std::memcpy(win::GlobalLock(block), "ab\r\ncd", 6);
  win::GlobalUnlock(block);
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), 0u);  // not open
  ASSERT_TRUE(OpenClipboard(control->Handle()));
  EXPECT_FALSE(OpenClipboard(0));
  EmptyClipboard();
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  CloseClipboard();
  EXPECT_EQ(ClipboardText(), "ab\r\ncd");
}

TEST_F(WindowTest, TextMetricsTellFixedFromVariablePitch) {
  TFont fixed;
  fixed.SetName("Terminal");
  fixed.SetHeight(-11);
  TFont variable;
  variable.SetName("MS Sans Serif");
  EXPECT_EQ(FontMetrics(fixed.Handle()).tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_NE(FontMetrics(variable.Handle()).tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_EQ(fixed.Handle(), TFont(fixed).Handle());
  EXPECT_NE(fixed.Handle(), variable.Handle());
  const TTextMetric stock = FontMetrics(StockOemFixedFont());
  EXPECT_EQ(stock.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_GT(stock.tmHeight, 0);
  EXPECT_GT(stock.tmAveCharWidth, 0);
  TFont back;
  ASSERT_TRUE(FontOfHandle(fixed.Handle(), &back));
  EXPECT_EQ(back.Name(), "Terminal");
  EXPECT_FALSE(FontOfHandle(0xFFFFFF, &back));
}

}  // namespace
