/// \file
/// The detector as a Qt user meets it: a QObject on the program's own event
/// loop, with a signal for each event; nothing blocks.
///
/// ```cpp
/// mouseover::platform::qt::QtHoverWatcher watcher(window);  // a QWidget of yours
/// QObject::connect(&watcher, &QtHoverWatcher::entered, [](const QString& name) { ... });
/// watcher.start();
/// ```
///
/// Started so, it makes a pass whenever Qt tells of something that can change
/// the control under the pointer, and never otherwise: the pointer entering,
/// moving over or leaving one of the program's windows (another program's
/// window over ours among them, as the window system tells Qt), and a widget
/// of the watched window added, removed, shown, hidden, moved, resized or
/// renamed. Each move Qt tells of gets a pass of its own, so every control
/// the pointer crosses is announced, however fast; a batch of them costs the
/// event loop one wake-up. start(ms) makes a pass every `ms` instead, as
/// StartPolling does. Either way it raises the events StartPolling raises for
/// a path that rests at least an interval at each place, in the same order
/// and with the same names: started() on start, stopped() on stop. A stop
/// from a handler lets the pass in progress end first, as StartPolling's
/// does; once stopped() or the watcher's destruction (from a handler too),
/// nothing more is emitted. The window's controls are QtForm's, as they are
/// at each pass; a window destroyed while watched reports no control, and the
/// watcher goes on until stopped.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "mouseover/platform/qt/export.h"

class QWidget;

namespace mouseover::platform::qt {

class QtForm;
class QtWindowSystem;

class MOUSEOVER_QT_EXPORT QtHoverWatcher final : public QObject {
    Q_OBJECT

public:
    /// With a QtWindowSystem of its own.
    explicit QtHoverWatcher(QWidget& window, QObject* parent = nullptr);
    /// `windowSystem` must outlive the watcher.
    QtHoverWatcher(QtWindowSystem& windowSystem, QWidget& window, QObject* parent = nullptr);
    ~QtHoverWatcher() override;

    bool isActive() const;
    QtForm& form();

public Q_SLOTS:
    /// A pass for each change Qt tells of. While active, it switches to that.
    void start();
    /// A pass every `intervalMs`. While active, it switches to that interval.
    void start(int intervalMs);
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
