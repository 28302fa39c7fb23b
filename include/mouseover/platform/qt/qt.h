// The detector in a Qt 6 Widgets program, on X11 or Wayland (MouseOver::qt).
//
//   mouseover::platform::qt::QtWindowSystem windowSystem;  // after QApplication
//   mouseover::platform::qt::QtForm form(window);           // a QWidget you have
//   auto detector = mouseover::detector::clsMouseOver::Create(windowSystem);
//   detector->Connect(&listener);
//   detector->StartPolling(form, 100);  // from a slot; returns after StopTimer
//
// QtWindowSystem works on the platform Qt runs on, chosen when first asked.
// On X11 (xcb) it asks the X server itself, over a connection of its own,
// where the pointer is and which window lies under it, so the hit test sees
// other programs' windows too. On Wayland, where a program learns of the
// pointer only over its own surfaces, it keeps a pointer of its own on Qt's
// connection and asks the compositor at each call: the point is the
// pointer's place in the window of ours it is over, as that window maps its
// points to global ones, and only that window is hit-tested; over another
// program's window, the desktop, or a frame Qt draws, there is no control.
// While a button is held the compositor keeps the pointer on the surface it
// was pressed on, and that is what is reported. It reads the local clock;
// and its pump runs the program's own event loop, sleeping until the next
// event or the time left. On any other platform (offscreen), it says so once
// on standard error and the hit test fails, so polling raises no events.
//
// It reaches Qt's platform interface, which is not public API: the library
// is for the Qt version it was built against, and its CMake package asks for
// exactly that one.
//
// QtForm presents a window's controls. It does not build windows: the demo
// program's description-built window is one user of it like any other.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "mouseover/platform/platform.h"

class QWidget;

namespace mouseover::platform::qt {

class X11Pointer;

class QtWindowSystem final : public WindowSystem {
public:
    // Needs the program's QApplication, which must outlive it. Binds to the X
    // server or the compositor at the first pointer or hit-test call.
    QtWindowSystem();
    ~QtWindowSystem() override;

    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

    // Called when a call finds the connection to the X server or the
    // compositor gone; by default that call just fails, and Qt meets the loss
    // on its own.
    void OnConnectionLost(std::function<void()> handler) { onConnectionLost_ = std::move(handler); }

    bool GetCursorPos(Point& point) override;
    std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override;
    float SecondsSinceMidnight() override;
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override;

private:
    struct State;
    X11Pointer* Bound();

    std::unique_ptr<State> state_;
    std::function<void()> onConnectionLost_;
};

// A window of the program's, as the detector sees it.
//
// Its controls are the window's descendant widgets that carry an objectName,
// other than those Qt names itself ("qt_..."), depth first in the order of
// QObject::children() (for sibling widgets, bottom of the stack first); a
// control's Name is its objectName, and its handle its X window's id (on
// Wayland, see below).
// Widgets that a Qt widget makes for itself (a tab bar's scroll arrows, a
// spin box's line edit: the children of buttons, tab bars, spin boxes, combo
// boxes, sliders, line edits and scroll areas other than QScrollArea and
// QMdiArea) are never controls, whatever Qt names them.
//
// A widget inside a control that is no control itself but has an X window
// (a scroll area's viewport, a tab widget's page, made native because a
// control inside them is) counts as that control: after the controls, the
// collection lists each such window again under the innermost control's name.
//
// On X11, every control but the QLabels gets an X window of its own
// (Qt::WA_NativeWindow), which the hit test finds; so do the containers that
// hold one, as Qt gives a native widget native ancestors. On Wayland no
// widget is made native (a native child is a subsurface that takes no
// input); a control's handle is the backend's own, unique and the same while
// the widget lives, and the hit test finds the same control the X11 one
// would. A QLabel stays
// windowless, as labels are on Windows: the pointer over it counts as over the
// window that draws it, and reading its handle fails. So that one control's
// window does not give its siblings windows too, the application attribute
// Qt::AA_DontCreateNativeWidgetSiblings is set.
//
// Made once the window is shown, the controls' X windows follow the window's
// and do not hold it back from the screen. Widgets added later count after
// Refresh(); widgets destroyed meanwhile read as failing, and once the window
// itself is destroyed its collection can no longer be fetched.
class QtForm final : public Form {
public:
    explicit QtForm(QWidget& window);
    ~QtForm() override;

    QtForm(const QtForm&) = delete;
    QtForm& operator=(const QtForm&) = delete;

    void Refresh();
    const ControlCollection* Controls() const override;

private:
    class Collection;
    struct Watched;
    std::unique_ptr<Watched> window_;  // none once the widget is destroyed
    std::unique_ptr<Collection> controls_;
};

}  // namespace mouseover::platform::qt
