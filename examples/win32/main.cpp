// A window of its own, watched by the hover detector: the status line names
// the control under the pointer. A Win32HoverWatcher on the program's own
// message loop is told of each change.
#include <mouseover/platform/win32/watcher.h>

#include <string>

#include "example_window.h"

namespace {

using namespace example;

// On Windows wchar_t and char16_t are both 16-bit UTF-16 units, so the cast changes only the
// pointer's type. The string needs to live only until the call returns.
void Show(HWND status, const std::u16string& text)
{
    SetWindowTextW(status, reinterpret_cast<const wchar_t*>(text.c_str()));
}

// For a child window the menu argument carries the control id, hence the cast. The box is relative
// to the parent's client area: kLoudBox at 10,30 inside the group at 170,10 lands at 180,40 in the
// window.
HWND Place(HWND parent, const wchar_t* kind, const wchar_t* text, int id, DWORD style, Box box)
{
    return CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, box.x, box.y, box.width,
                           box.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           nullptr, nullptr);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        // Closing the window destroys it by default handling; the quit message posted here then
        // ends the loop in wWinMain.
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour stands in for a brush as its index plus one, which keeps index 0 distinct
    // from a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"MouseOverWin32Example";
    RegisterClassW(&windowClass);
    RECT frame{0, 0, kClient.width, kClient.height};
    // Grows the client rectangle by the frame, so left and top turn negative and the outer size
    // must be taken as differences.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowW(windowClass.lpszClassName, kCaption, WS_OVERLAPPEDWINDOW, 100, 100,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
    Place(window, L"BUTTON", L"Greet", kGreet, BS_PUSHBUTTON, kGreetBox);
    Place(window, L"EDIT", L"Your name", kName, WS_BORDER, kNameBox);
    HWND options = Place(window, L"BUTTON", L"Options", kOptions, BS_GROUPBOX, kOptionsBox);
    Place(options, L"BUTTON", L"Loud", kLoud, BS_AUTOCHECKBOX, kLoudBox);
    Place(window, L"STATIC", L"Labels are never found.", kHint, 0, kHintBox);
    HWND status = Place(window, L"STATIC", L"", kStatus, 0, kStatusBox);

    Show(status, std::u16string(kStatusPrefix) + kNothing);
    // Pairs control ids with the names the handlers receive; kHint and kStatus have no entry.
    mouseover::platform::win32::Win32HoverWatcher watcher(window, {{kGreet, u"greetButton"},
                                                                   {kName, u"nameEdit"},
                                                                   {kOptions, u"optionsGroup"},
                                                                   {kLoud, u"loudCheck"}});
    watcher.OnEntered([status](const std::u16string& name) { Show(status, kStatusPrefix + name); });
    watcher.OnLeft([status](const std::u16string&) {
        Show(status, std::u16string(kStatusPrefix) + kNothing);
    });

    ShowWindow(window, show);
    watcher.Start();
    MSG message;
    // GetMessageW returns 0 for the quit message and -1 on failure, so testing for more than 0
    // ends the loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A message handled here must not be translated or dispatched again.
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
