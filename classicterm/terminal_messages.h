// The messages of the "awTerminal" window (what its component and the dispatcher send it, and the
// notices it sends back) and the window's own style bits.
//
// lParam is 32 bits wide, too narrow for a pointer: a message whose argument is a pointer
// (TRM_CAPTURE's name, TRM_WRITE's bytes, TRM_PALETTE's colours, TRM_GETPLANES' addresses,
// TRM_SAVESTATE's record, the emulator hooks) carries it in the window's argument slot instead,
// through SendTerminalPointer. Those sends are synchronous calls on the main thread.
#pragma once

#include "platform/win/messages.h"

inline constexpr win::UINT TRM_START = 0x7E3C;
inline constexpr win::UINT TRM_STOP = 0x7E3D;
inline constexpr win::UINT TRM_ATTACH = 0x7E3E;
inline constexpr win::UINT TRM_DETACH = 0x7E3F;
inline constexpr win::UINT TRM_SETEMUDATA = 0x7E40;
inline constexpr win::UINT TRM_SETEMUPROC = 0x7E41;
inline constexpr win::UINT TRM_CLEAR = 0x7E42;
inline constexpr win::UINT TRM_SETBUFFER = 0x7E43;
inline constexpr win::UINT TRM_SETCOLORS = 0x7E44;
inline constexpr win::UINT TRM_SCROLLBACK = 0x7E45;
inline constexpr win::UINT TRM_CAPTURE = 0x7E46;
inline constexpr win::UINT TRM_WRITE = 0x7E47;
inline constexpr win::UINT TRM_REFRESH = 0x7E48;
inline constexpr win::UINT TRM_SETDEFPROC = 0x7E49;
inline constexpr win::UINT TRM_SETMARKCOLORS = 0x7E4A;
inline constexpr win::UINT TRM_SAVESTATE = 0x7E4B;
inline constexpr win::UINT TRM_PALETTE = 0x7E4C;
inline constexpr win::UINT TRM_SETDISPLAY = 0x7E4D;
inline constexpr win::UINT TRM_GETCELLSIZE = 0x7E4E;
inline constexpr win::UINT TRM_STATUS = 0x7E50;
inline constexpr win::UINT TRM_ERROR = 0x7E52;
inline constexpr win::UINT TRM_CURSORREPORT = 0x7E53;
inline constexpr win::UINT TRM_SETBLINK = 0x7E82;
inline constexpr win::UINT TRM_SETPERSISTENT = 0x7E83;
inline constexpr win::UINT TRM_SETKBDDATA = 0x7E84;
inline constexpr win::UINT TRM_SETKBDPROC = 0x7E85;
inline constexpr win::UINT TRM_SETHALFDUPLEX = 0x7E86;
inline constexpr win::UINT TRM_GETPLANES = 0x7E87;
inline constexpr win::UINT TRM_GETVIEWTOP = 0x7E88;

// Style bits of the class (the low bits of GWL_STYLE).
inline constexpr win::DWORD tws_WantTab = 0x01;
inline constexpr win::DWORD tws_IntHeight = 0x02;
inline constexpr win::DWORD tws_IntWidth = 0x04;
inline constexpr win::DWORD tws_AutoHScroll = 0x08;
inline constexpr win::DWORD tws_AutoVScroll = 0x10;

inline constexpr const char* kTerminalClassName = "awTerminal";
inline constexpr const char* kTerminalDesignClassName = "dcTerminal";

// Registers the window class ("dcTerminal" when designing, else "awTerminal"), once per name.
void RegisterTerminalClass(bool designing);

// A send whose argument is a pointer (see above); the slot is restored afterwards, so such sends
// may nest.
win::LRESULT SendTerminalPointer(win::HWND window, win::UINT msg, win::WPARAM wParam, const void* pointer);
// Inside the window: the pointer argument of the message being handled.
void* TerminalPointerArg(win::HWND window);
