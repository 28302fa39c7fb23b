// Inside the Qt backend: which widgets are a window's controls, and on
// Wayland, where no control has a window of its own, which one lies under a
// point and the handle that names it.
#pragma once

#include <QPoint>

#include "mouseover/platform/platform.h"

class QWidget;
class QWindow;

namespace mouseover::platform::qt {

// Qt runs on Wayland: controls get no native windows there (a native child
// is a subsurface that takes no input), and the hit test is the backend's.
bool OnWayland();

bool NamedByQt(const QString& name);

// Widgets whose children Qt makes for them (a tab bar's scroll arrows, a
// spin box's line edit), whatever it names them: never the form's controls.
bool MakesItsOwnChildren(const QWidget& widget);

// Whether `widget`, below the window, is a control of the window's.
bool NamedAsControl(const QWidget& widget);

// A handle of the backend's own for `widget`: never 0, the same while the
// widget lives, and no other living widget's.
Handle WidgetHandle(QWidget& widget);

// What the X11 hit test would find at `point` (in `window`'s coordinates)
// if every control but a label had a window of its own: the innermost
// control there, a label counting as what holds it, else the window itself.
QWidget& ControlAt(QWidget& window, QPoint point);

}  // namespace mouseover::platform::qt
