// A window of its own, watched by the hover detector: the status line names
// the control under the pointer.
#include <mouseover/detector/clsMouseOver.h>
#include <mouseover/platform/win32/win32.h>

#include <string>

#include "example_window.h"

namespace {

using namespace example;
// WM_APP opens the range Windows leaves to applications, so this value collides with no system
// message.
constexpr UINT kStartPolling = WM_APP;

class StatusLine final : public mouseover::detector::clsMouseOverEvents {
public:
    explicit StatusLine(HWND status) : status_(status) { Nothing(); }
    void MouseOver(std::u16string& name) override { Show(kStatusPrefix + name); }
    void MouseExit(std::u16string&) override { Nothing(); }

private:
    // Moving straight from one control to another raises MouseExit and then MouseOver in the same
    // pass, so this text is replaced at once by the new name.
    void Nothing() { Show(std::u16string(kStatusPrefix) + kNothing); }
    void Show(const std::u16string& text)
    {
        // The cast relies on wchar_t being 16 bits wide on Windows, the same size as char16_t.
        SetWindowTextW(status_, reinterpret_cast<const wchar_t*>(text.c_str()));
    }
    HWND status_;
};

// Globals because the window procedure has no other route to them. Messages already arrive during
// CreateWindowW, while both are still null, so only cases that come after setup may use them.
std::shared_ptr<mouseover::detector::clsMouseOver> detector;
mouseover::platform::win32::Win32Form* form = nullptr;

HWND Place(HWND parent, const wchar_t* kind, const wchar_t* text, int id, DWORD style, Box box)
{
    return CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, box.x, box.y, box.width,
                           box.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           nullptr, nullptr);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case kStartPolling:  // runs until the window closes, pumping its messages
            // The temporary holding 100 lives until the call returns, so the reference re-read
            // during each wait stays valid.
            detector->StartPolling(*form, 100);
            return 0;
        case WM_CLOSE:
            // Only sets a flag: the wait under way runs out and one more pass is made before
            // StartPolling returns.
            detector->StopTimer();
            DestroyWindow(window);
            return 0;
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
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"MouseOverWin32Example";
    RegisterClassW(&windowClass);
    RECT frame{0, 0, kClient.width, kClient.height};
    // Grows the rectangle outward from the 320 by 220 client area, so left and top can turn
    // negative and the window's size must be taken as differences.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowW(windowClass.lpszClassName, kCaption, WS_OVERLAPPEDWINDOW, 100, 100,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
    Place(window, L"BUTTON", L"Greet", kGreet, BS_PUSHBUTTON, kGreetBox);
    Place(window, L"EDIT", L"Your name", kName, WS_BORDER, kNameBox);
    HWND options = Place(window, L"BUTTON", L"Options", kOptions, BS_GROUPBOX, kOptionsBox);
    // Child of the group, so its box counts from there: (10, 30) lands at (180, 40) in the window.
    Place(options, L"BUTTON", L"Loud", kLoud, BS_AUTOCHECKBOX, kLoudBox);
    Place(window, L"STATIC", L"Labels are never found.", kHint, 0, kHintBox);
    HWND status = Place(window, L"STATIC", L"", kStatus, 0, kStatusBox);

    mouseover::platform::win32::Win32WindowSystem system(window);
    // kHint and kStatus are left out, so neither label is given a name.
    mouseover::platform::win32::Win32Form watched(window, {{kGreet, u"greetButton"},
                                                           {kName, u"nameEdit"},
                                                           {kOptions, u"optionsGroup"},
                                                           {kLoud, u"loudCheck"}});
    form = &watched;
    detector = mouseover::detector::clsMouseOver::Create(system);
    StatusLine statusLine(status);
    // The detector keeps a plain pointer to this local, so polling has to end before the function
    // returns; it does, since it runs inside the loop below.
    detector->Connect(&statusLine);

    ShowWindow(window, show);
    // Posted only after form, detector and listener are set, as its handler uses them all.
    PostMessageW(window, kStartPolling, 0, 0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) system.Dispatch(message);
    return 0;
}
