#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "x11.h"

namespace mouseover::platform::qt {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Coordinates are 16-bit on the wire; no window reaches beyond them.
bool OnTheWire(std::int32_t x, std::int32_t y)
{
    return x >= INT16_MIN && x <= INT16_MAX && y >= INT16_MIN && y <= INT16_MAX;
}

}  // namespace

// While the pointer rests, the detector asks about the point it asked about
// last: the descent there goes out with the pointer's query, and the two
// answers come back in one round trip.
bool X11Pointer::GetCursorPos(Point& point)
{
    const xcb_query_pointer_cookie_t asked = xcb_query_pointer(connection_, root_);
    Drop(early_);
    if (!lastPath_.empty() && lastPath_.front() == root_) {
        early_ = Ask(root_, lastPoint_.x, lastPoint_.y);
    }
    xcb_generic_error_t* error = nullptr;
    const XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection_, asked, &error));
    std::free(error);
    if (!reply) return false;
    point = {reply->root_x, reply->root_y};
    return true;
}

std::optional<XHit> X11Pointer::WindowAt(std::int32_t x, std::int32_t y)
{
    if (early_ && early_->x == x && early_->y == y) {
        Descent descent = std::move(*early_);
        early_.reset();
        return Finish(std::move(descent));
    }
    return DeepestWindowAt(root_, x, y);
}

std::optional<XHit> X11Pointer::DeepestWindowAt(xcb_window_t top, std::int32_t x, std::int32_t y)
{
    Drop(early_);
    if (!OnTheWire(x, y)) return XHit{};
    return Finish(Ask(top, x, y));
}

xcb_translate_coordinates_cookie_t X11Pointer::Step(xcb_window_t window, std::int32_t x,
                                                    std::int32_t y)
{
    return xcb_translate_coordinates(connection_, root_, window, static_cast<std::int16_t>(x),
                                     static_cast<std::int16_t>(y));
}

// The server names, for each window asked about, its topmost mapped child at
// the point, so each step of a descent needs the answer to the one before.
// While the pointer rests the answers repeat: every window of the last path
// is asked about at once, and from the first answer that differs the descent
// goes on a step at a time. Each step of the answer is the server's own.
X11Pointer::Descent X11Pointer::Ask(xcb_window_t top, std::int32_t x, std::int32_t y)
{
    Descent descent{top, x, y, {}, {}};
    if (!lastPath_.empty() && lastPath_.front() == top) {
        descent.guess = lastPath_;
    } else {
        descent.guess.assign(1, top);
    }
    for (const xcb_window_t window : descent.guess) descent.asked.push_back(Step(window, x, y));
    return descent;
}

std::optional<XHit> X11Pointer::Finish(Descent descent)
{
    std::vector<xcb_window_t> path{descent.top};
    XHit hit;
    bool done = false;
    bool failed = false;
    const auto follow = [&](xcb_translate_coordinates_cookie_t cookie) {
        xcb_generic_error_t* error = nullptr;
        const XcbReply<xcb_translate_coordinates_reply_t> reply(
            xcb_translate_coordinates_reply(connection_, cookie, &error));
        std::free(error);
        if (!reply || reply->child == XCB_NONE) {
            done = true;
            failed = !reply;
            if (reply) hit = {path.back(), reply->dst_x, reply->dst_y};
        } else {
            path.push_back(reply->child);
        }
    };
    for (std::size_t i = 0; i < descent.asked.size(); ++i) {
        if (!done && path.size() == i + 1 && path[i] == descent.guess[i]) {
            follow(descent.asked[i]);
        } else {
            xcb_discard_reply(connection_, descent.asked[i].sequence);
        }
    }
    while (!done) follow(Step(path.back(), descent.x, descent.y));
    if (failed) {
        lastPath_.clear();
        return std::nullopt;
    }
    lastPoint_ = {descent.x, descent.y};
    lastPath_ = std::move(path);
    return hit;
}

void X11Pointer::Drop(std::optional<Descent>& descent)
{
    if (!descent) return;
    for (const auto cookie : descent->asked) xcb_discard_reply(connection_, cookie.sequence);
    descent.reset();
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

}  // namespace mouseover::platform::qt
