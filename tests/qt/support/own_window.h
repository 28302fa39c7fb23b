// A window of a test's own on the test's desktop: built and shown on the GUI
// thread, which then runs a plain event loop of its own, while a script on a
// thread of its own moves the real pointer (desktops/desktop.h) and waits for
// what the window's listeners write down.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktops/desktop.h"
#include "mouseover/detector/clsMouseOver.h"
#include "mouseover/platform/qt/qt.h"
#include "mouseover/platform/qt/watcher.h"

namespace mouseover::qt_testing {

using x11_testing::ScreenPoint;
using x11_testing::ScreenRect;

// Events written on the GUI thread and read on the script's.
class EventList {
public:
    void Add(std::string event);
    std::vector<std::string> Get() const;
    void Clear();
    // Waits until the list is `expected`; false if the deadline passed first.
    bool WaitFor(const std::vector<std::string>& expected) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// A watcher's signals, and StartPolling's events through Listener, written
// down alike: "started", "entered NAME", "left NAME", "stopped".
void Connect(platform::qt::QtHoverWatcher& watcher, EventList& events);

class Listener final : public detector::clsMouseOverEvents {
public:
    explicit Listener(EventList& events) : events_(events) {}
    void MouseOver(std::u16string& name) override;
    void MouseExit(std::u16string& name) override;
    void PollingStarted() override { events_.Add("started"); }
    void PollingStopped() override { events_.Add("stopped"); }

private:
    EventList& events_;
};

class OwnWindow;

// The window of an OwnWindow watched by a QtHoverWatcher told of each change
// (as the README starts it), by one polling at 50 ms, or by StartPolling at
// 50 ms (with a QtWindowSystem and a QtForm of its own), its events written
// to `events`. Made on the script's thread once the pointer is where the
// watching should start; ended there too, everything of it gone on the GUI
// thread.
class Watching {
public:
    enum class By { kToldWatcher, kWatcher, kStartPolling };

    Watching(OwnWindow& w, EventList& events, By by);
    ~Watching();

    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

private:
    OwnWindow& w_;
    EventList& events_;
    Listener listener_;
    std::unique_ptr<platform::qt::QtHoverWatcher> watcher_;
    std::unique_ptr<platform::qt::QtWindowSystem> system_;
    std::unique_ptr<platform::qt::QtForm> form_;
    std::shared_ptr<detector::clsMouseOver> detector_;
};

class OwnWindow {
public:
    using Build = std::function<QWidget*()>;
    using Script = std::function<void(OwnWindow&)>;

    // `build` makes the top-level window; the script starts once the window
    // is on screen, and the window is destroyed after it unless it is gone.
    static void Run(const Build& build, const Script& script);

    // Everything below is for the script's thread.
    void OnGui(const std::function<void()>& f);
    // On the GUI thread only: the window, null once destroyed.
    QWidget* window() const { return window_.data(); }

    // Where the screen shows the window's descendant named `name` (the
    // window itself if empty), and a point of the window's own.
    ScreenRect RectOf(const QString& name);
    ScreenPoint PointAt(QPoint inWindow);
    void MoveTo(const QString& name) { MovePointer(RectOf(name).Centre()); }
    void MovePointer(ScreenPoint p);
    // Beside the window, over no window of this program's.
    void MoveAway();
    // On Wayland, before the window goes: its last frame answered, and so no
    // frame awaits an answer when it goes by the next move (a handler's).
    void LetTheLastFrameCome();

private:
    QPointer<QWidget> window_;
};

}  // namespace mouseover::qt_testing
