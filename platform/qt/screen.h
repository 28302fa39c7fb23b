// Inside the Qt backend: what only the window system can tell, on the
// platform Qt runs on. One connector per platform makes a Screen once; the
// rest of the hit test, in the widget tree, is the same on all of them
// (qt_window_system.cpp).
#pragma once

#include <QPointF>
#include <cstdint>
#include <memory>
#include <optional>

#include "mouseover/platform/platform.h"
#include "mouseover/platform/qt/qt.h"

class QWidget;

namespace mouseover::platform::qt {

class PointerNews;

// A widget of the program's that has a window of its own (a top-level, or
// one the program made native), and a point in it, in its coordinates.
struct Spot {
    QWidget* widget = nullptr;  // none: nothing of the program's
    QPointF point;
};

class Screen {
public:
    virtual ~Screen() = default;
    // The pointer's position, in the points WindowAt takes; false leaves
    // `point` as it was.
    virtual bool GetCursorPos(Point& point) = 0;
    // What of the program's lies at that point, as the window system stacks
    // it; nullopt when the window system could not say.
    virtual std::optional<Spot> WindowAt(std::int32_t x, std::int32_t y) = 0;
    // Whether the connection to the window system is gone.
    virtual bool ConnectionLost() const = 0;
};

// A platform: the name Qt gives it, and how to connect to it (null where
// that fails).
struct Connector {
    QtPlatform platform;
    const char* qtName;
    std::unique_ptr<Screen> (*connect)(PointerNews& news);
};

std::unique_ptr<Screen> ConnectX11(PointerNews& news);
std::unique_ptr<Screen> ConnectWayland(PointerNews& news);

}  // namespace mouseover::platform::qt
