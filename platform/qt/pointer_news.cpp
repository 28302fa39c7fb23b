#include "pointer_news.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSinglePointEvent>
#include <QWidget>

namespace mouseover::platform::qt {

namespace {

PointerNews* news = nullptr;

void Forget()
{
    delete news;
    news = nullptr;
}

}  // namespace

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
void Listen()
{
    PointerNews::Get();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Listen)

// Only looks: the program's own events go on as they would.
PointerNews::PointerNews()
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool PointerNews::eventFilter(QObject* object, QEvent* event)
{
    // Qt folds an enter of a window that reaches it together with a leave of
    // the same window into that leave, and tells the enter, if anyone, to a
    // widget of the window's. While the pointer is in none of the program's
    // windows, Qt sends its widgets no enter of its own making.
    if (object->isWidgetType()) {
        if (window_.isNull() && event->type() == QEvent::Enter && event->isSinglePointEvent()) {
            auto* widget = static_cast<QWidget*>(object);
            QWidget* top = widget->window();
            window_ = top->windowHandle();
            point_ = widget->mapTo(top, static_cast<QSinglePointEvent*>(event)->position());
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
                window_ = static_cast<QWindow*>(object);
                point_ = static_cast<QSinglePointEvent*>(event)->position();
            }
            break;
        case QEvent::Leave:
            if (window_ == object) window_ = nullptr;
            break;
        default:
            break;
    }
    return false;
}

}  // namespace mouseover::platform::qt
