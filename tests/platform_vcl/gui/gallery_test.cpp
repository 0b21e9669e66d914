// A stored form with every kind of control, written to a PNG file (docs/controls.png is made by
// running this test with VCL_SCREENSHOT_DIR=docs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/vcl/gui/comctrls.h"
#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/mask.h"
#include "platform/vcl/gui/screenshot.h"
#include "tests/platform_vcl/gui/gui_fixture.h"
#include "tests/support/temp_folder.h"

using namespace vcl;

namespace {

// The form as stored text, read by ReadComponent: nesting of object…end blocks places Com1 to
// Status inside Setup, FileName to Go inside the Send sheet and Stop and LeftToRight inside Modes.
// TLamp is the class defined below, so it reads only once the test has registered it. Logo has no
// picture in the text; the test draws one into it after reading.
constexpr std::string_view kGallery = R"(
object Gallery: TForm
  Caption = 'Controls'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu, biMinimize]
  ClientWidth = 560
  ClientHeight = 330
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  object Logo: TImage
    Left = 8
    Top = 8
    Width = 120
    Height = 40
  end
  object Heading: TLabel
    Left = 140
    Top = 10
    Caption = 'สถานีทดสอบ Terminal V2.04'
    Font.Name = 'KodchiangUPC'
    Font.Charset = THAI_CHARSET
    Font.Height = -24
    Font.Color = clBlue
    Font.Style = [fsBold]
  end
  object Lamp: TLamp
    Left = 140
    Top = 42
    Width = 13
    Height = 13
  end
  object LampLabel: TLabel
    Left = 158
    Top = 42
    Caption = 'custom painted'
  end
  object Disabled: TLabel
    Left = 260
    Top = 42
    Caption = 'OFF (disabled)'
    Enabled = False
    Font.Color = clGreen
    Font.Style = [fsBold]
  end
  object Frame: TBevel
    Left = 8
    Top = 60
    Width = 250
    Height = 42
  end
  object Label1: TLabel
    Left = 16
    Top = 66
    Caption = 'The configured serial port is not valid.'
  end
  object Label2: TLabel
    Left = 16
    Top = 82
    Caption = 'Please choose another port.'
  end
  object Port: TComboBox
    Left = 8
    Top = 110
    Width = 120
    Style = csDropDownList
    Items = ('COM1' 'COM2' 'COM3')
    ItemIndex = 0
    TabOrder = 2
  end
  object Rate: TComboBox
    Left = 136
    Top = 110
    Width = 122
    Text = ' '
    Items = ('9600' '19200' '115200')
  end
  object Ok: TBitBtn
    Left = 8
    Top = 140
    Width = 85
    Height = 27
    Caption = 'OK'
    Default = True
    ModalResult = 1
    NumGlyphs = 2
    TabOrder = 0
  end
  object Abort: TBitBtn
    Left = 173
    Top = 140
    Width = 85
    Height = 27
    Caption = 'Cancel'
    ModalResult = 3
    NumGlyphs = 2
    TabOrder = 1
  end
  object Setup: TGroupBox
    Left = 8
    Top = 176
    Width = 250
    Height = 124
    Caption = 'Setup ComPort'
    Font.Color = clMaroon
    Font.Style = [fsBold]
    object Com1: TRadioButton
      Left = 10
      Top = 20
      Width = 60
      Height = 17
      Caption = 'COM1'
      Font.Color = clWindowText
      Font.Style = []
      Checked = True
      Cursor = crHandPoint
    end
    object Com2: TRadioButton
      Left = 10
      Top = 40
      Width = 60
      Height = 17
      Caption = 'COM2'
      Font.Color = clWindowText
      Font.Style = []
    end
    object Dtr: TCheckBox
      Left = 90
      Top = 20
      Width = 50
      Height = 17
      Caption = 'DTR'
      Font.Color = clWindowText
      Font.Style = []
      Checked = True
    end
    object Rts: TCheckBox
      Left = 90
      Top = 40
      Width = 50
      Height = 17
      Caption = 'RTS'
      Font.Color = clWindowText
      Font.Style = []
    end
    object Open: TButton
      Left = 160
      Top = 20
      Width = 75
      Height = 25
      Caption = 'Open'
      Font.Style = [fsBold]
    end
    object Status: TStatusBar
      Font.Color = clWindowText
      Font.Style = []
      Panels = <
        item
          Text = 'BR9600'
          Width = 60
        end
        item
          Text = 'OPEN'
          Width = 50
        end
        item
          Text = 'Com1'
          Width = 50
        end>
    end
  end
  object Pages: TPageControl
    Left = 272
    Top = 60
    Width = 280
    Height = 160
    ActivePage = Send
    object Send: TTabSheet
      Caption = 'Send'
      object FileName: TEdit
        Left = 8
        Top = 10
        Width = 256
        Text = '*.*'
        Font.Color = clRed
      end
      object Command: TEdit
        Left = 8
        Top = 40
        Width = 75
        Height = 24
        MaxLength = 4
        Text = 'AT'
        Font.Color = clRed
        Font.Height = -15
        Font.Style = [fsBold]
      end
      object Cha: TLabel
        Left = 100
        Top = 46
        Caption = 'Cha'
      end
      object Delay: TMaskEdit
        Left = 130
        Top = 42
        Width = 53
        Height = 21
        EditMask = '!999;1;_'
        MaxLength = 3
        Text = '000'
      end
      object Go: TButton
        Left = 190
        Top = 76
        Width = 75
        Height = 25
        Caption = 'GO!'
        Cursor = crHandPoint
      end
    end
    object Setup2: TTabSheet
      Caption = 'Setup Comport'
    end
  end
  object Modes: TGroupBox
    Left = 272
    Top = 228
    Width = 280
    Height = 72
    Caption = 'PROTOCOL'
    object Stop: TRadioButton
      Left = 10
      Top = 16
      Width = 120
      Height = 22
      Caption = 'หยุดนิ่ง'
      Font.Name = 'AngsanaUPC'
      Font.Charset = THAI_CHARSET
      Font.Height = -17
      Font.Color = clGreen
      Font.Style = [fsBold]
    end
    object LeftToRight: TRadioButton
      Left = 10
      Top = 40
      Width = 130
      Height = 22
      Caption = 'จากขวาไปซ้าย'
      Checked = True
      Font.Name = 'AngsanaUPC'
      Font.Charset = THAI_CHARSET
      Font.Height = -17
      Font.Color = clGreen
      Font.Style = [fsBold]
    end
  end
  object Ticker: TTimer
    Interval = 1000
  end
  object OpenDialog1: TOpenDialog
    Filter = 'All File|*.*|Intel hex file|*.hex|Text File|*.txt'
  end
  object SaveDialog1: TSaveDialog
  end
  object Bar: TStatusBar
    Panels = <
      item
        Text = 'Ready'
        Width = 120
      end
      item
        Text = 'ลบข้อมูลเรียบร้อยแล้ว'
        Width = 200
      end
      item
        Width = 50
      end>
  end
end
)";

// A small custom-painted control: a filled box with light top-left and dark bottom-right edges.
class TLamp : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  // Fills the whole client area lime first, so the edge lines drawn after it stay on top. The
  // 13x13 lamp gets white along row 0 and column 0, then gray along column 12 and row 12; the test
  // expects white at the lamp's corner (0,0) and lime at (5,5).
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush().Color = clLime;
    c.FillRect(ClientRect());
    c.Pen().Color = clWhite;
    c.MoveTo(0, 0);
    c.LineTo(Width(), 0);
    c.MoveTo(0, 0);
    c.LineTo(0, Height());
    c.Pen().Color = clGray;
    // The gray lines start at 1, not 0, so the top-right and bottom-left corner pixels keep the
    // white the first two lines gave them.
    c.MoveTo(Width() - 1, 1);
    c.LineTo(Width() - 1, Height());
    c.MoveTo(1, Height() - 1);
    c.LineTo(Width(), Height() - 1);
  }
};

// Sizes the bitmap to the 120x40 that Logo has in the form text, so the picture fills the image
// exactly.
void DrawLogo(TBitmap& logo) {
  logo.SetSize(120, 40);
  TCanvas& c = logo.Canvas();
  // One-pixel columns whose red and green grow with x: column 0 is RGB(20,60,160), column 119 is
  // RGB(139,179,160).
  for (int x = 0; x < 120; ++x) {
    c.Brush().Color = RGB(20 + x, 60 + x, 160);
    c.FillRect(Rect(x, 0, x + 1, 40));
  }
  // A clear brush makes TextOut draw only the letters, leaving the gradient visible around them
  // instead of a filled text box.
  c.Brush().Style = bsClear;
  c.Font().SetName("Arial");
  c.Font().SetHeight(-20);
  c.Font().SetStyle(fsBold | fsItalic);
  c.Font().SetColor(clWhite);
  c.TextOut(10, 8, "Vantrel");
}

// GuiTest supplies the application and answers any modal window the form might open.
class GalleryTest : public GuiTest {};

TEST_F(GalleryTest, EveryControlKindDrawsAndIsWrittenToPng) {
  // Must come before ReadComponent, which otherwise cannot create the stored "Lamp: TLamp";
  // TGraphicControl is given as its base.
  RegisterComponentClass<TLamp, TGraphicControl>("TLamp");
  TForm form(Application);
  // Creates every stored control with the form as owner, setting the properties listed in the
  // text.
  ReadComponent(form, kGallery, FormBindingBase());
  // The cast holds only because the form text declares Logo as a TImage.
  DrawLogo(static_cast<TImage*>(FindComponent(form, "Logo"))->Picture().Bitmap());
  // Called after the bitmap is drawn so the image takes up the new picture before the form is
  // shown.
  static_cast<TImage*>(FindComponent(form, "Logo"))->Picture().Changed();
  form.Show();
  // Lets showing and painting run, so the screenshot sees the drawn controls rather than an empty
  // window.
  input::ProcessMessages();

  const char* dir = std::getenv("VCL_SCREENSHOT_DIR");
  const testsupport::TempFolder scratch;  // where the picture goes unless it is asked for
  const std::filesystem::path out =
      std::filesystem::path(dir != nullptr ? dir : scratch.Path()) / "controls.png";
  // ASSERT, not EXPECT: the rest reads the written file and would fail meaninglessly without it.
  ASSERT_TRUE(SaveScreenshot(form, out.string()));
  TBitmap picture;
  ASSERT_TRUE(picture.LoadFromFile(out.string()));
  // The PNG holds the whole window, not just the client area: 560 plus a 3-pixel frame on each
  // side, and 330 plus frame 3 + title 19 on top and frame 3 below.
  EXPECT_EQ(picture.Width(), 560 + 6);
  EXPECT_EQ(picture.Height(), 330 + 25);
  // The custom control shows its own paint inside the window (frame 3, title 19).
  auto* lamp = FindComponent(form, "Lamp");
  // FindComponent gives a component; the cast to TControl is needed to read its position.
  const TControl& l = *static_cast<TControl*>(lamp);
  // Lamp is at Left 140, Top 42, so (3+140+5, 22+42+5) = (148,69) lies inside the fill and must be
  // lime, and (143,64) is its top-left corner, white from the light edge.
  EXPECT_EQ(picture.Canvas().Pixel(3 + l.Left() + 5, 22 + l.Top() + 5), clLime);
  EXPECT_EQ(picture.Canvas().Pixel(3 + l.Left(), 22 + l.Top()), clWhite);
}

}  // namespace
