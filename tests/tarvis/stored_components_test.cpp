// A form may store every published property of the terminal and the protocol component, also those
// that Tarvis's own form leaves at their defaults.
#include <gtest/gtest.h>

#include "apps/tarvis/form/tarvis_streaming.h"
#include "classicterm/terminal.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/forms.h"
#include "tests/platform_vcl/gui/gui_fixture.h"
#include "transfer/protocol.h"

namespace {

// Adds nothing of its own: each test gets the setup and teardown of GuiTest and builds its form
// itself.
class StoredComponents : public GuiTest {};

// The text stores each property in form syntax: nested object blocks, references by component name
// or nil, enum names, quoted characters, and #-prefixed character codes such as #0 and #10.
constexpr const char* kForm = R"(object Form: TForm
  Left = 0
  Top = 0
  Width = 600
  Height = 500
  object ApdTerminal1: TApdTerminal
    Left = 0
    Top = 0
    ComPort = ApdComPort1
    Emulator = nil
    KeyBoardEmu = ApdProtocol1
  end
  object ApdComPort1: TApdComPort
    AutoOpen = False
  end
  object ApdProtocol1: TApdProtocol
    ComPort = ApdComPort1
    ProtocolType = ptZmodem
    StatusDisplay = nil
    ProtocolLog = nil
    WriteFailAction = wfWriteAnyway
    IncludeDirectory = True
    HonorDirectory = True
    RTSLowForWrite = True
    AbortNoCarrier = True
    BP2KTransmit = True
    AsciiSuppressCtrlZ = True
    AsciiCRTranslation = aetStrip
    AsciiLFTranslation = aetAddCRBefore
    XYmodemBlockWait = 100
    ZmodemOptionOverride = True
    ZmodemSkipNoFile = True
    ZmodemFileOption = zfoWriteClobber
    ZmodemRecover = True
    Zmodem8K = True
    ZmodemFinishRetry = 3
    KermitMaxLen = 90
    KermitMaxWindows = 2
    KermitSWCTurnDelay = 1
    KermitTimeoutSecs = 7
    KermitPadCharacter = #0
    KermitPadCount = 4
    KermitTerminator = #10
    KermitCtlPrefix = '#'
    KermitHighbitPrefix = 'Y'
    KermitRepeatPrefix = '~'
    Tag = 5
  end
end
)";

TEST_F(StoredComponents, AFormStoringEveryPublishedPropertyLoads) {
  // Registers Tarvis's classes so that the reader can make TApdTerminal, TApdComPort and
  // TApdProtocol from the class names in the text.
  RegisterTarvisClasses();
  vcl::TForm form(nullptr);
  // ReadForm builds the components named in the text on the form; any throw fails the test here,
  // before the lookups.
  ASSERT_NO_THROW(vcl::ReadForm(form, kForm, vcl::FormBinding<vcl::TForm>()));
  // dynamic_cast gives null both when no component has the name and when it has another class, so
  // the two ASSERT_NE checks cover both cases.
  auto* term = dynamic_cast<TApdTerminal*>(vcl::FindComponent(form, "ApdTerminal1"));
  auto* protocol = dynamic_cast<TApdProtocol*>(vcl::FindComponent(form, "ApdProtocol1"));
  ASSERT_NE(term, nullptr);
  ASSERT_NE(protocol, nullptr);
  // No emulator exists here: whatever a form names, the hooks stay empty.
  EXPECT_EQ(term->Emulator(), nullptr);
  // KeyBoardEmu names ApdProtocol1 in the text, yet it reads back null.
  EXPECT_EQ(term->KeyBoardEmu(), nullptr);
  EXPECT_EQ(protocol->WriteFailAction(), wfWriteAnyway);
  EXPECT_TRUE(protocol->IncludeDirectory());
  EXPECT_TRUE(protocol->HonorDirectory());
  EXPECT_TRUE(protocol->RTSLowForWrite());
  EXPECT_TRUE(protocol->AbortNoCarrier());
  EXPECT_TRUE(protocol->BP2KTransmit());
  EXPECT_TRUE(protocol->AsciiSuppressCtrlZ());
  // The ASCII copies are kept while another protocol is selected, and applied when it is chosen.
  protocol->SetProtocolType(ptAscii);
  EXPECT_EQ(protocol->AsciiCRTranslation(), aetStrip);
  EXPECT_EQ(protocol->AsciiLFTranslation(), aetAddCRBefore);
  // These settings are fields read directly rather than through getters; the u suffixes make the
  // expected values unsigned.
  EXPECT_EQ(protocol->XYmodemBlockWait, 100u);
  EXPECT_EQ(protocol->ZmodemFileOption, zfoWriteClobber);
  EXPECT_TRUE(protocol->Zmodem8K);
  EXPECT_EQ(protocol->ZmodemFinishRetry, 3u);
  EXPECT_EQ(protocol->KermitMaxLen, 90u);
  EXPECT_EQ(protocol->KermitTimeoutSecs, 7u);
  EXPECT_EQ(protocol->KermitPadCount, 4u);
  // KermitTerminator was stored as the character code #10 and reads back as '\n'.
  EXPECT_EQ(protocol->KermitTerminator, '\n');
  EXPECT_EQ(protocol->KermitCtlPrefix, '#');
  EXPECT_EQ(protocol->KermitRepeatPrefix, '~');
  // Tag is stored in the same object block and reads back as the int 5.
  EXPECT_EQ(protocol->Tag, 5);
}

// StatusDisplay names a TApdComPort here, and the test expects the reader to refuse that
// reference.
TEST_F(StoredComponents, AReferenceOfTheWrongClassIsRefusedWithItsName) {
  RegisterTarvisClasses();
  vcl::TForm form(nullptr);
  const std::string text = R"(object Form: TForm
  object ApdComPort1: TApdComPort
    AutoOpen = False
  end
  object ApdProtocol1: TApdProtocol
    StatusDisplay = ApdComPort1
  end
end
)";
  // FAIL() is reached only if ReadForm returns without throwing.
  try {
    vcl::ReadForm(form, text, vcl::FormBinding<vcl::TForm>());
    FAIL() << "read";
  } catch (const vcl::EReadError& e) {
    // An EReadError passes only if its message contains the property name; any other exception
    // type is not caught and fails the test.
    EXPECT_NE(e.Message.find("StatusDisplay"), std::string::npos) << e.Message;
  }
}

}  // namespace
