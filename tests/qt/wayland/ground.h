// Qt on a compositor of the process's own, its pointer moved from outside:
// the ground that the Qt backend's Wayland hit test stands on. The GUI runs on the
// main thread; the hand's requests block only on the compositor, so a test
// moves the pointer and then lets Qt's events through until it sees them.
#pragma once

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "desktops/headless_sway.h"
#include "desktops/virtual_pointer.h"

namespace mouseover::wayland_testing {

// The app_id of the tests' windows, which sway floats: it centres them.
inline constexpr char kAppId[] = "mouseover-ground";

// The process's compositor and the hand on it, started by main.
HeadlessSway& Compositor();
VirtualPointer& Hand();

// Enter and leave as Qt delivers them to the watched widgets, "enter NAME"
// and "leave NAME" by their object names.
class Crossings : public QObject {
public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    const std::vector<std::string>& events() const { return events_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::vector<std::string> events_;
};
using Events = std::vector<std::string>;

// Lets Qt's events through until `condition` holds; false if the deadline
// passed first.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Shows `window` and waits until the pointer finds it; where its content
// lies in the layout, as sway's tree tells, or an empty rect if it never
// showed. The pointer is away from it again.
QRect ShowAndPlace(QWidget& window);
// The layout point at the centre of `widget`, its window's content at `content`.
LayoutPoint CentreOf(const QWidget& widget, const QRect& content);
// A point of the layout outside every window of the tests'.
LayoutPoint Away();

}  // namespace mouseover::wayland_testing
