// The standard controls behave as the forms expect of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/mask.h"
#include "platform/vcl/gui/screenshot.h"
#include "platform/vcl/gui/stdctrls.h"
#include "tests/platform_vcl/gui/gui_fixture.h"
#include "tests/support/temp_folder.h"

using namespace vcl;

namespace {

// A form that counts the events of its controls.
class TEventsForm : public TForm {
 public:
  explicit TEventsForm(TComponent* owner) : TForm(owner) {}
  // The sender is cast to TComponent for its name; every control these tests wire up is a named
  // component.
  void Clicked(TObject* sender) { events.push_back("click " + static_cast<TComponent*>(sender)->Name()); }
  void Changed(TObject* sender) { events.push_back("change " + static_cast<TComponent*>(sender)->Name()); }
  template <class C>
  C* Add(const std::string& name, TWinControl* parent = nullptr) {
    // The form is always the owner; parent picks the container and is nullptr when the caller
    // gives none.
    return AddControl<C>(*this, name, parent);
  }
  std::vector<std::string> events;
};

class ControlsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Each test gets a fresh, shown form owned by Application, and the unique_ptr frees it when
    // the fixture ends.
    form = std::make_unique<TEventsForm>(Application);
    form->Show();
  }
  // Binds to the form held at the time of the call, so it must be called after SetUp has built the
  // form.
  TNotifyEvent OnClick() { return TNotifyEvent::Of<&TEventsForm::Clicked>(form.get()); }
  TNotifyEvent OnChange() { return TNotifyEvent::Of<&TEventsForm::Changed>(form.get()); }
  std::unique_ptr<TEventsForm> form;
};

// The first SetChecked(true) changes the value and clicks; the second changes nothing. The user's
// click unchecks and clicks. SetChecked(false) on an already unchecked box is silent, which leaves
// exactly two clicks.
TEST_F(ControlsTest, CheckBoxClicksOnEveryChangeButNotOnTheSameValue) {
  auto* box = form->Add<TCheckBox>("Box");
  box->OnClick = OnClick();
  box->SetChecked(true);  // a change in code clicks, as on the platform
  box->SetChecked(true);  // the value it has: nothing
  input::Click(*box);     // the user unchecks it
  EXPECT_FALSE(box->Checked());
  box->SetChecked(false);
  EXPECT_EQ(form->events, (std::vector<std::string>{"click Box", "click Box"}));
}

// Radio buttons exclude each other only under the same parent. Checking A2 unchecks A1 without a
// click for A1, while B1 in the other group box stays checked. Unchecking A2 in code adds no
// event.
TEST_F(ControlsTest, RadioButtonsExcludeEachOtherPerParent) {
  auto* left = form->Add<TGroupBox>("Left");
  auto* right = form->Add<TGroupBox>("Right");
  right->SetLeft(200);
  auto* a1 = form->Add<TRadioButton>("A1", left);
  auto* a2 = form->Add<TRadioButton>("A2", left);
  a2->SetTop(30);
  auto* b1 = form->Add<TRadioButton>("B1", right);
  for (TRadioButton* r : {a1, a2, b1}) r->OnClick = OnClick();

  b1->SetChecked(true);  // in code: clicks
  a1->SetChecked(true);
  input::Click(*a2);
  EXPECT_TRUE(a2->Checked());
  EXPECT_FALSE(a1->Checked());
  EXPECT_TRUE(b1->Checked());  // the other group keeps its choice
  a2->SetChecked(false);       // the platform may uncheck the checked one
  EXPECT_FALSE(a2->Checked());
  EXPECT_EQ(form->events, (std::vector<std::string>{"click B1", "click A1", "click A2"}));
}

// MaxLength limits only what is typed. Lowering it below the current length keeps all 20
// characters but blocks further typing, and SetText still stores longer text whole.
TEST_F(ControlsTest, EditMaxLengthLimitsTypingButNeverCutsText) {
  auto* edit = form->Add<TEdit>("Edit");
  edit->SetMaxLength(4);
  input::TypeText(*edit, "123456");
  EXPECT_EQ(edit->Text(), "1234");

  const std::string twenty = "abcdefghijklmnopqrst";
  edit->SetMaxLength(64);
  edit->SetText(twenty);
  edit->SetMaxLength(8);  // a click on a mode radio with 20 characters typed
  EXPECT_EQ(edit->Text(), twenty);
  input::TypeText(*edit, "x");  // no room for more
  EXPECT_EQ(edit->Text(), twenty);
  edit->SetText("much longer than eight");  // text set in code is kept whole
  EXPECT_EQ(edit->Text(), "much longer than eight");
}

// Text holds the raw code-page bytes both ways. OnChange is assigned after SetText, so only the
// typed character shows up as a change.
TEST_F(ControlsTest, EditTextIsCodePageBytes) {
  auto* edit = form->Add<TEdit>("Edit");
  edit->SetText("\xA1\xA2 ok");  // Thai KO KAI, KHO KHAI in the code page
  EXPECT_EQ(edit->Text(), "\xA1\xA2 ok");
  edit->OnChange = OnChange();
  input::TypeText(*edit, "!");
  EXPECT_EQ(edit->Text(), "\xA1\xA2 ok!");
  EXPECT_EQ(form->events, (std::vector<std::string>{"change Edit"}));
}

// In the drop-down list, every user pick fires OnChange, even of the item already chosen, while
// SetItemIndex from code fires nothing. In the editable combo, typing makes the text match no
// item, so ItemIndex falls back to -1.
TEST_F(ControlsTest, ComboBoxChangesOnEveryPickAndTypedTextHasNoItem) {
  auto* list = form->Add<TComboBox>("List");
  list->SetStyle(csDropDownList);
  list->Items().Assign(std::vector<std::string>{"COM1", "COM2"});
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(list->Text(), "");
  list->OnChange = OnChange();
  input::PickItem(*list, 1);
  input::PickItem(*list, 1);  // the same item again
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Text(), "COM2");
  list->SetItemIndex(0);  // in code: no event
  EXPECT_EQ(form->events, (std::vector<std::string>{"change List", "change List"}));

  auto* typed = form->Add<TComboBox>("Typed");
  typed->SetText(" ");
  typed->Items().Add("300");
  typed->Items().Add("9600");
  EXPECT_EQ(typed->ItemIndex(), -1);  // adding items selects none
  EXPECT_EQ(typed->Text(), " ");
  input::PickItem(*typed, 1);
  EXPECT_EQ(typed->ItemIndex(), 1);
  typed->OnChange = OnChange();
  input::TypeText(*typed, "0");
  EXPECT_EQ(typed->ItemIndex(), -1);
  EXPECT_EQ(form->events.back(), "change Typed");
}

TEST_F(ControlsTest, StoredPageControlStatusBarAndAlignment) {
  const char* text = R"(
object F: TForm
  ClientWidth = 400
  ClientHeight = 300
  object Group: TGroupBox
    Left = 7
    Top = 15
    Width = 300
    Height = 200
    object Bar: TStatusBar
      Panels = <
        item
          Width = 50
        end
        item
          Width = 50
        end>
    end
    object Pages: TPageControl
      Left = 7
      Top = 15
      Width = 280
      Height = 142
      object Sheet1: TTabSheet
        Caption = 'Send'
        object Inside: TButton
          Left = 5
          Top = 6
        end
      end
      object Sheet2: TTabSheet
        Caption = 'Setup'
      end
    end
  end
end)";
  TForm f(Application);
  ReadComponent(f, text, FormBindingBase());
  auto* bar = static_cast<TStatusBar*>(FindComponent(f, "Bar"));
  auto* pages = static_cast<TPageControl*>(FindComponent(f, "Pages"));
  auto* inside = static_cast<TButton*>(FindComponent(f, "Inside"));
  // The status bar sits along the group box's bottom, inside its frame.
  EXPECT_EQ(bar->Align(), alBottom);
  // The bar's bottom edge ends 2 pixels short of the group box's 200-pixel height, inside the
  // frame; with height 19, its top is at 179.
  EXPECT_EQ(bar->Top() + bar->Height(), 200 - 2);
  EXPECT_EQ(bar->Height(), 19);
  ASSERT_EQ(bar->Panels().Count(), 2);
  bar->Panels()[1].SetText("OPEN");
  EXPECT_EQ(bar->Panels()[1].Text(), "OPEN");
  EXPECT_EQ(bar->Panels()[0].Width(), 50);
  // The first sheet shows; children keep their stored places.
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage()->Name(), "Sheet1");
  // The button stays on the sheet it was stored under, at its stored Left of 5.
  EXPECT_EQ(inside->Parent()->Name(), "Sheet1");
  EXPECT_EQ(inside->Left(), 5);
  // Switching by index makes the second sheet, captioned Setup, the active page.
  pages->SetActivePageIndex(1);
  EXPECT_EQ(pages->ActivePage()->Caption(), "Setup");
}

// The radio and the check box are shot as part of the group box. Points to the right of their
// short captions must show the form's silver.
TEST_F(ControlsTest, ChildrenFillWithTheirParentsColour) {
  form->SetColor(clSilver);
  auto* box = form->Add<TGroupBox>("Box");
  box->SetBounds(0, 0, 200, 100);
  auto* radio = form->Add<TRadioButton>("Radio", box);
  auto* check = form->Add<TCheckBox>("Check", box);
  radio->SetBounds(10, 20, 150, 21);
  check->SetBounds(10, 50, 150, 21);
  radio->SetCaption("a");
  check->SetCaption("b");
  const testsupport::TempFolder folder;
  const std::string path = folder.File("parent_colour.png");
  // The screenshot holds only the box and is loaded back, so pixel coordinates are the box's own;
  // (140,30) lies inside the radio's 10..160 by 20..41 area.
  ASSERT_TRUE(SaveScreenshot(*box, path));
  TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(path));
  EXPECT_EQ(shot.Canvas().Pixel(140, 30), clSilver);  // inside the radio, right of its text
  EXPECT_EQ(shot.Canvas().Pixel(140, 60), clSilver);  // inside the check box
}

// The client size is what is kept. Width is the client width plus the frame, and changing the
// border style from bsDialog to bsSizeable changes the frame but keeps 220 by 131 inside.
TEST_F(ControlsTest, FormsStoreClientAndFrameSizes) {
  TForm f(Application);
  f.SetBorderStyle(bsDialog);
  f.SetClientWidth(220);
  f.SetClientHeight(131);
  EXPECT_EQ(f.ClientWidth(), 220);
  EXPECT_EQ(f.ClientHeight(), 131);
  EXPECT_EQ(f.Width(), 220 + f.NonClientWidth());
  f.SetBorderStyle(bsSizeable);  // the inside keeps its size
  EXPECT_EQ(f.ClientWidth(), 220);
  EXPECT_EQ(f.ClientHeight(), 131);
}

// Timer ticks are delivered while MessageBox runs its modal loop. The answer hook waits there for
// two ticks before pressing OK.
TEST_F(ControlsTest, TimerRunsOnTheMainThreadAlsoInsideAModalBox) {
  TTimer timer(Application);
  struct Counter : TObject {
    int ticks = 0;
    void Tick(TObject*) { ++ticks; }
  } counter;
  timer.SetInterval(5);
  timer.SetOnTimer(TNotifyEvent::Of<&Counter::Tick>(&counter));
  answer = [&](const std::shared_ptr<ModalSession>& s) {
    input::WaitUntil([&] { return counter.ticks >= 2; });
    s->Answer(IDOK);
  };
  MessageBox("ticking", "", MB_OK);
  EXPECT_GE(counter.ticks, 2);
  timer.SetEnabled(false);
  const int stopped = counter.ticks;
  // The predicate never holds, so WaitUntil waits out its whole limit of 30. This gives a disabled
  // timer time to tick if it still could.
  input::WaitUntil([] { return false; }, 30);
  EXPECT_EQ(counter.ticks, stopped);
}

// At 96 dpi the height is -size*96/72. So 11 points gives -14.67, rounded to -15, and height -11
// gives 8.25 points, rounded to 8.
TEST_F(ControlsTest, FontHeightAndSizeAt96Dpi) {
  TFont font;
  font.SetSize(11);
  EXPECT_EQ(font.Height(), -15);
  font.SetHeight(-11);
  EXPECT_EQ(font.Size(), 8);
}

// Terminal gives every character the same advance, so "iiii" and "WWWW" are equally wide; MS Sans
// Serif does not. With the Thai charset set, the Thai face gives the code-page bytes a width above
// zero.
TEST_F(ControlsTest, FixedFacesAreMonospacedAndOthersNot) {
  TBitmap bmp;
  bmp.SetSize(10, 10);
  TCanvas& c = bmp.Canvas();
  c.Font().SetHeight(-15);
  c.Font().SetName("Terminal");
  EXPECT_EQ(c.TextWidth("iiii"), c.TextWidth("WWWW"));
  c.Font().SetName("MS Sans Serif");
  EXPECT_LT(c.TextWidth("iiii"), c.TextWidth("WWWW"));
  c.Font().SetName("AngsanaUPC");
  c.Font().SetCharset(THAI_CHARSET);
  EXPECT_GT(c.TextWidth("\xCB\xC2\xD8\xB4"), 0);  // "หยุด" drawn with a Thai face
}

}  // namespace
