// Reading stored forms: order, references, Loaded, events by name, and refused descriptions.
#include "platform/vcl/gui/form_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/gui/extctrls.h"
#include "platform/vcl/gui/form_parser.h"
#include "platform/vcl/gui/graphics.h"
#include "platform/vcl/gui/stdctrls.h"
#include "tests/platform_vcl/gui/gui_fixture.h"

using namespace vcl;

namespace {

// Shared log for TProbe and TProbeForm. The fixture's SetUp empties it, so each test sees only its
// own entries.
std::vector<std::string> g_log;

// A component that writes down every setter call, whether it ran while loading, and its Loaded.
class TProbe : public TComponent {
 public:
  explicit TProbe(TComponent* owner) : TComponent(owner) {}
  void SetA(int v) { Note("A=" + std::to_string(v)); }
  void SetB(const std::string& v) { Note("B=" + v); }
  // A null component is logged as nil.
  void SetRef(TComponent* c) { Note("Ref=" + (c ? c->Name() : std::string("nil"))); }
  void SetFailLoaded(bool v) { failLoaded_ = v; }
  // The base Loaded runs before the throw, so the loading state it clears (see
  // LoadingStateEndsWithLoaded) is already gone when P2 fails. The name is logged before the
  // exception leaves.
  void Loaded() override {
    TComponent::Loaded();
    g_log.push_back("Loaded " + Name());
    if (failLoaded_) throw rtl::Exception(Name() + " failed in Loaded");
  }
  TNotifyEvent OnPing;

 private:
  // The " loading" suffix marks the setters the reader called while the component was still in its
  // loading state.
  void Note(const std::string& what) {
    g_log.push_back(Name() + "." + what + (IsLoading(this) ? " loading" : ""));
  }
  bool failLoaded_ = false;
};

// Every test's SetUp calls this, and the static flag makes the class register only once per
// process.
void RegisterProbe() {
  static bool done = false;
  if (done) return;
  done = true;
  // Maps each property name in a description to a setter by value kind. A Reference value arrives
  // as a component looked up by name, and Event ties a handler name to the OnPing field.
  RegisterComponentClass<TProbe, TComponent>("TProbe")
      .Integer("A", &TProbe::SetA)
      .String("B", &TProbe::SetB)
      .Boolean("FailLoaded", &TProbe::SetFailLoaded)
      .Reference("Ref", [](TProbe& p, TComponent* c) { p.SetRef(c); })
      .Event("OnPing", &TProbe::OnPing);
}

class TProbeForm : public TForm {
 public:
  TProbeForm(TComponent* owner, std::string_view description) : TForm(owner) {
    // Built once for the class. Field stores each named component in its member, and Handler maps
    // a handler name in the description to a method. The description writes button1click in lower
    // case and the click still reaches Button1Click, so handler names match regardless of case.
    static const auto binding = FormBinding<TProbeForm>()
                                    .Field("Button1", &TProbeForm::Button1)
                                    .Field("P1", &TProbeForm::P1)
                                    .Field("R1", &TProbeForm::R1)
                                    .Field("R2", &TProbeForm::R2)
                                    .Handler<&TProbeForm::Button1Click>("Button1Click")
                                    .Handler<&TProbeForm::RadioClick>("RadioClick")
                                    .Handler<&TProbeForm::FormCreate>("FormCreate");
    // Reading happens inside the constructor, so the members are bound and every Loaded has run by
    // the time it returns; the log shows FormCreate coming after all of them.
    ReadForm(*this, description, binding);
  }
  void Loaded() override {
    TForm::Loaded();
    g_log.push_back("Loaded " + Name());
  }
  void Button1Click(TObject*) { g_log.push_back("Button1Click"); }
  void RadioClick(TObject* sender) {
    g_log.push_back("RadioClick " + static_cast<TComponent*>(sender)->Name());
  }
  void FormCreate(TObject*) { g_log.push_back("FormCreate"); }

  TButton* Button1 = nullptr;
  TProbe* P1 = nullptr;
  TRadioButton* R1 = nullptr;
  TRadioButton* R2 = nullptr;
};

// P1's Ref names P2, which is read only later, and P2 fails in its Loaded. The expectations of the
// first two tests below rest on these lines.
constexpr std::string_view kProbeForm = R"(
object Form1: TProbeForm
  Caption = 'Probe'
  OnCreate = FormCreate
  object P1: TProbe
    A = 1
    Ref = P2            // P2 is read later: bound once the whole form is read
    B = 'x'
  end
  object P2: TProbe
    A = 2
    FailLoaded = True
  end
  object P3: TProbe
    Ref = P1
  end
  object Button1: TButton
    Caption = 'Go'
    OnClick = button1click
  end
  object GroupBox1: TGroupBox
    object R1: TRadioButton
      Checked = True
      OnClick = RadioClick
    end
    object R2: TRadioButton
      Top = 20
      OnClick = RadioClick
    end
  end
end
)";

class FormReaderTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterProbe();
    g_log.clear();
  }
};

// Plain values are set in stored order while loading, and references are bound only after the
// whole form is read. Then Loaded runs for the root and the children in read order, with OnCreate
// last.
TEST_F(FormReaderTest, LoadsWithThePlatformsRules) {
  auto form = std::make_unique<TProbeForm>(Application, kProbeForm);
  const std::vector<std::string> expected = {
      "P1.A=1 loading",    "P1.B=x loading",    "P2.A=2 loading",  // values in stored order
      "P1.Ref=P2 loading", "P3.Ref=P1 loading",                    // references after the whole form
      "Loaded Form1",      "Loaded P1",         "Loaded P2",
      "Loaded P3",  // Loaded in read order, root first
      "FormCreate"};
  EXPECT_EQ(g_log, expected);

  // P2's Loaded raised: shown in the error box, and loading went on.
  ASSERT_EQ(shown.size(), 1u);
  // The exception text gets a full stop appended and is shown with the application's title and an
  // error icon. Reading carried on past it.
  EXPECT_EQ(shown[0].text, "P2 failed in Loaded.");
  EXPECT_EQ(shown[0].caption, Application->Title());
  EXPECT_EQ(shown[0].flags, MB_OK | MB_ICONERROR);
  // Even after P2's failing Loaded, no component is left in the loading state.
  for (int i = 0; i < form->ComponentCount(); ++i) EXPECT_FALSE(IsLoading(form->Components(i)));

  // Fields bound, children placed in their stored parents.
  ASSERT_NE(form->Button1, nullptr);
  EXPECT_EQ(form->Button1->Caption(), "Go");
  EXPECT_EQ(form->R1->Parent()->Name(), "GroupBox1");
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->Caption(), "Probe");
}

// R1's stored Checked = True ran no handler, since the first test's log has no RadioClick.
// Clicking the already checked R2 runs its handler a second time.
TEST_F(FormReaderTest, ClicksRunTheBoundHandlersAndAStoredRadioCheckRunsNone) {
  auto form = std::make_unique<TProbeForm>(Application, kProbeForm);
  form->Show();
  g_log.clear();
  EXPECT_TRUE(form->R1->Checked());

  input::Click(*form->Button1);
  input::Click(*form->R2);
  input::Click(*form->R2);  // already checked: the platform clicks again
  EXPECT_EQ(g_log, (std::vector<std::string>{"Button1Click", "RadioClick R2", "RadioClick R2"}));
  EXPECT_TRUE(form->R2->Checked());
  EXPECT_FALSE(form->R1->Checked());
}

TEST_F(FormReaderTest, InsertionIsBroadcastWithTheComponentWhole) {
  // Components created by the reader are told to their owner's components once they are built,
  // so a dynamic type test on the inserted one works.
  struct TWatcher : TComponent {
    using TComponent::TComponent;
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      // dynamic_cast to TProbe succeeds only on a fully built object, so counting one probe shows
      // the insertion is announced after construction.
      if (op == opInsert && dynamic_cast<TProbe*>(c) != nullptr) ++probesSeen;
    }
    int probesSeen = 0;
  };
  TForm form(Application);
  auto* watcher = new TWatcher(&form);
  ReadComponent(form, "object F: TForm\n object P9: TProbe\n end\nend", FormBindingBase());
  EXPECT_EQ(watcher->probesSeen, 1);
}

// One refused description. name becomes the test's name suffix, body goes inside the root object,
// and message is a fragment expected in the error.
struct BadDescription {
  const char* name;
  const char* body;     // inside "object F: TForm ... end"
  const char* message;  // part of the EReadError's message
};

class FormReaderErrors : public FormReaderTest, public ::testing::WithParamInterface<BadDescription> {};

TEST_P(FormReaderErrors, ReportsWhatAndWhere) {
  const std::string text = std::string("object F: TForm\n") + GetParam().body + "\nend\n";
  TForm form(Application);
  try {
    ReadComponent(form, text, FormBindingBase());
    // Reached only if ReadComponent returned without throwing.
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message.find(GetParam().message), std::string::npos) << e.Message;
  }
}

// DuplicateName uses P and p, differing only in case, and is refused, so component names clash
// regardless of case. In MissingEnd the body's end closes P, so it is the root F that lacks its
// end.
INSTANTIATE_TEST_SUITE_P(
    Table, FormReaderErrors,
    ::testing::Values(
        BadDescription{"UnknownClass", "object X: TNope\nend", "Class TNope not found (line 2)"},
        BadDescription{"UnknownProperty", "Nope = 1",
                       "Error reading F.Nope: Property Nope does not exist (line 2)"},
        BadDescription{"WrongKind", "Width = 'wide'", "an integer expected, string found"},
        BadDescription{"BadEnum", "BorderStyle = bsRound", "Invalid property value 'bsRound'"},
        BadDescription{"MissingHandler", "OnCreate = NoSuchMethod", "method NoSuchMethod not found"},
        BadDescription{"BadReference", "object P: TProbe\nRef = Ghost\nend", "invalid reference to Ghost"},
        BadDescription{"Unterminated", "Caption = 'open", "line 2: unterminated string"},
        BadDescription{"DuplicateName", "object P: TProbe\nend\nobject p: TProbe\nend",
                       "A component named p already exists"},
        BadDescription{"MissingEnd", "object P: TProbe", "'end' of F missing"}),
    [](const ::testing::TestParamInfo<BadDescription>& paramInfo) {
      // Each case's name serves as the readable suffix gtest shows for it.
      return std::string(paramInfo.param.name);
    });

// Returns piece joined times times; zero or fewer gives an empty string.
std::string Repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// A description nested deeper than any form is refused with a clear error, not followed until the
// stack runs out; one at the limit reads.
TEST_F(FormReaderTest, NestingBeyondTheLimitIsRefused) {
  // 30000 levels is far past the limit of 64. Each of the three kinds of nesting (lists, objects
  // and collections) must stop with the same error.
  const int deep = 30000;
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"lists", "object F: TForm\n Tag = " + Repeated("(", deep) + Repeated(")", deep) + "\nend"},
      {"objects", Repeated("object P: TGroupBox\n", deep) + Repeated("end\n", deep)},
      {"collections",
       "object F: TForm\n Tag = " + Repeated("<item Tag = ", deep) + "1" + Repeated(" end>", deep) + "\nend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm form(Application);
    try {
      ReadComponent(form, c.text, FormBindingBase());
      FAIL() << "no error";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message.find("nested more than 64 levels deep"), std::string::npos) << e.Message;
    }
  }

  // The root and 62 group boxes, each one's Tag one level further in.
  std::string text = "object F: TForm\n";
  // With kMaxFormNesting at 64, the limit the message names, this adds 62 group boxes, P0 to P61,
  // under the root. The Tag inside P61 sits at the limit and still reads.
  for (int i = 0; i < kMaxFormNesting - 2; ++i) text += "object P" + std::to_string(i) + ": TGroupBox\n";
  text += "Tag = 7\n" + Repeated("end\n", kMaxFormNesting - 2) + "end\n";
  TForm form(Application);
  ReadComponent(form, text, FormBindingBase());
  // P61 is the innermost box, the one whose body holds Tag = 7.
  EXPECT_EQ(FindComponent(form, "P61")->Tag, 7);
}

// Any 32-bit position, size or font height reads without overflow (UBSan would stop the test), and
// the geometry is held within what can be shown.
TEST_F(FormReaderTest, ExtremeGeometryIsHeldWithinTheShowableRange) {
  // The values include both 32-bit ends, -1, 0 and 1610612736, whose 96/72 scaling lands one past
  // INT_MAX.
  for (const char* value : {"-2147483648", "2147483647", "-16777216", "1610612736", "-1", "0"}) {
    SCOPED_TRACE(value);
    const std::string v = value;
    const std::string text =
        "object F: TForm\n BorderStyle = bsSingle\n ClientWidth = " + v + "\n ClientHeight = " + v +
        "\n Font.Size = " + v + "\n object G: TGroupBox\n  Left = " + v + "\n  Top = " + v +
        "\n  Width = " + v + "\n  Height = " + v + "\n  Font.Height = " + v +
        "\n  object T: TGroupBox\n   Align = alTop\n   Height = " + v +
        "\n  end\n  object C: TGroupBox\n   Align = alClient\n  end\n  object L: TLabel\n"
        "   Alignment = taRightJustify\n   Width = " +
        v + "\n   Font.Height = " + v +
        "\n   Caption = 'wide'\n  end\n end\n object S: TStatusBar\n  Panels = <\n"
        "   item\n    Width = " +
        v + "\n   end\n   item\n    Width = " + v + "\n   end>\n end\nend\n";
    TForm form(Application);
    ReadComponent(form, text, FormBindingBase());
    for (const char* name : {"G", "T", "C", "L", "S"}) {
      auto* c = static_cast<TControl*>(FindComponent(form, name));
      // Every control, whether placed directly, aligned or holding a caption, ends up with each
      // edge value within plus or minus kMaxCoordinate.
      for (int x : {c->Left(), c->Top(), c->Width(), c->Height()}) {
        EXPECT_LE(x, kMaxCoordinate) << name;
        EXPECT_GE(x, -kMaxCoordinate) << name;
      }
    }
  }
  // A huge graphic control keeps a backing image no larger than a screen could show.
  TForm form(Application);
  ReadComponent(form,
                "object F: TForm\n object B: TBevel\n  Width = 2147483647\n  Height = 100000\n end\nend\n",
                FormBindingBase());
  auto* bevel = static_cast<TBevel*>(FindComponent(form, "B"));
  // Even a bevel stored INT_MAX wide and 100000 high gets a backing canvas of 4096 by 4096.
  EXPECT_EQ(bevel->Canvas().Width(), 4096);
  EXPECT_EQ(bevel->Canvas().Height(), 4096);

  // 1610612736 * 96 / 72 is exactly 2147483648, one past INT_MAX, so MulDiv gives -1; -12 * 72 /
  // 96 is exactly -9.
  EXPECT_EQ(MulDiv(1610612736, 96, 72), -1);  // does not fit: no wrapped-around value
  EXPECT_EQ(MulDiv(-12, 72, 96), -9);
}

// In the Caption, '' is a quote, #1 is the byte 1, + joins strings across lines, and the UTF-8
// letter becomes the single byte 0xA1. In Items, adjacent strings are separate items, # joins
// within one, and + joins 'd' and 'e' across the line break.
TEST_F(FormReaderTest, StringsBecomeCodePageBytesAndListItemsStayApart) {
  TForm form(Application);
  ReadComponent(form,
                "object F: TForm\n"
                "  Caption = 'It''s '#1'R'+\n"
                "            ' \xE0\xB8\x81'   // Thai KO KAI\n"
                "  object C: TComboBox\n"
                "    Items = ('a' 'b'#9'c'\n"
                "             'd' + 'e')\n"
                "  end\n"
                "end\n",
                FormBindingBase());
  EXPECT_EQ(form.Caption(), std::string("It's \x01R \xA1"));
  auto* combo = static_cast<TComboBox*>(FindComponent(form, "C"));
  EXPECT_EQ(combo->Items().ToVector(), (std::vector<std::string>{"a", "b\tc", "de"}));
}

}  // namespace
