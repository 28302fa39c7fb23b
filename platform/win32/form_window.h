// The demo program's window over Win32, built from its description: a
// top-level window whose controls are real child windows (BUTTON push
// buttons and check box, EDIT text boxes, a picture box window of its own
// drawing a GIF resource decoded by GDI+), and labels painted by the window
// itself so the hit test never sees them, all in one font scaled to the
// screen's DPI; Tab leaves a multi-line text box as it leaves every other
// control. The runtime (OpenRuntime) runs it with Win32WindowSystem (win32.h).
//
// Images and icons named by a description are resources of the program,
// named after their file in upper case (mouseover_add_program_resources).
// Not installed; what the tests and the probe must know of the window is here.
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
