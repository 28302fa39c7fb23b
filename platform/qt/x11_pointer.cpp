#include <cstdlib>
#include <memory>

#include "platform/qt/qt.h"

namespace platform::qt {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

}  // namespace

bool X11Pointer::GetCursorPos(Point& point)
{
    xcb_generic_error_t* error = nullptr;
    const XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), &error));
    std::free(error);
    if (!reply) return false;
    point = {reply->root_x, reply->root_y};
    return true;
}

std::optional<Handle> X11Pointer::DeepestWindowAt(xcb_window_t top, std::int32_t x, std::int32_t y)
{
    // Coordinates are 16-bit on the wire; no window reaches beyond them.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX) return kNoWindow;
    xcb_window_t window = top;
    for (;;) {
        xcb_generic_error_t* error = nullptr;
        const XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
            connection_,
            xcb_translate_coordinates(connection_, root_, window, static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y)),
            &error));
        std::free(error);
        if (!reply) return std::nullopt;
        // The server names the topmost mapped child containing the point.
        if (reply->child == XCB_NONE) return window;
        window = reply->child;
    }
}

xcb_window_t DefaultRoot(xcb_connection_t* connection)
{
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
    std::free(host);
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0;
         xcb_screen_next(&it), --screen) {
        if (screen == 0) return it.data->root;
    }
    return XCB_NONE;
}

}  // namespace platform::qt
