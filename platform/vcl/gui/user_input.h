// A user's actions on controls, delivered as the window system delivers them (mouse and key
// events to the real widgets), and waiting for the program to catch up. For tests and tools that
// drive a form.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

namespace vcl {

class TControl;
class TComboBox;

namespace input {

// A left click (press and release) at the control's centre; on check and radio boxes, on the box.
void Click(TControl& control);
void ClickAt(TControl& control, int x, int y);
// A key pressed and released in the control (virtual key code, optional shift state).
void PressKey(TControl& control, win::WORD key, unsigned shift = 0);
// Added to PressKey's shift state: the key of the numeric keypad (its Enter, its digits).
inline constexpr unsigned kKeypad = 0x100;
// The left button pressed at a point of the control, the pointer moved there with the button
// held, and the button let go there (client pixels).
void ButtonDownAt(TControl& control, int x, int y);
void DragTo(TControl& control, int x, int y);
void ButtonUpAt(TControl& control, int x, int y);
// Types the bytes (code page) one key after another into the control.
void TypeText(TControl& control, const std::string& text);
// Picks an item from a combo box's list as a user does (the list is opened and closed).
void PickItem(TComboBox& combo, int index);

// Serves what is waiting: Qt's events and the platform's queues.
void ProcessMessages();
// Serves events until `done` returns true or the time is up; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

}  // namespace input
}  // namespace vcl
