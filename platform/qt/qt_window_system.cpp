#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <qpa/qplatformnativeinterface.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "mouseover/platform/qt/qt.h"
#include "wayland.h"
#include "widgets.h"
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
    std::optional<WaylandPointer> wayland;
};

namespace {

// The window of ours whose surface that is; none for a surface gone since.
QWindow* WindowOf(const wl_surface* surface)
{
    if (surface == nullptr) return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() != nullptr &&
            native->nativeResourceForWindow("surface", window) == surface) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

QtWindowSystem::QtWindowSystem() : state_(std::make_unique<State>()) {}
QtWindowSystem::~QtWindowSystem() = default;

X11Pointer* QtWindowSystem::Bound()
{
    State& s = *state_;
    if (s.bound) return s.pointer ? &*s.pointer : nullptr;
    s.bound = true;
    if (OnWayland()) {
        auto* display = static_cast<wl_display*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
        if (display != nullptr) s.wayland.emplace(display);
        return nullptr;
    }
    if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr) {
        std::fprintf(stderr,
                     "%s: hover detection is unavailable: the window runs on '%s', neither on "
                     "X11 nor on Wayland\n",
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

// Wayland gives no place on the screen: the point is the pointer's place in
// the window it is over, as Qt maps that window's points to global ones. Over
// no window of ours there is no point, and the record keeps its last.
bool QtWindowSystem::GetCursorPos(Point& point)
{
    X11Pointer* pointer = Bound();
    if (state_->wayland) {
        if (!state_->wayland->Update()) {
            if (onConnectionLost_) onConnectionLost_();
            return false;
        }
        QWindow* window = WindowOf(state_->wayland->focus());
        if (window == nullptr) return false;
        // Surface coordinates start at the frame that Qt draws itself, if any.
        const QMargins frame = window->frameMargins();
        const QPoint inWindow(static_cast<int>(std::floor(state_->wayland->x())) - frame.left(),
                              static_cast<int>(std::floor(state_->wayland->y())) - frame.top());
        const QPoint global = window->mapToGlobal(inWindow);
        point = {global.x(), global.y()};
        return true;
    }
    if (pointer == nullptr) return false;
    const bool done = pointer->GetCursorPos(point);
    if (!done && pointer->ConnectionLost() && onConnectionLost_) onConnectionLost_();
    return done;
}

// On Wayland only the window the pointer is over can be asked about: any
// other may lie under another program's, which no client can know.
std::optional<Handle> QtWindowSystem::WindowFromPoint(std::int32_t x, std::int32_t y)
{
    X11Pointer* pointer = Bound();
    if (state_->wayland) {
        state_->wayland->Update();
        QWindow* window = WindowOf(state_->wayland->focus());
        if (window == nullptr) return kNoWindow;
        const QPoint inWindow = window->mapFromGlobal(QPoint(x, y));
        QWidget* widget = QWidget::find(window->winId());
        if (widget == nullptr || !QRect(QPoint(), window->size()).contains(inWindow)) {
            return kNoWindow;
        }
        QWidget& top = *widget->window();
        return WidgetHandle(ControlAt(top, widget->mapTo(&top, inWindow)));
    }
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
