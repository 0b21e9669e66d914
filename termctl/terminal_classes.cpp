// The stored properties of the terminal control and its text emulator, for form streaming.
#include <mutex>

#include "engine/gui/engine_gui.h"
#include "engine/port/comport.h"
#include "platform/vcl/gui/form_reader.h"
#include "platform/vcl/gui/streaming.h"
#include "termctl/terminal_control.h"
#include "termctl/tty_emulator.h"

using vcl::StoredValue;

// call_once registers the classes a single time however often, or from however many threads, this
// is called; RegisterEngineClasses runs first inside the same block.
void RegisterTerminalControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterEngineClasses();
    using T = TAdCustomTerminal;
    // Each stored property name is bound to its setter, and stored Version values are read and
    // ignored. Enumerations map stored identifiers such as bsNone to their values. The ComPort and
    // Emulator references pass through dynamic_cast, so a component of another class arrives as
    // nullptr. ParentCtl3D is read as a Boolean and then dropped.
    vcl::RegisterPersistentClass<T, vcl::TCustomControl>("TAdCustomTerminal")
        .Ignored("Version")
        .Boolean("Active", &T::SetActive)
        .Integer("BlinkTime", &T::SetBlinkTime)
        .Property(
            "BorderStyle",
            [](T& t, const StoredValue& v) {
              t.SetBorderStyle(v.AsEnum<TAdBorderStyle>({{"bsNone", tbsNone}, {"bsSingle", tbsSingle}}));
            })
        .Property("Capture",
                  [](T& t, const StoredValue& v) {
                    t.SetCapture(
                        v.AsEnum<TAdCaptureMode>({{"cmOff", cmOff}, {"cmOn", cmOn}, {"cmAppend", cmAppend}}));
                  })
        .Property("CaptureFile", [](T& t, const StoredValue& v) { t.SetCaptureFile(v.AsString()); })
        .Integer("Columns", &T::SetColumns)
        .Reference("ComPort",
                   [](T& t, vcl::TComponent* c) { t.SetComPort(dynamic_cast<TApdCustomComPort*>(c)); })
        .Property("CursorType",
                  [](T& t, const StoredValue& v) {
                    t.SetCursorType(v.AsEnum<TAdCursorType>(
                        {{"ctNone", ctNone}, {"ctUnderline", ctUnderline}, {"ctBlock", ctBlock}}));
                  })
        .Boolean("HalfDuplex", &T::SetHalfDuplex)
        .Integer("LazyByteDelay", &T::SetLazyByteDelay)
        .Integer("LazyTimeDelay", &T::SetLazyTimeDelay)
        .Integer("Rows", &T::SetRows)
        .Integer("ScrollbackRows", &T::SetScrollbackRows)
        .Boolean("Scrollback", &T::SetScrollback)
        .Boolean("UseLazyDisplay", &T::SetUseLazyDisplay)
        .Boolean("WantAllKeys", &T::SetWantAllKeys)
        .Boolean("Ctl3D", &T::SetCtl3D)
        .Property("ParentCtl3D", [](T&, const StoredValue& v) { v.AsBoolean(); })
        .Reference("Emulator",
                   [](T& t, vcl::TComponent* c) { t.SetEmulator(dynamic_cast<TAdTerminalEmulator*>(c)); })
        .Event("OnCursorMoved", &T::OnCursorMoved);
    // TAdTerminal and TAdTTYEmulator are registered with T and TAdTerminalEmulator as their parent
    // classes.
    vcl::RegisterComponentClass<TAdTerminal, T>("TAdTerminal");
    vcl::RegisterPersistentClass<TAdTerminalEmulator, vcl::TComponent>("TAdTerminalEmulator")
        .Ignored("Version");
    vcl::RegisterComponentClass<TAdTTYEmulator, TAdTerminalEmulator>("TAdTTYEmulator");
  });
}
