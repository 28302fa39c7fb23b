#include <QTimer>

#include "mouseover/detector/pass_driver.h"
#include "mouseover/platform/qt/qt.h"
#include "mouseover/platform/qt/watcher.h"

namespace mouseover::platform::qt {

namespace {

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

}  // namespace

struct QtHoverWatcher::Private {
    Private(std::unique_ptr<QtWindowSystem> own, QtWindowSystem& system, QWidget& window,
            QtHoverWatcher& watcher)
        : ownSystem(std::move(own)), form(window), relay(watcher), driver(system, form, relay)
    {
    }

    std::unique_ptr<QtWindowSystem> ownSystem;
    QtForm form;
    Relay relay;
    detector::PassDriver driver;
    // Not a child: destroyed from its own timeout, it goes later.
    QTimer* timer = new QTimer;
    int ticking = 0;  // a handler's nested event loop may tick again
};

QtHoverWatcher::QtHoverWatcher(QWidget& window, QObject* parent) : QObject(parent)
{
    auto own = std::make_unique<QtWindowSystem>();
    QtWindowSystem& system = *own;
    d_ = std::make_unique<Private>(std::move(own), system, window, *this);
    connect(d_->timer, &QTimer::timeout, this, [this] { Tick(); });
}

QtHoverWatcher::QtHoverWatcher(QtWindowSystem& windowSystem, QWidget& window, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>(nullptr, windowSystem, window, *this))
{
    connect(d_->timer, &QTimer::timeout, this, [this] { Tick(); });
}

QtHoverWatcher::~QtHoverWatcher()
{
    d_->timer->stop();
    if (d_->ticking > 0) {
        d_->timer->disconnect();
        d_->timer->deleteLater();
    } else {
        delete d_->timer;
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

// The timer is set first: a handler of the event may stop or destroy us.
void QtHoverWatcher::start(int intervalMs)
{
    d_->timer->start(intervalMs);
    d_->driver.Start();
}

void QtHoverWatcher::stop()
{
    d_->timer->stop();
    d_->driver.Stop();
}

void QtHoverWatcher::Tick()
{
    ++d_->ticking;
    const detector::PassDriver::After after = d_->driver.Pass();
    if (after == detector::PassDriver::After::kDestroyed) return;
    --d_->ticking;
    if (after == detector::PassDriver::After::kStopped) d_->timer->stop();
}

}  // namespace mouseover::platform::qt
