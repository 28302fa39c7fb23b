// Another client of the X server, as the user and other programs are to the
// program under test: it moves the real pointer and presses keys with XTest,
// asks for windows to close, and maps windows of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;

namespace mouseover::x11_testing {

// An X window id, as Xlib spells it; Xlib's own header is kept out of here,
// for its macros clash with Qt and GoogleTest.
using XWindow = unsigned long;

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    ScreenPoint Centre() const { return {left + width / 2, top + height / 2}; }
};

// How long the hand takes: from the pointer's arrival to the button going
// down, and from one button or key event to the next. A program in this
// process needs none; one under Wine, which takes the server's events as it
// gets to them, does.
struct Pace {
    std::chrono::milliseconds arrive{0};
    std::chrono::milliseconds between{0};
};
inline constexpr Pace kWinePace{std::chrono::milliseconds(100), std::chrono::milliseconds(30)};

class XClient {
public:
    // Connects to `display`, or to DISPLAY when empty.
    explicit XClient(const std::string& display = {}, Pace pace = {});
    // Before any other Xlib call, for clients live on several threads.
    static void InitThreads();
    ~XClient();

    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // Each returns once the server has done it.
    void MovePointer(ScreenPoint p);
    void Click(ScreenPoint p);
    // The first button, down or up, where the pointer is.
    void Button(bool press);
    void Type(std::string_view lowercaseLetters);
    void Press(std::string_view keysym);
    void PressChord(std::string_view modifierKeysym, std::string_view keysym);

    // What a window manager sends when the user closes a window.
    void RequestClose(XWindow window);

    // A plain window of this client's own, above everything, mapped.
    XWindow MapWindow(ScreenRect rect);
    // Waits for the server unless `wait` is false.
    void DestroyWindow(XWindow window, bool wait = true);

    // The viewable client window whose _NET_WM_NAME is `title`: a child of
    // the root on a bare server, inside its frame under a window manager.
    std::optional<XWindow> FindTopLevel(std::string_view title);
    ScreenRect RectOf(XWindow window);

    // Replaces the screen's resources (RESOURCE_MANAGER), as xrdb does.
    void SetRootResources(std::string_view resources);
    // True once a window manager has announced itself on the root window.
    bool WindowManagerRunning();
    // True once a window manager takes a new window of this client's into its
    // care: one that has announced itself may still be starting, and let a
    // window map unmanaged for good.
    bool WindowManagerManagesNewWindows();

    // The screen's pixels, to see a program draw without asking it.
    std::vector<unsigned long> Pixels(ScreenRect rect);

private:
    void Key(std::string_view keysym, bool press);
    void Pause(std::chrono::milliseconds pause);
    std::optional<std::string> Property(XWindow window, const char* name);
    // The window itself if it carries WM_STATE, else the first descendant that does.
    std::optional<XWindow> ClientIn(XWindow window);

    _XDisplay* display_;
    Pace pace_;
};

}  // namespace mouseover::x11_testing
