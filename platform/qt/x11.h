// Inside the Qt backend: the X server's answers (the pointer, the window
// under a point) over xcb. Not installed; the tests reach them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "mouseover/platform/platform.h"

namespace mouseover::platform::qt {

// The deepest mapped window at a point, and the point in its coordinates.
struct XHit {
    xcb_window_t window = XCB_NONE;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The pointer and the hit test on one X connection, whose owner keeps it open.
class X11Pointer {
public:
    X11Pointer(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root)
    {
    }
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;
    ~X11Pointer() { Drop(early_); }

    bool GetCursorPos(Point& point);
    // Root coordinates; the root itself where no other window is there.
    std::optional<XHit> WindowAt(std::int32_t x, std::int32_t y);
    // The same, searched from `top` down. Any X error, such as a window
    // destroyed between two steps, fails the whole call; the error is taken
    // here and reaches no one else.
    std::optional<XHit> DeepestWindowAt(xcb_window_t top, std::int32_t x, std::int32_t y);

    bool ConnectionLost() const { return xcb_connection_has_error(connection_) != 0; }

private:
    // A descent under way: what was asked, and the path it was asked along.
    struct Descent {
        xcb_window_t top;
        std::int32_t x;
        std::int32_t y;
        std::vector<xcb_translate_coordinates_cookie_t> asked;
        std::vector<xcb_window_t> guess;
    };

    // Points reach these only once they are known to fit the wire's 16 bits.
    xcb_translate_coordinates_cookie_t Step(xcb_window_t window, std::int32_t x, std::int32_t y);
    Descent Ask(xcb_window_t top, std::int32_t x, std::int32_t y);
    std::optional<XHit> Finish(Descent descent);
    void Drop(std::optional<Descent>& descent);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    // The windows the last descent went through, top first, and its point.
    std::vector<xcb_window_t> lastPath_;
    Point lastPoint_;
    // Asked along with the pointer's position, for the last point.
    std::optional<Descent> early_;
};

// The root window of the screen that DISPLAY names, or XCB_NONE.
xcb_window_t DefaultRoot(xcb_connection_t* connection);

}  // namespace mouseover::platform::qt
