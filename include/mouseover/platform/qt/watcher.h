// The detector as a Qt user meets it: a QObject whose QTimer runs on the
// program's own event loop, with a signal for each event; nothing blocks.
//
//   mouseover::platform::qt::QtHoverWatcher watcher(window);  // a QWidget of yours
//   QObject::connect(&watcher, &QtHoverWatcher::entered, [](const QString& name) { ... });
//   watcher.start(100);
//
// It raises the events StartPolling raises for the same pointer path, in the
// same order and with the same names: started() on start, one pass per tick,
// stopped() on stop. A stop from a handler lets the pass in progress end
// first, as StartPolling's does; once stopped() or the watcher's destruction
// (from a handler too), nothing more is emitted. The window's controls are
// QtForm's, as they are at each pass; a window destroyed while watched
// reports no control, and the watcher goes on until stopped.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QWidget;

namespace mouseover::platform::qt {

class QtForm;
class QtWindowSystem;

class QtHoverWatcher final : public QObject {
    Q_OBJECT

public:
    // With a QtWindowSystem of its own.
    explicit QtHoverWatcher(QWidget& window, QObject* parent = nullptr);
    // `windowSystem` must outlive the watcher.
    QtHoverWatcher(QtWindowSystem& windowSystem, QWidget& window, QObject* parent = nullptr);
    ~QtHoverWatcher() override;

    bool isActive() const;
    QtForm& form();

public Q_SLOTS:
    // While active, it only changes the interval.
    void start(int intervalMs = 100);
    void stop();

Q_SIGNALS:
    void started();
    void entered(const QString& name);
    void left(const QString& name);
    void stopped();

private:
    struct Private;
    void Tick();

    std::unique_ptr<Private> d_;
};

}  // namespace mouseover::platform::qt
