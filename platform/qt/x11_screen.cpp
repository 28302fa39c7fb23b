#include <xcb/xcb.h>

#include <QWidget>
#include <memory>

#include "screen.h"
#include "x11.h"

namespace mouseover::platform::qt {

namespace {

// The X server is asked itself, on a connection of its own to the server Qt
// uses (on Qt's, every reply would also wake Qt's event reader thread), so
// that another program's window over ours is seen as the server stacks it.
// Only top-levels and the widgets the program made native have X windows;
// the point in one of them is in the server's pixels, which Qt scales.
class X11Screen final : public Screen {
public:
    X11Screen(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection, &xcb_disconnect), pointer_(connection, root)
    {
    }

    bool GetCursorPos(Point& point) override { return pointer_.GetCursorPos(point); }

    std::optional<Spot> WindowAt(std::int32_t x, std::int32_t y) override
    {
        const std::optional<XHit> hit = pointer_.WindowAt(x, y);
        if (!hit) return std::nullopt;
        QWidget* widget = hit->window != XCB_NONE ? QWidget::find(hit->window) : nullptr;
        if (widget == nullptr) return Spot{};
        return Spot{widget, QPointF(hit->x, hit->y) / widget->devicePixelRatioF()};
    }

    bool ConnectionLost() const override { return pointer_.ConnectionLost(); }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    X11Pointer pointer_;  // ends before its connection
};

}  // namespace

std::unique_ptr<Screen> ConnectX11(PointerNews&)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root =
        xcb_connection_has_error(connection) == 0 ? DefaultRoot(connection) : XCB_NONE;
    if (root == XCB_NONE) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11Screen>(connection, root);
}

}  // namespace mouseover::platform::qt
