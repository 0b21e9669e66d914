// Enter presses the Default button and Escape the Cancel button, unless the focused control
// takes the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/gui/stdctrls.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;

namespace {

class TKeysForm : public TForm {
 public:
  explicit TKeysForm(TComponent* owner) : TForm(owner) {
    edit = Add<TEdit>("Edit");
    combo = Add<TComboBox>("Combo");
    box = Add<TGroupBox>("Box");
    other = Add<TButton>("Other", box);
    def = Add<TButton>("Def", box);
    def->SetDefault(true);
    cancel = Add<TButton>("Cancel");
    cancel->SetCancel(true);
    taker = Add<TTaker>("Taker");
  }
  void Clicked(TObject* sender) { clicks.push_back(static_cast<TComponent*>(sender)->Name()); }
  void ClickedAndFailed(TObject* sender) {
    Clicked(sender);
    throw rtl::Exception("ie_NOpen - device not open");
  }

  // A custom control that takes every key itself (as a terminal does).
  class TTaker : public TCustomControl {
   public:
    explicit TTaker(TComponent* owner) : TCustomControl(owner) { wantAllKeys_ = true; }
    std::vector<win::WORD> keys;

   protected:
    void KeyDown(win::WORD& key, TShiftState shift) override { keys.push_back(key); }
  };

  template <class C>
  C* Add(const std::string& name, TWinControl* parent = nullptr) {
    C* c = AddControl<C>(*this, name, parent);
    c->OnClick = TNotifyEvent::Of<&TKeysForm::Clicked>(this);
    return c;
  }
  TEdit* edit;
  TComboBox* combo;
  TGroupBox* box;
  TButton* other;
  TButton* def;
  TButton* cancel;
  TTaker* taker;
  std::vector<std::string> clicks;
};

class DialogKeysTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = std::make_unique<TKeysForm>(Application);
    form->Show();
  }
  std::unique_ptr<TKeysForm> form;
};

TEST_F(DialogKeysTest, EnterPressesTheDefaultButtonFromAnyControlThatDoesNotTakeIt) {
  input::PressKey(*form->edit, VK_RETURN);
  input::PressKey(*form->combo, VK_RETURN);
  input::PressKey(*form->other, VK_RETURN);  // a focused button presses itself
  input::PressKey(*form->taker, VK_RETURN);  // taken by the control
  EXPECT_EQ(form->clicks, (std::vector<std::string>{"Def", "Def", "Other"}));
  EXPECT_EQ(form->taker->keys, (std::vector<win::WORD>{VK_RETURN}));
}

TEST_F(DialogKeysTest, EscapePressesTheCancelButtonOrNothing) {
  input::PressKey(*form->edit, VK_ESCAPE);
  EXPECT_EQ(form->clicks, (std::vector<std::string>{"Cancel"}));
  form->cancel->SetCancel(false);
  form->def->SetEnabled(false);
  input::PressKey(*form->edit, VK_ESCAPE);
  input::PressKey(*form->edit, VK_RETURN);  // a disabled default button is not pressed
  EXPECT_EQ(form->clicks, (std::vector<std::string>{"Cancel"}));
}

// With several Default buttons the focus must still show: the focused button alone looks like the
// default one, and while no button has the focus every Default button does.
TEST_F(DialogKeysTest, TheButtonThatEnterWouldPressLooksDefault) {
  form->cancel->SetDefault(true);
  auto looks = [&] {
    return std::vector<bool>{form->other->LooksDefault(), form->def->LooksDefault(),
                             form->cancel->LooksDefault()};
  };
  auto focus = [&](TWinControl& c) {
    c.SetFocus();
    ASSERT_TRUE(input::WaitUntil([&] { return c.Focused(); }, 1000)) << c.Name();
  };
  EXPECT_EQ(looks(), (std::vector<bool>{false, true, true}));
  focus(*form->other);
  EXPECT_EQ(looks(), (std::vector<bool>{true, false, false}));
  focus(*form->cancel);
  EXPECT_EQ(looks(), (std::vector<bool>{false, false, true}));
  focus(*form->edit);
  EXPECT_EQ(looks(), (std::vector<bool>{false, true, true}));
}

// A click that fails shows its error once; the key must not go on to the parent controls, each of
// which would press the button again (the edit sits in a group box on the form).
TEST_F(DialogKeysTest, AFailingClickIsShownOnceAndTheKeyGoesNoFurther) {
  TEdit* inBox = form->Add<TEdit>("InBox", form->box);
  form->def->OnClick = TNotifyEvent::Of<&TKeysForm::ClickedAndFailed>(form.get());
  form->cancel->OnClick = TNotifyEvent::Of<&TKeysForm::ClickedAndFailed>(form.get());
  input::PressKey(*inBox, VK_RETURN);
  input::PressKey(*inBox, VK_ESCAPE);
  EXPECT_EQ(form->clicks, (std::vector<std::string>{"Def", "Cancel"}));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "ie_NOpen - device not open.");
}

}  // namespace
