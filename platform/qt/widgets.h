// Inside the Qt backend: which widgets are a window's controls, which one
// lies under a point, and the handles that name them.
#pragma once

#include <QPoint>
#include <QPointF>

#include "mouseover/platform/platform.h"

class QString;
class QWidget;

namespace mouseover::platform::qt {

// The pixel a point lies in: a pointer half a pixel before an edge is not
// beyond it.
QPoint Floor(QPointF point);

// A name the program gave, not one Qt gives the parts it makes ("qt_...").
bool IsControlName(const QString& name);

// Widgets whose children Qt makes for them (a tab bar's scroll arrows, a
// spin box's line edit), whatever it names them: never the form's controls.
bool MakesItsOwnChildren(const QWidget& widget);

// Whether `widget`, below the window, is a control of the window's.
bool NamedAsControl(const QWidget& widget);

// Labels are drawn by what holds them, as on Windows: never hit.
bool IsLabel(const QWidget& widget);

// A handle of the backend's own for `widget`: never 0, the same while the
// widget lives, and no other living widget's. Kept beside the widget, never
// in it.
Handle HandleOf(QWidget& widget);

// The innermost control at `point` (in `window`'s coordinates), a label
// counting as what holds it; else the window itself.
QWidget& ControlAt(QWidget& window, QPoint point);

// The handle of what lies at `point` in `widget`, one that has a window of
// its own: its window's innermost control there, else that window; none
// outside it, or where a modal window keeps input from it.
Handle HandleAt(QWidget& widget, QPointF point);

}  // namespace mouseover::platform::qt
