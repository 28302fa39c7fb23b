/// \file
/// The detector in a Qt 6 Widgets program, on X11 or Wayland (MouseOver::qt).
///
/// ```cpp
/// mouseover::platform::qt::QtWindowSystem windowSystem;  // after QApplication
/// mouseover::platform::qt::QtForm form(window);           // a QWidget you have
/// auto detector = mouseover::detector::clsMouseOver::Create(windowSystem);
/// detector->Connect(&listener);
/// detector->StartPolling(form, 100);  // from a slot; returns after StopTimer
/// ```
///
/// Implemented:
/// - [x] X11: the pointer and the window under it from the X server, with its
///   stacking, so that another program's window over ours is no control.
/// - [x] Wayland: the pointer over the program's own windows, as Qt tells them.
/// - [x] The window's controls as they are at each pass: added, renamed,
///   shown, hidden or destroyed later.
/// - [x] A label counted as what holds it, and the parts Qt makes for its own
///   widgets as those widgets.
/// - [x] A watcher on the program's own event loop, told by Qt or polling
///   (watcher.h).
///
/// Not implemented:
/// - [ ] On Wayland, other programs' windows: over one, as over the desktop,
///   there is no control.
/// - [ ] Platforms other than X11 and Wayland (offscreen, eglfs, VNC): the hit
///   test fails.
/// - [ ] A window that a modal one blocks: Qt gives it no input, and it
///   reports no control.
///
/// QtWindowSystem works on the platform Qt runs on, X11 or Wayland, chosen
/// at its first call. The window system says which of the program's windows
/// lies under the pointer, and where in it; the control there is then found
/// in the widget tree, the same way on both:
///
/// - On X11 it asks the X server itself, over a connection of its own, where
///   the pointer is and which window lies under it, so another program's
///   window over ours means no control of ours.
/// - On Wayland a program learns of the pointer only over its own windows,
///   from what Qt tells them: the point is the pointer's place in the window
///   of ours it is over, as that window maps its points to global ones, and
///   only that window is hit-tested; over another program's window, the
///   desktop, or a frame Qt draws, there is no control. While a button is
///   held the compositor keeps the pointer on the window it was pressed on,
///   and that is what is reported; over a window that a modal one blocks,
///   Qt tells nothing, and nothing is reported.
/// - On any other platform (offscreen), it says so once on standard error
///   and the hit test fails, so polling raises no events.
///
/// It reads the local clock, and its pump runs the program's own event loop,
/// sleeping until the next event or the time left. It uses Qt's public API
/// alone, and sets nothing on the application or its widgets.
///
/// QtForm presents a window's controls. It does not build windows: the demo
/// program's description-built window is one user of it like any other.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "mouseover/platform/platform.h"
#include "mouseover/platform/qt/export.h"

class QWidget;

namespace mouseover::platform::qt {

enum class QtPlatform { kNone, kX11, kWayland };

class MOUSEOVER_QT_EXPORT QtWindowSystem final : public WindowSystem {
public:
    /// Needs the program's QApplication, which must outlive it. Binds to the X
    /// server or the compositor at its first call.
    QtWindowSystem();
    ~QtWindowSystem() override;

    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

    /// Called when a call finds the connection to the X server or the
    /// compositor gone; by default that call just fails, and Qt meets the loss
    /// on its own.
    void OnConnectionLost(std::function<void()> handler) { onConnectionLost_ = std::move(handler); }

    /// The platform it works on; kNone where hover detection is unavailable.
    QtPlatform platform();

    bool GetCursorPos(Point& point) override;
    std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override;
    float SecondsSinceMidnight() override;
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override;

private:
    struct State;
    State& Bound();
    void Failed();

    std::unique_ptr<State> state_;
    std::function<void()> onConnectionLost_;
};

/// A window of the program's, as the detector sees it, as it is now.
///
/// Its controls are the window's descendant widgets that carry an objectName,
/// other than those Qt names itself ("qt_..."), depth first in the order of
/// QObject::children() (for sibling widgets, bottom of the stack first); a
/// control's Name is its objectName, and its handle the backend's own, unique
/// and the same while the widget lives. Widgets that a Qt widget makes for
/// itself (a tab bar's scroll arrows, a spin box's line edit: the children of
/// buttons, tab bars, spin boxes, combo boxes, sliders, line edits and scroll
/// areas other than QScrollArea and QMdiArea) are never controls, whatever Qt
/// names them. The hit test finds the innermost control under the pointer:
/// a widget inside a control that is no control itself (a scroll area's
/// viewport, a tab widget's page) counts as that control. A QLabel counts as
/// what holds it, as labels do on Windows: reading its handle fails.
///
/// Widgets added, renamed, reparented or destroyed later are seen as they are
/// at the next lookup: the form follows Qt's news of the window's widget tree
/// (an application event filter, and the name of each widget that is not yet
/// a control) and walks the tree again only after a change. It sets nothing
/// on the window or its widgets. Once the window itself is destroyed its
/// collection can no longer be fetched.
class MOUSEOVER_QT_EXPORT QtForm final : public Form {
public:
    explicit QtForm(QWidget& window);
    ~QtForm() override;

    QtForm(const QtForm&) = delete;
    QtForm& operator=(const QtForm&) = delete;

    /// Not needed: the controls are always read as they are. Kept for the
    /// programs that call it; it only has the tree walked again.
    void Refresh();
    const ControlCollection* Controls() const override;

private:
    friend class QtHoverWatcher;
    /// For an event-driven watcher: told of every change of the window that
    /// can change the control under a resting pointer.
    void OnChange(std::function<void()> changed);

    class Collection;
    std::unique_ptr<Collection> controls_;
};

}  // namespace mouseover::platform::qt
