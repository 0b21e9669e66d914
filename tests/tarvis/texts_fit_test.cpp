// Every text Tarvis's form can show fits its control's stored box in the platform's fonts: the
// captions as stored, and the status panels after every rate, every port, Open and Close.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "apps/tarvis/form/tarvis_form.h"
#include "tests/platform_vcl/gui/text_fit.h"
#include "tests/support/pty_pair.h"
#include "tests/tarvis/tarvis_fixture.h"

namespace {

namespace input = vcl::input;

struct SideControls {
  vcl::TRadioButton* ports[8];
  vcl::TRadioButton* rates[11];
  vcl::TButton* open;
  vcl::TButton* close;
  vcl::TPageControl* pages;
  vcl::TTabSheet* setup;
};

class TarvisTexts : public TarvisFormTest {
 protected:
  SideControls A() {
    TForm1& f = *form;
    return {{f.A_COM1, f.A_COM2, f.A_COM3, f.A_COM4, f.A_COM5, f.A_COM6, f.A_COM7, f.A_COM8},
            {f.A_BR15, f.A_BR30, f.A_BR60, f.A_BR120, f.A_BR240, f.A_BR480, f.A_BR960, f.A_BR1920, f.A_BR3840,
             f.A_BR5760, f.A_BR11520},
            f.A_OPEN,
            f.A_CLOSE,
            f.PageControl1,
            f.TabSheet2};
  }
  SideControls B() {
    TForm1& f = *form;
    return {{f.B_COM1, f.B_COM2, f.B_COM3, f.B_COM4, f.B_COM5, f.B_COM6, f.B_COM7, f.B_COM8},
            {f.B_BR15, f.B_BR30, f.B_BR60, f.B_BR120, f.B_BR240, f.B_BR480, f.B_BR960, f.B_BR1920, f.B_BR3840,
             f.B_BR5760, f.B_BR11520},
            f.B_OPEN,
            f.B_CLOSE,
            f.PageControl2,
            f.TabSheet4};
  }
  // What is cut now, added to everything cut before.
  void Look() {
    for (const std::string& c : textfit::CutTexts(*form)) cut.insert(c);
  }
  std::set<std::string> cut;
};

TEST_F(TarvisTexts, EveryTextTheFormShowsFitsItsBox) {
  testsupport::PtyPair pty;
  testsupport::ScopedComEnv com8{8, pty.slavePath()};
  Look();
  for (const SideControls& side : {A(), B()}) {
    side.pages->SetActivePage(side.setup);
    input::ProcessMessages();
    for (vcl::TRadioButton* rate : side.rates) {
      input::Click(*rate);
      Look();
    }
    for (vcl::TRadioButton* port : side.ports) {
      input::Click(*port);
      Look();
    }
    input::Click(*side.open);  // on COM8, the pty
    Look();
    input::Click(*side.close);
    Look();
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(std::vector<std::string>(cut.begin(), cut.end()), std::vector<std::string>{});
}

}  // namespace
