// The desktop that the tests' windows are on, as their user meets it: an X
// server of the process's own (Xvfb, under openbox if asked), or a Wayland
// compositor of its own (sway or GNOME's mutter, headless) where
// MOUSEOVER_TEST_DESKTOP=sway or mutter.
// Its pointer moves as a user's does: through XTest, or a virtual pointer.
// One a process, opened by main; the pointer is for the script's thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "desktops/x_client.h"

class QWidget;

namespace mouseover::wayland_testing {
class HeadlessSway;
}

namespace mouseover::qt_testing {

using x11_testing::ScreenPoint;
using x11_testing::ScreenRect;

// How a desktop knows a window of the tests': read on the GUI thread.
struct WindowId {
    x11_testing::XWindow x = 0;
    std::string title;
    int process = 0;  // on Wayland: the process it is of, if not this one
    // On Wayland, the frame that Qt draws itself into the window's surface,
    // where the compositor leaves the decorations to it.
    int frameLeft = 0;
    int frameTop = 0;
    std::uint32_t widget = 0;  // on Wayland, the backend's handle of it
};
WindowId IdOf(QWidget& window);

class Desktop {
public:
    virtual ~Desktop() = default;

    // What MOUSEOVER_TEST_DESKTOP asks for: sway or mutter, else X.
    static bool Wayland();
    static bool Sway();
    static bool Mutter();
    static std::unique_ptr<Desktop> Open();

    // Each returns once the window system has done it.
    virtual void MovePointer(ScreenPoint p) = 0;
    // To a point counted in halves of those points, which may lie between
    // two of them; false, and nothing done, where the pointer stands only on
    // whole points.
    virtual bool MovePointerInHalves(ScreenPoint halves) = 0;
    virtual void Click(ScreenPoint p) = 0;
    virtual void Press() = 0;
    virtual void Release() = 0;
    // Where the window's content lies, in the points MovePointer takes;
    // none while the window system does not show it.
    virtual std::optional<ScreenRect> ContentOf(const WindowId& window) = 0;
    // Those points to one of a widget's pixels, whose device pixel ratio is
    // `ratio`: device pixels on X, the compositor's layout on Wayland.
    virtual double PointsPerPixel(double ratio) const = 0;
    // What the user's close box asks of the window.
    virtual void RequestClose(const WindowId& window) = 0;
    // A point over no window of the tests'.
    ScreenPoint Away() const { return {2, 2}; }

    // The display server's process: the X server, or the compositor.
    virtual pid_t ServerPid() const = 0;
    // The X client behind it; null on Wayland.
    virtual x11_testing::XClient* x() = 0;
    // Takes the pointer device away, and brings it back (Wayland only).
    virtual void Unplug() = 0;
    virtual void Plug() = 0;
};

Desktop& TheDesktop();

// Where sway shows the content of `window`, if it shows it (where the
// desktops have sway: MOUSEOVER_DESKTOPS_SWAY).
std::optional<ScreenRect> ContentIn(const wayland_testing::HeadlessSway& sway,
                                    const WindowId& window);

}  // namespace mouseover::qt_testing
