#include "pointer_news.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSinglePointEvent>
#include <QWidget>
#include <algorithm>

#include "widgets.h"

namespace mouseover::platform::qt {

namespace {

PointerNews* news = nullptr;

void Forget()
{
    delete news;
    news = nullptr;
}

}  // namespace

bool PointerSample::GlobalPoint(Point& global) const
{
    if (window.isNull()) return false;
    const QPoint mapped = window->mapToGlobal(Floor(point));
    global = {mapped.x(), mapped.y()};
    return true;
}

Spot PointerSample::SpotAt(std::int32_t x, std::int32_t y) const
{
    QWidget* widget = window.isNull() ? nullptr : QWidget::find(window->winId());
    if (widget == nullptr) return {};
    return {widget, QPointF(window->mapFromGlobal(QPoint(x, y)))};
}

PointerNews& PointerNews::Get()
{
    if (news == nullptr) {
        news = new PointerNews;
        qAddPostRoutine(&Forget);
    }
    return *news;
}

namespace {

// From the application's start on, where the library is loaded by then, so
// that a pointer resting over a window since before the first QtWindowSystem
// is known.
void StartListening()
{
    PointerNews::Get();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartListening)

// Only looks: the program's own events go on as they would.
PointerNews::PointerNews()
{
    QCoreApplication::instance()->installEventFilter(this);
}

void PointerNews::Listen(Listener& listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) {
        listeners_.push_back(&listener);
    }
}

void PointerNews::StopListening(Listener& listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener),
                     listeners_.end());
}

void PointerNews::Tell(QWindow* window, std::optional<QPointF> point)
{
    now_.window = window;
    if (point) now_.point = *point;
    for (Listener* listener : listeners_) listener->Heard(now_);
}

bool PointerNews::eventFilter(QObject* object, QEvent* event)
{
    // Qt may tell an enter to a widget alone: Qt 6.4 folds an enter of a
    // window that reaches it together with a leave of the same window into
    // that leave, and Qt 6.8 on Wayland tells so the enter of a widget's own
    // native window.
    if (object->isWidgetType()) {
        if (event->type() != QEvent::Enter || !event->isSinglePointEvent()) return false;
        auto* widget = static_cast<QWidget*>(object);
        const QPointF point = static_cast<QSinglePointEvent*>(event)->position();
        QWindow* own =
            widget->isWindow() || widget->internalWinId() == 0 ? nullptr : widget->windowHandle();
        if (own != nullptr && now_.window != own) {
            Tell(own, point);
        } else if (now_.window.isNull()) {
            QWidget* top = widget->window();
            Tell(top->windowHandle(), widget->mapTo(top, point));
        }
        return false;
    }
    if (!object->isWindowType()) return false;
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // A plain Enter, which some send by hand, carries no place.
            if (event->isSinglePointEvent()) {
                Tell(static_cast<QWindow*>(object),
                     static_cast<QSinglePointEvent*>(event)->position());
            }
            break;
        case QEvent::Leave:
            // Leaving a window leaves the native windows of its widgets too,
            // of which Qt may tell no leave of their own.
            for (QWindow* in = now_.window; in != nullptr; in = in->parent()) {
                if (in == object) {
                    Tell(nullptr, std::nullopt);
                    break;
                }
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace mouseover::platform::qt
