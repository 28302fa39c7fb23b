/// \file
/// The window-system surface: everything the hover detector asks of the
/// windowing platform. Backends (qt/, win32/, scripted/) implement it; nothing
/// above this header knows which one is in use.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace mouseover::platform {

/// Names one native window, unique while that window exists.
using Handle = std::uint32_t;
inline constexpr Handle kNoWindow = 0;

/// Screen pixels.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// One member of a window's control collection. Either property may fail to
/// read; a control without a native window of its own (a label) never has one.
class Control {
public:
    virtual ~Control() = default;
    virtual std::optional<Handle> hWnd() const = 0;
    virtual std::optional<std::u16string> Name() const = 0;
};

class ControlCollection {
public:
    virtual ~ControlCollection() = default;
    virtual std::optional<std::int32_t> Count() const = 0;
    /// Zero-based; nullptr when the control cannot be obtained.
    virtual const Control* Item(std::int16_t index) const = 0;
};

/// The generic window type. It is not a member of its own collection.
class Form {
public:
    virtual ~Form() = default;
    /// nullptr when the collection cannot be fetched (for instance once the
    /// window is gone).
    virtual const ControlCollection* Controls() const = 0;
};

/// What the polling loop needs from the window system.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    /// Both are bound on their first call. A call that cannot be bound or
    /// fails leaves `point` as it was, or returns nullopt.
    virtual bool GetCursorPos(Point& point) = 0;
    /// What lies at the point, by the handle the backend names it with: the
    /// deepest native window, or (where controls have no windows of their
    /// own) the innermost control or window there; kNoWindow for none.
    /// Windowless controls are never returned: the window drawing them is.
    virtual std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) = 0;

    /// Local time of day in seconds; restarts at 0 at midnight.
    virtual float SecondsSinceMidnight() = 0;

    /// Runs the handlers of every pending message, which may re-enter the
    /// caller (and this function). With nothing pending it may block until a
    /// message arrives, but never longer than `timeLeft`.
    virtual void PumpPendingEvents(std::chrono::microseconds timeLeft) = 0;
};

}  // namespace mouseover::platform
