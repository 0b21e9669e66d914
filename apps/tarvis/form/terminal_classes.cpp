// Registers the classic terminal's stored properties with the form reader.
#include "apps/tarvis/form/terminal_classes.h"

#include <mutex>

#include "classicterm/terminal.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/streaming.h"

namespace {
using vcl::StoredValue;
using Terminal = TApdCustomTerminal;
// Narrows a stored integer to 16 bits by static_cast, so values outside 0 to 65535 wrap modulo
// 65536 instead of failing: 65537 becomes 1 and -1 becomes 65535. Rows, Columns, PageHeight,
// DisplayRows, DisplayColumns and BlinkTime all pass through it.
std::uint16_t Word(const StoredValue& v) { return static_cast<std::uint16_t>(v.AsInteger()); }
}  // namespace

void RegisterTerminalClasses() {
  // std::call_once makes repeated and concurrent calls register once. If the lambda throws, that
  // call does not count and the next call tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    // Runs inside the same once, before the terminal registration that names vcl::TWinControl as
    // its base.
    vcl::RegisterStandardClasses();
    // Each chained entry binds one stored property name to the way it is applied to the terminal.
    // Version is listed as ignored. Emulator and KeyBoardEmu pass the referenced component through
    // with no type check, unlike ComPort.
    vcl::RegisterPersistentClass<Terminal, vcl::TWinControl>("TApdCustomTerminal")
        .Ignored("Version")
        .Reference("ComPort",
                   [](Terminal& t, vcl::TComponent* c) {
                     auto* port = dynamic_cast<TApdCustomComPort*>(c);
                     // A null reference gives a null port, which reaches SetComPort as nullptr. A
                     // non-null component that is not a TApdCustomComPort, such as a label, leaves
                     // port null while c is not, so reading fails with EReadError before the
                     // terminal is touched.
                     if (c != nullptr && port == nullptr)
                       throw vcl::EReadError("ComPort is not a port component");
                     t.SetComPort(port);
                   })
        .Boolean("Active", &Terminal::SetActive)
        .Property("ScrollBars",
                  [](Terminal& t, const StoredValue& v) {
                    // AsEnum maps the stored identifier through the listed pairs; ScrollBars,
                    // AutoScroll and IntegralSize accept four names each, and Capture accepts
                    // three.
                    t.SetScrollBars(v.AsEnum<TScrollStyle>({{"ssNone", ssNone},
                                                            {"ssHorizontal", ssHorizontal},
                                                            {"ssVertical", ssVertical},
                                                            {"ssBoth", ssBoth}}));
                  })
        .Property("AutoScroll",
                  [](Terminal& t, const StoredValue& v) {
                    t.SetAutoScroll(v.AsEnum<TAutoScroll>({{"asNone", asNone},
                                                           {"asHorizontal", asHorizontal},
                                                           {"asVertical", asVertical},
                                                           {"asBoth", asBoth}}));
                  })
        .Property(
            "IntegralSize",
            [](Terminal& t, const StoredValue& v) {
              t.SetIntegralSize(v.AsEnum<TIntegralSize>(
                  {{"isNone", isNone}, {"isWidth", isWidth}, {"isHeight", isHeight}, {"isBoth", isBoth}}));
            })
        .Boolean("Scrollback", &Terminal::SetScrollback)
        .Property("Rows", [](Terminal& t, const StoredValue& v) { t.SetRows(Word(v)); })
        .Property("Columns", [](Terminal& t, const StoredValue& v) { t.SetColumns(Word(v)); })
        .Property("PageHeight", [](Terminal& t, const StoredValue& v) { t.SetPageHeight(Word(v)); })
        .Property("DisplayRows", [](Terminal& t, const StoredValue& v) { t.SetDisplayRows(Word(v)); })
        .Property("DisplayColumns", [](Terminal& t, const StoredValue& v) { t.SetDisplayColumns(Word(v)); })
        .String("CaptureFile", &Terminal::SetCaptureFile)
        .Property("Capture",
                  [](Terminal& t, const StoredValue& v) {
                    t.SetCapture(
                        v.AsEnum<TCaptureMode>({{"cmOff", cmOff}, {"cmOn", cmOn}, {"cmAppend", cmAppend}}));
                  })
        .Boolean("WantTabs", &Terminal::SetWantTabs)
        .Property("BlinkTime", [](Terminal& t, const StoredValue& v) { t.SetBlinkTime(Word(v)); })
        .Boolean("PersistentMark", &Terminal::SetPersistentMark)
        .Boolean("HalfDuplex", &Terminal::SetHalfDuplex)
        .Reference("Emulator", [](Terminal& t, vcl::TComponent* c) { t.SetEmulator(c); })
        .Reference("KeyBoardEmu", [](Terminal& t, vcl::TComponent* c) { t.SetKeyBoardEmu(c); })
        .Event("OnTerminalStatus", &Terminal::OnTerminalStatus)
        .Event("OnTerminalError", &Terminal::OnTerminalError)
        .Event("OnCursorPosReport", &Terminal::OnCursorPosReport);
    // TApdTerminal, the type of the form's ApdTerminal1 and ApdTerminal2, is registered with the
    // custom terminal as its parent, after the parent's own entries above.
    vcl::RegisterComponentClass<TApdTerminal, Terminal>("TApdTerminal");
  });
}
