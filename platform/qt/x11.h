// Inside the Qt backend: the X server's answers (pointer, hit test) over xcb,
// and the local clock. Not installed; the tests reach them.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "mouseover/platform/platform.h"

namespace mouseover::platform::qt {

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
    std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y);
    // The deepest mapped window under (x, y), root coordinates, searched from
    // `top` down. Any X error, such as a window destroyed between two steps,
    // fails the whole call; the error is taken here and reaches no one else.
    std::optional<Handle> DeepestWindowAt(xcb_window_t top, std::int32_t x, std::int32_t y);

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
    std::optional<Handle> Finish(Descent descent);
    void Drop(std::optional<Descent>& descent);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    // The windows the last descent went through, top first, and its point.
    std::vector<xcb_window_t> lastPath_;
    Point lastPoint_;
    // Asked along with the pointer's position, for the last point.
    std::optional<Descent> early_;
};

// Local time of day. Local midnight moves only when the offset from UTC
// changes, which it does on the hour, so the calendar is asked once an hour
// rather than on each of the many reads of a wait.
class LocalClock {
public:
    double SecondsSinceMidnight(std::chrono::system_clock::time_point now);

private:
    std::chrono::system_clock::time_point hourStart_;
    std::chrono::system_clock::time_point midnight_;
};

// The root window of the screen that DISPLAY names, or XCB_NONE.
xcb_window_t DefaultRoot(xcb_connection_t* connection);

}  // namespace mouseover::platform::qt
