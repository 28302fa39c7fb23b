#include "support/own_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <thread>

#include "mouseover/platform/qt/qt.h"
#include "support/gui_session.h"

namespace mouseover::qt_testing {

void Connect(platform::qt::QtHoverWatcher& watcher, EventList& events)
{
    using platform::qt::QtHoverWatcher;
    QObject::connect(&watcher, &QtHoverWatcher::started, [&] { events.Add("started"); });
    QObject::connect(&watcher, &QtHoverWatcher::entered,
                     [&](const QString& name) { events.Add("entered " + name.toStdString()); });
    QObject::connect(&watcher, &QtHoverWatcher::left,
                     [&](const QString& name) { events.Add("left " + name.toStdString()); });
    QObject::connect(&watcher, &QtHoverWatcher::stopped, [&] { events.Add("stopped"); });
}

void Listener::MouseOver(std::u16string& name)
{
    events_.Add("entered " + QString::fromStdU16String(name).toStdString());
}

void Listener::MouseExit(std::u16string& name)
{
    events_.Add("left " + QString::fromStdU16String(name).toStdString());
}

void EventList::Add(std::string event)
{
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<std::string> EventList::Get() const
{
    const std::lock_guard lock(mutex_);
    return events_;
}

void EventList::Clear()
{
    const std::lock_guard lock(mutex_);
    events_.clear();
}

bool EventList::WaitFor(const std::vector<std::string>& expected) const
{
    return WaitUntil([&] { return Get() == expected; });
}

void OwnWindow::Run(const Build& build, const Script& script)
{
    TheRuntime();  // the process's QApplication
    OwnWindow own;
    own.window_ = build();
    own.window_->show();
    QEventLoop loop;
    std::thread thread;
    QTimer::singleShot(0, [&] {
        thread = std::thread([&] {
            own.user_ = std::make_unique<XClient>();
            // On screen once the hit test at its centre finds it or a child.
            const ScreenRect whole = own.RectOf({});
            platform::qt::QtWindowSystem windowSystem;
            const bool shown = WaitUntil([&] {
                bool found = false;
                own.OnGui([&] {
                    const auto hit =
                        windowSystem.WindowFromPoint(whole.Centre().x, whole.Centre().y);
                    QWidget* widget = hit ? QWidget::find(static_cast<WId>(*hit)) : nullptr;
                    found = widget != nullptr &&
                            (widget == own.window_ || own.window_->isAncestorOf(widget));
                });
                return found;
            });
            if (shown) script(own);
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    });
    loop.exec();
    thread.join();
    delete own.window_.data();
}

void OwnWindow::OnGui(const std::function<void()>& f)
{
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

ScreenRect OwnWindow::RectOf(const QString& name)
{
    ScreenRect rect;
    OnGui([&] {
        const QWidget* widget =
            name.isEmpty() ? window_.data() : window_->findChild<QWidget*>(name);
        const double ratio = widget->devicePixelRatioF();
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        const auto px = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
        rect = {px(origin.x()), px(origin.y()), px(widget->width()), px(widget->height())};
    });
    return rect;
}

}  // namespace mouseover::qt_testing
