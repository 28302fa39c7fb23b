#include <cstdlib>
#include <memory>
#include <vector>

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
    const auto ask = [&](xcb_window_t window) {
        return xcb_translate_coordinates(connection_, root_, window, static_cast<std::int16_t>(x),
                                         static_cast<std::int16_t>(y));
    };
    // The server names, for each window asked about, its topmost mapped child
    // at the point, so each step needs the answer to the one before. While the
    // pointer rests, the answers repeat: every window of the last path is
    // asked about at once, and from the first answer that differs the descent
    // goes on a step at a time. Each step of the answer is the server's own.
    if (lastPath_.empty() || lastPath_.front() != top) lastPath_.assign(1, top);
    const std::vector<xcb_window_t> guess = std::move(lastPath_);
    std::vector<xcb_translate_coordinates_cookie_t> asked;
    for (const xcb_window_t window : guess) asked.push_back(ask(window));

    std::vector<xcb_window_t> path{top};
    bool done = false;
    bool failed = false;
    const auto step = [&](xcb_translate_coordinates_cookie_t cookie) {
        xcb_generic_error_t* error = nullptr;
        const XcbReply<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(connection_, cookie, &error));
        std::free(error);
        if (!reply || reply->child == XCB_NONE) {
            done = true;
            failed = !reply;
        } else {
            path.push_back(reply->child);
        }
    };
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (!done && path.size() == i + 1 && path[i] == guess[i]) {
            step(asked[i]);
        } else {
            xcb_discard_reply(connection_, asked[i].sequence);
        }
    }
    while (!done) step(ask(path.back()));
    if (failed) return std::nullopt;
    const Handle deepest = path.back();
    lastPath_ = std::move(path);
    return deepest;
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
