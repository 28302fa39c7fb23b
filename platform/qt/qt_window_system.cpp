/*
 * Answers where the pointer is, which control lies at a point, what time of day it is, and lets
 * Qt's events run for a while. The pointer questions go through a Screen that the first of them,
 * or a call for the platform, binds by Qt's platform name and that then stays for good. A failed
 * answer passes through one place, which reports a lost connection. The clock and the pump need no
 * Screen.
 */
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>
#include <cstdio>
#include <ctime>

#include "local_clock.h"
#include "mouseover/platform/qt/qt.h"
#include "pointer_news.h"
#include "screen.h"
#include "widgets.h"

namespace mouseover::platform::qt {

namespace {

// The platforms, by the name Qt gives the one it runs on.
constexpr Connector kConnectors[] = {
    {QtPlatform::kX11, "xcb", &ConnectX11},
    {QtPlatform::kWayland, "wayland", &ConnectWayland},
};

// Where there is no window system to ask, or it could not be reached.
class NoScreen final : public Screen {
public:
    explicit NoScreen(bool lost) : lost_(lost) {}
    bool GetCursorPos(Point&) override { return false; }
    std::optional<Spot> WindowAt(std::int32_t, std::int32_t) override { return std::nullopt; }
    bool ConnectionLost() const override { return lost_; }

private:
    bool lost_;
};

}  // namespace

struct QtWindowSystem::State {
    // The pump's timer only ends a wait; its event needs no handler.
    QObject waker;
    LocalClock clock;
    PointerNews& news = PointerNews::Get();
    QtPlatform platform = QtPlatform::kNone;
    std::unique_ptr<Screen> screen;  // once bound
};

QtWindowSystem::QtWindowSystem() : state_(std::make_unique<State>()) {}
QtWindowSystem::~QtWindowSystem() = default;

// Every path leaves a screen set, so connecting is tried once and the message below is printed
// once. A failed connection is not retried, and the platform then stays kNone.
QtWindowSystem::State& QtWindowSystem::Bound()
{
    State& s = *state_;
    if (s.screen) return s;
    const QString running = QGuiApplication::platformName();
    for (const Connector& connector : kConnectors) {
        if (running != QLatin1String(connector.qtName)) continue;
        s.screen = connector.connect(s.news);
        if (s.screen) {
            s.platform = connector.platform;
            return s;
        }
        // Each call then fails on a lost connection.
        s.screen = std::make_unique<NoScreen>(true);
        return s;
    }
    std::fprintf(stderr,
                 "%s: hover detection is unavailable: the window runs on '%s', neither on X11 "
                 "nor on Wayland\n",
                 qPrintable(QCoreApplication::applicationName()), qPrintable(running));
    s.screen = std::make_unique<NoScreen>(false);
    return s;
}

// Call it only after Bound(), since it reads the screen unchecked.
void QtWindowSystem::Failed()
{
    if (state_->screen->ConnectionLost() && onConnectionLost_) onConnectionLost_();
}

QtPlatform QtWindowSystem::platform()
{
    return Bound().platform;
}

bool QtWindowSystem::GetCursorPos(Point& point)
{
    const bool done = Bound().screen->GetCursorPos(point);
    if (!done) Failed();
    return done;
}

// The window system says which window of ours is there; the control in it
// is the widget tree's to say.
std::optional<Handle> QtWindowSystem::WindowFromPoint(std::int32_t x, std::int32_t y)
{
    const std::optional<Spot> spot = Bound().screen->WindowAt(x, y);
    if (!spot) {
        Failed();
        return std::nullopt;
    }
    // An answer, not a failure: nothing of the program's is there, so Failed() is not called.
    if (spot->widget == nullptr) return kNoWindow;
    return HandleAt(*spot->widget, spot->point);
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
    // Rounded up: 1500 microseconds wait 2 ms, and 1 waits 1 ms, not 0, which would end the wait
    // at once.
    const auto ms =
        static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeLeft).count());
    const int timer = state_->waker.startTimer(ms, Qt::PreciseTimer);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // A QObject timer repeats until killed; left running, it would cut later waits short.
    state_->waker.killTimer(timer);
}

double LocalClock::SecondsSinceMidnight(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    // The local time is looked up again only when now leaves the cached hour, forwards or
    // backwards. At 14:25:10 the hour starts at 14:00 and midnight_ is set 14 hours before;
    // 14:59:59 then gives 53999 from the cache.
    if (now < hourStart_ || now >= hourStart_ + hours(1)) {
        const std::time_t seconds = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&seconds, &local);
        hourStart_ = system_clock::from_time_t(seconds) - minutes(local.tm_min) -
                     std::chrono::seconds(local.tm_sec);
        // Counted back from the clock's reading, so the result matches the local clock even on a
        // day when it was shifted.
        midnight_ = hourStart_ - hours(local.tm_hour);
    }
    return duration<double>(now - midnight_).count();
}

}  // namespace mouseover::platform::qt
