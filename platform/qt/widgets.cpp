/*
 * Decides which of a window's widgets count as its controls, finds the one under a point and gives
 * it a handle. The hit test takes Qt's innermost child at the point, climbs to the window and then
 * reads that path from the top down, applying the name and container tests at each step. Handles
 * are kept on the widgets as a dynamic property, so each goes away with its widget and no table
 * has to follow their lifetimes.
 */
#include "widgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollArea>
#include <QTabBar>
#include <QVariant>
#include <QWidget>
#include <vector>

namespace mouseover::platform::qt {

namespace {

constexpr char kHandleProperty[] = "mouseoverHandle";

}  // namespace

bool OnWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

bool NamedByQt(const QString& name)
{
    return name.startsWith(QLatin1String("qt_"));
}

// Scroll areas that hold a widget of the program's are containers.
bool MakesItsOwnChildren(const QWidget& widget)
{
    // These two derive from QAbstractScrollArea, so they must be ruled out before the test for
    // that class below.
    if (qobject_cast<const QScrollArea*>(&widget) != nullptr ||
        qobject_cast<const QMdiArea*>(&widget) != nullptr) {
        return false;
    }
    return qobject_cast<const QTabBar*>(&widget) != nullptr ||
           qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
           qobject_cast<const QComboBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(&widget) != nullptr ||
           qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr;
}

bool NamedAsControl(const QWidget& widget)
{
    return !widget.objectName().isEmpty() && !NamedByQt(widget.objectName());
}

Handle WidgetHandle(QWidget& widget)
{
    static Handle last = 0;
    const QVariant given = widget.property(kHandleProperty);
    if (given.isValid()) return given.value<Handle>();
    // Skipping kNoWindow keeps a widget's handle distinct from the answer for no window, even if
    // the counter wraps.
    if (++last == kNoWindow) ++last;
    widget.setProperty(kHandleProperty, QVariant::fromValue(last));
    return last;
}

QWidget& ControlAt(QWidget& window, QPoint point)
{
    std::vector<QWidget*> path;  // innermost first
    for (QWidget* w = window.childAt(point); w != nullptr && w != &window; w = w->parentWidget()) {
        path.push_back(w);
    }
    // From the window down, as the form collects its controls: nothing below
    // a widget that makes its own children is a control.
    QWidget* found = &window;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        QWidget& widget = **it;
        // A label is passed over but does not end the walk: for a named frame holding a label, the
        // frame stays the answer.
        if (NamedAsControl(widget) && qobject_cast<QLabel*>(&widget) == nullptr) found = &widget;
        if (MakesItsOwnChildren(widget)) break;
    }
    return *found;
}

}  // namespace mouseover::platform::qt
