// The window-system surface over Win32, for the program as a 32-bit Windows
// GUI application.
//
// Implements all of platform.h: the start-up window as a top-level window
// whose controls are real child windows (BUTTON push buttons and check box,
// EDIT text boxes, a picture box window of its own drawing a GIF resource
// decoded by GDI+), labels painted by the window itself so the hit test never
// sees them, all in one font scaled to the screen's DPI; Tab leaving a
// multi-line text box as it leaves every other control; GetCursorPos and
// WindowFromPoint bound from user32.dll by name at their first call; the local
// clock; a re-entrant message pump with dialog keys that sleeps until a
// message arrives or the time is up.
//
// Images and icons named by a description are resources of the program,
// named after their file in upper case (mouseover_add_program_resources).
#pragma once

#include <windows.h>

namespace mouseover::platform::win32 {

// Window classes, for finding the windows from outside the program.
inline constexpr wchar_t kFormClassName[] = L"MouseOverTestForm";
inline constexpr wchar_t kPictureBoxClassName[] = L"MouseOverTestPictureBox";

// The font of the window's labels and controls at `dpi` dots per inch: small
// enough that each label's whole text fits its box. The caller deletes it.
HFONT CreateFormFont(int dpi);

}  // namespace mouseover::platform::win32
