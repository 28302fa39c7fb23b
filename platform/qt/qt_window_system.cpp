#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <cstdio>
#include <ctime>

#include "mouseover/platform/qt/qt.h"
#include "x11.h"

namespace mouseover::platform::qt {

struct QtWindowSystem::State {
    // The pump's timer only ends a wait; its event needs no handler.
    QObject waker;
    LocalClock clock;
    bool bound = false;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection{nullptr,
                                                                            &xcb_disconnect};
    std::optional<X11Pointer> pointer;
};

QtWindowSystem::QtWindowSystem() : state_(std::make_unique<State>()) {}
QtWindowSystem::~QtWindowSystem() = default;

X11Pointer* QtWindowSystem::Bound()
{
    State& s = *state_;
    if (s.bound) return s.pointer ? &*s.pointer : nullptr;
    s.bound = true;
    if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr) {
        std::fprintf(stderr,
                     "%s: hover detection is unavailable: the window runs on '%s', not on X11, "
                     "so its controls have no X windows to find\n",
                     qPrintable(QCoreApplication::applicationName()),
                     qPrintable(QGuiApplication::platformName()));
        return nullptr;
    }
    // A connection of its own, to the server Qt uses: on Qt's, every reply
    // would also wake Qt's event reader thread.
    s.connection.reset(xcb_connect(nullptr, nullptr));
    const xcb_window_t root = xcb_connection_has_error(s.connection.get()) == 0
                                  ? DefaultRoot(s.connection.get())
                                  : XCB_NONE;
    if (root == XCB_NONE) {
        if (onConnectionLost_) onConnectionLost_();
        return nullptr;
    }
    s.pointer.emplace(s.connection.get(), root);
    return &*s.pointer;
}

bool QtWindowSystem::GetCursorPos(Point& point)
{
    X11Pointer* pointer = Bound();
    if (pointer == nullptr) return false;
    const bool done = pointer->GetCursorPos(point);
    if (!done && pointer->ConnectionLost() && onConnectionLost_) onConnectionLost_();
    return done;
}

std::optional<Handle> QtWindowSystem::WindowFromPoint(std::int32_t x, std::int32_t y)
{
    X11Pointer* pointer = Bound();
    if (pointer == nullptr) return std::nullopt;
    const auto handle = pointer->WindowFromPoint(x, y);
    if (!handle && pointer->ConnectionLost() && onConnectionLost_) onConnectionLost_();
    return handle;
}

float QtWindowSystem::SecondsSinceMidnight()
{
    return static_cast<float>(state_->clock.SecondsSinceMidnight(std::chrono::system_clock::now()));
}

void QtWindowSystem::PumpPendingEvents(std::chrono::microseconds timeLeft)
{
    if (timeLeft.count() <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    const auto ms =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeLeft).count());
    const int timer = state_->waker.startTimer(ms, Qt::PreciseTimer);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    state_->waker.killTimer(timer);
}

double LocalClock::SecondsSinceMidnight(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    if (now < hourStart_ || now >= hourStart_ + hours(1)) {
        const std::time_t seconds = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&seconds, &local);
        hourStart_ = system_clock::from_time_t(seconds) - minutes(local.tm_min) -
                     std::chrono::seconds(local.tm_sec);
        midnight_ = hourStart_ - hours(local.tm_hour);
    }
    return duration<double>(now - midnight_).count();
}

}  // namespace mouseover::platform::qt
