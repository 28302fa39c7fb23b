#include "support/own_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "desktops/last_frame.h"
#include "mouseover/platform/qt/qt.h"
#include "support/gui_session.h"
#include "widgets.h"

namespace mouseover::qt_testing {

void Connect(platform::qt::QtHoverWatcher& watcher, EventList& events)
{
    using platform::qt::QtHoverWatcher;
    // These connections have no context object, so the lambdas run directly in the emitting thread
    // and last as long as the watcher. The list is captured by reference and must outlive the
    // watcher's signals.
    QObject::connect(&watcher, &QtHoverWatcher::started, [&] { events.Add("started"); });
    QObject::connect(&watcher, &QtHoverWatcher::entered,
                     [&](const QString& name) { events.Add("entered " + name.toStdString()); });
    QObject::connect(&watcher, &QtHoverWatcher::left,
                     [&](const QString& name) { events.Add("left " + name.toStdString()); });
    QObject::connect(&watcher, &QtHoverWatcher::stopped, [&] { events.Add("stopped"); });
}

void Listener::MouseOver(std::u16string& name)
{
    // Worded exactly as in Connect, so one expected list serves for signals and listener calls
    // alike.
    events_.Add("entered " + QString::fromStdU16String(name).toStdString());
}

void Listener::MouseExit(std::u16string& name)
{
    events_.Add("left " + QString::fromStdU16String(name).toStdString());
}

Watching::Watching(OwnWindow& w, EventList& events, By by)
    : w_(w), events_(events), listener_(events)
{
    w_.OnGui([&] {
        if (by != By::kStartPolling) {
            watcher_ = std::make_unique<platform::qt::QtHoverWatcher>(*w_.window());
            Connect(*watcher_, events_);
            if (by == By::kToldWatcher) {
                watcher_->start();
            } else {
                watcher_->start(50);
            }
            return;
        }
        system_ = std::make_unique<platform::qt::QtWindowSystem>();
        form_ = std::make_unique<platform::qt::QtForm>(*w_.window());
        detector_ = detector::clsMouseOver::Create(*system_);
        detector_->Connect(&listener_);
        // A timer, not a posted event: the pump must still see posted ones.
        QTimer::singleShot(1, [this] { detector_->StartPolling(*form_, 50); });
    });
    if (!events_.WaitFor({"started"})) ADD_FAILURE() << "the watching did not start";
}

Watching::~Watching()
{
    if (watcher_) {
        w_.OnGui([&] { watcher_.reset(); });
        return;
    }
    w_.OnGui([&] { detector_->StopTimer(); });
    // Once it is stopped, StartPolling only returns: then nothing of it is left.
    WaitUntil([&] {
        const std::vector<std::string> seen = events_.Get();
        return !seen.empty() && seen.back() == "stopped";
    });
    w_.OnGui([&] {
        detector_.reset();
        form_.reset();
        system_.reset();
    });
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
    // Compares the whole list, order and repeats included: one surplus event keeps this false
    // until Clear is called or the deadline passes.
    return WaitUntil([&] { return Get() == expected; });
}

// The window itself or one of its descendants, by the handle the hit test
// gives; null if the handle is none of theirs.
QWidget* WidgetOf(platform::Handle handle, QWidget& window)
{
    if (platform::qt::HandleOf(window) == handle) return &window;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (platform::qt::HandleOf(*child) == handle) return child;
    }
    return nullptr;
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
            // On screen once the hit test at its centre finds it or a child,
            // with the pointer there (on Wayland that is all it can find), and
            // Qt has seen the pointer come, so that it sees it go.
            const ScreenRect whole = own.RectOf({});
            TheDesktop().MovePointer(whole.Centre());
            platform::qt::QtWindowSystem windowSystem;
            const bool shown = WaitUntil([&] {
                bool found = false;
                own.OnGui([&] {
                    platform::Point pointer;
                    if (!windowSystem.GetCursorPos(pointer)) return;
                    const auto hit = windowSystem.WindowFromPoint(pointer.x, pointer.y);
                    found =
                        hit && WidgetOf(*hit, *own.window_) != nullptr && own.window_->underMouse();
                });
                return found;
            });
            own.MoveAway();
            if (shown) {
                script(own);
            } else {
                ADD_FAILURE() << "the window did not come on screen: the script did not run";
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    });
    loop.exec();
    thread.join();
    if (Desktop::Wayland() && !own.window_.isNull()) desktops::LetTheLastFrameCome(*own.window_);
    delete own.window_.data();
}

void OwnWindow::OnGui(const std::function<void()>& f)
{
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

void OwnWindow::MovePointer(ScreenPoint p)
{
    TheDesktop().MovePointer(p);
}

// Qt folds a leave and the next enter of the same window that reach it
// together, and tells that enter to no one (Qt 6.4 on Wayland); and a
// watcher told by Qt of the pointer must have heard it leave before what
// comes next: the leave is let through first.
void OwnWindow::MoveAway()
{
    TheDesktop().MovePointer(TheDesktop().Away());
    WaitUntil([&] {
        bool under = false;
        OnGui([&] { under = !window_.isNull() && window_->underMouse(); });
        return !under;
    });
}

void OwnWindow::LetTheLastFrameCome()
{
    if (!Desktop::Wayland()) return;
    OnGui([&] {
        if (!window_.isNull()) desktops::LetTheLastFrameCome(*window_);
    });
}

ScreenPoint OwnWindow::PointAt(QPoint inWindow)
{
    WindowId id;
    double ratio = 1.0;
    OnGui([&] {
        id = IdOf(*window_);
        ratio = window_->devicePixelRatioF();
    });
    std::optional<ScreenRect> content;
    WaitUntil([&] { return (content = TheDesktop().ContentOf(id)).has_value(); });
    if (!content) throw std::runtime_error("the window is not on screen");
    const double scale = TheDesktop().PointsPerPixel(ratio);
    // Turns widget units into desktop units, rounding to nearest with halves away from zero: at a
    // scale of 1.5, 10 becomes 15 and 7 becomes 11 (from 10.5).
    const auto px = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    return {content->left + px(inWindow.x()), content->top + px(inWindow.y())};
}

ScreenRect OwnWindow::RectOf(const QString& name)
{
    QRect rect;
    double ratio = 1.0;
    OnGui([&] {
        const QWidget* widget =
            name.isEmpty() ? window_.data() : window_->findChild<QWidget*>(name);
        // Mapped to the window rather than taken from geometry(), which is relative to the parent,
        // so widgets nested deeper come out right. For the window itself the origin is 0, 0.
        rect = QRect(widget->mapTo(window_.data(), QPoint(0, 0)), widget->size());
        ratio = window_->devicePixelRatioF();
    });
    const ScreenPoint origin = PointAt(rect.topLeft());
    const double scale = TheDesktop().PointsPerPixel(ratio);
    const auto px = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    return {origin.x, origin.y, px(rect.width()), px(rect.height())};
}

}  // namespace mouseover::qt_testing
