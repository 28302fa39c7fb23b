#include "widgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <vector>

namespace mouseover::platform::qt {

QPoint Floor(QPointF point)
{
    return {static_cast<int>(std::floor(point.x())), static_cast<int>(std::floor(point.y()))};
}

bool IsControlName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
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
    return IsControlName(widget.objectName());
}

bool IsLabel(const QWidget& widget)
{
    return qobject_cast<const QLabel*>(&widget) != nullptr;
}

Handle HandleOf(QWidget& widget)
{
    struct Given {
        Handle handle;
        QPointer<QWidget> widget;  // null once gone, when its address may serve another
    };
    static QHash<const QWidget*, Given> given;
    static qsizetype sweepAt = 1024;
    static Handle last = kNoWindow;

    const auto found = given.constFind(&widget);
    if (found != given.cend() && found->widget == &widget) return found->handle;
    // The widgets gone since are forgotten once they could be half of those named.
    if (given.size() >= sweepAt) {
        given.removeIf([](const auto& entry) { return entry.value().widget.isNull(); });
        sweepAt = 2 * given.size() + 1024;
    }
    if (++last == kNoWindow) ++last;
    given.insert(&widget, Given{last, &widget});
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
        if (NamedAsControl(widget) && !IsLabel(widget)) found = &widget;
        if (MakesItsOwnChildren(widget)) break;
    }
    return *found;
}

namespace {

// As Qt keeps input from it: a modal window blocks every other one but its
// own (its transient children), a window-modal one its parents alone.
bool BlockedByAModal(const QWindow& window)
{
    if (QGuiApplication::modalWindow() == nullptr) return false;
    for (const QWindow* modal : QGuiApplication::topLevelWindows()) {
        if (modal->modality() == Qt::NonModal || !modal->isVisible()) continue;
        if (modal == &window || modal->isAncestorOf(&window)) continue;
        if (modal->modality() == Qt::ApplicationModal || window.isAncestorOf(modal)) return true;
    }
    return false;
}

}  // namespace

Handle HandleAt(QWidget& widget, QPointF point)
{
    const QPoint at = Floor(point);
    if (!widget.rect().contains(at)) return kNoWindow;
    QWidget& window = *widget.window();
    if (const QWindow* handle = window.windowHandle();
        handle != nullptr && BlockedByAModal(*handle)) {
        return kNoWindow;
    }
    return HandleOf(ControlAt(window, widget.mapTo(&window, at)));
}

}  // namespace mouseover::platform::qt
