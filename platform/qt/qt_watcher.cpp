#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "mouseover/detector/pass_driver.h"
#include "mouseover/platform/qt/qt.h"
#include "mouseover/platform/qt/watcher.h"
#include "pointer_news.h"
#include "widgets.h"

namespace mouseover::platform::qt {

namespace {

// One posted event for however many passes are told before Qt's loop gets to
// it. Of high priority, it comes before the repaints that the same news
// posted (a hovered button's), and before any timer: the pass runs where an
// event filter of the program's would have heard the news.
class Waker final : public QObject {
public:
    explicit Waker(std::function<void()> woken) : woken_(std::move(woken)) {}

    void Wake()
    {
        if (pending_) return;
        pending_ = true;
        QCoreApplication::postEvent(this, new QEvent(Type()), Qt::HighEventPriority);
    }
    void Cancel()
    {
        if (!pending_) return;
        pending_ = false;
        QCoreApplication::removePostedEvents(this, Type());
    }
    void Disarm()
    {
        Cancel();
        woken_ = nullptr;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != Type()) return QObject::event(event);
        pending_ = false;
        // A copy: the watcher, destroyed from a handler, disarms us meanwhile.
        if (const std::function<void()> woken = woken_) woken();
        return true;
    }

private:
    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    std::function<void()> woken_;
    bool pending_ = false;
};

class Relay final : public detector::clsMouseOverEvents {
public:
    explicit Relay(QtHoverWatcher& watcher) : watcher_(watcher) {}

    // Each emits last: a slot may destroy the watcher.
    void MouseOver(std::u16string& name) override
    {
        Q_EMIT watcher_.entered(QString::fromStdU16String(name));
    }
    void MouseExit(std::u16string& name) override
    {
        Q_EMIT watcher_.left(QString::fromStdU16String(name));
    }
    void PollingStarted() override { Q_EMIT watcher_.started(); }
    void PollingStopped() override { Q_EMIT watcher_.stopped(); }

private:
    QtHoverWatcher& watcher_;
};

// The program's window system; but in a pass made for one of Qt's news of
// the pointer over one of the program's windows, that news: where the
// pointer was then, and over which window. News of the pointer beyond the
// window it is told to (a button held, a menu open, which keep the pointer
// to one window) or over none of them are the window system's to answer.
class Sampled final : public WindowSystem {
public:
    explicit Sampled(QtWindowSystem& real) : real_(real) {}

    void Use(std::optional<PointerSample> sample)
    {
        sample_.reset();
        if (!sample || sample->window.isNull()) return;
        Point global;
        if (!sample->GlobalPoint(global)) return;
        const Spot spot = sample->SpotAt(global.x, global.y);
        if (spot.widget == nullptr || !spot.widget->rect().contains(Floor(spot.point))) return;
        sample_ = std::move(sample);
    }

    bool GetCursorPos(Point& point) override
    {
        return sample_ ? sample_->GlobalPoint(point) : real_.GetCursorPos(point);
    }
    std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override
    {
        if (!sample_) return real_.WindowFromPoint(x, y);
        const Spot spot = sample_->SpotAt(x, y);
        return spot.widget != nullptr ? HandleAt(*spot.widget, spot.point) : kNoWindow;
    }
    float SecondsSinceMidnight() override { return real_.SecondsSinceMidnight(); }
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override
    {
        real_.PumpPendingEvents(timeLeft);
    }

private:
    QtWindowSystem& real_;
    std::optional<PointerSample> sample_;
};

}  // namespace

struct QtHoverWatcher::Private final : PointerNews::Listener {
    Private(std::unique_ptr<QtWindowSystem> own, QtWindowSystem& system, QWidget& window,
            QtHoverWatcher& watcher)
        : ownSystem(std::move(own)),
          sampled(system),
          form(window),
          relay(watcher),
          driver(sampled, form, relay),
          waker(new Waker([&watcher] { watcher.Tick(); }))
    {
        QObject::connect(timer, &QTimer::timeout, &watcher, [&watcher] { watcher.Tick(); });
    }
    ~Private() { Listen(false); }

    // Each piece of news is a pass of its own, made in order once Qt's loop
    // gets to the waker: a batch of them costs the loop one wake-up.
    void Heard(const PointerSample& now) override
    {
        Tell([this, now] { sampled.Use(now); });
    }
    // Of the pointer where it is by the time the pass is made, as the window
    // system says: Qt's news may lag it (where Qt tells only what it sees,
    // they are all the window system says).
    void TellNow()
    {
        Tell([this] { sampled.Use(std::nullopt); });
    }
    void Tell(std::function<void()> prepare)
    {
        driver.Tell(std::move(prepare));
        waker->Wake();
    }
    void Listen(bool on)
    {
        if (on == listening) return;
        listening = on;
        if (on) {
            PointerNews::Get().Listen(*this);
        } else {
            PointerNews::Get().StopListening(*this);
        }
    }

    std::unique_ptr<QtWindowSystem> ownSystem;
    Sampled sampled;
    QtForm form;
    Relay relay;
    detector::PassDriver driver;
    // Not children: destroyed from their own event, they go later. Polling,
    // the timer ticks at the interval; told, the waker makes the passes.
    QTimer* timer = new QTimer;
    Waker* waker;
    bool told = false;
    bool listening = false;
    bool followingTheWindow = false;
    int ticking = 0;  // a handler's nested event loop may tick again
};

QtHoverWatcher::QtHoverWatcher(QWidget& window, QObject* parent) : QObject(parent)
{
    auto own = std::make_unique<QtWindowSystem>();
    QtWindowSystem& system = *own;
    d_ = std::make_unique<Private>(std::move(own), system, window, *this);
}

QtHoverWatcher::QtHoverWatcher(QtWindowSystem& windowSystem, QWidget& window, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>(nullptr, windowSystem, window, *this))
{
}

QtHoverWatcher::~QtHoverWatcher()
{
    d_->Listen(false);
    d_->timer->stop();
    d_->waker->Disarm();
    if (d_->ticking > 0) {
        d_->timer->disconnect();
        d_->timer->deleteLater();
        d_->waker->deleteLater();
    } else {
        delete d_->timer;
        delete d_->waker;
    }
}

bool QtHoverWatcher::isActive() const
{
    return d_->driver.Running();
}

QtForm& QtHoverWatcher::form()
{
    return d_->form;
}

// Set up first: a handler of the event may stop or destroy us.
void QtHoverWatcher::start()
{
    Private& d = *d_;
    d.told = true;
    d.sampled.Use(std::nullopt);
    d.timer->stop();
    if (!d.followingTheWindow) {
        d.followingTheWindow = true;
        d.form.OnChange([&d] {
            if (d.told) d.TellNow();
        });
    }
    d.Listen(true);
    const QPointer<QtHoverWatcher> self(this);
    d.driver.Start();
    // The control under the pointer, now.
    if (self && d.told && d.driver.Running()) d.TellNow();
}

void QtHoverWatcher::start(int intervalMs)
{
    Private& d = *d_;
    d.told = false;
    d.Listen(false);
    d.waker->Cancel();
    d.sampled.Use(std::nullopt);
    d.timer->start(intervalMs);
    d.driver.Start();
}

void QtHoverWatcher::stop()
{
    d_->Listen(false);
    d_->timer->stop();
    d_->waker->Cancel();
    d_->driver.Stop();
}

void QtHoverWatcher::Tick()
{
    Private& d = *d_;
    ++d.ticking;
    const detector::PassDriver::After after = d.told ? d.driver.Run() : d.driver.Pass();
    if (after == detector::PassDriver::After::kDestroyed) return;
    --d.ticking;
    if (after == detector::PassDriver::After::kStopped) {
        d.Listen(false);
        d.timer->stop();
        d.waker->Cancel();
    }
}

}  // namespace mouseover::platform::qt
