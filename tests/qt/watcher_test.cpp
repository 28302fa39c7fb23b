// QtHoverWatcher on a window of the test's own, with the real pointer moved
// through XTest: the events it signals, those StartPolling raises on the same
// window for the same path, and handlers that stop it or destroy it or the
// window.
#include "mouseover/platform/qt/watcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktops/matrix.h"
#include "mouseover/detector/clsMouseOver.h"
#include "mouseover/platform/qt/qt.h"
#include "support/gui_session.h"
#include "support/own_window.h"
#include "support/program.h"

namespace mouseover::qt_testing {
namespace {

using platform::qt::QtHoverWatcher;
using Events = std::vector<std::string>;

// The object name is what RectOf looks up and what the expected events carry. Coordinates are
// relative to the parent: check1 at 10, 30 inside group1 at 180, 10 lies at 190, 40 in the window.
// Returning the widget's own type lets the result serve as a parent.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, int x, int y, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

// The children belong to the window through Qt's parent links, so deleting the window deletes them
// too.
QWidget* BuildWindow()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("watched"));
    window->setGeometry(100, 100, 360, 240);
    Place(new QPushButton(QStringLiteral("One"), window), "button1", 10, 10, 140, 30);
    Place(new QPushButton(QStringLiteral("Two"), window), "button2", 10, 50, 140, 30);
    Place(new QLineEdit(QStringLiteral("text"), window), "edit1", 10, 90, 140, 30);
    Place(new QLabel(QStringLiteral("a label"), window), "label1", 10, 130, 140, 30);
    auto* group =
        Place(new QGroupBox(QStringLiteral("Group"), window), "group1", 180, 10, 160, 150);
    Place(new QCheckBox(QStringLiteral("Check"), group), "check1", 10, 30, 120, 30);
    return window;
}

// One stop of the pointer and the events it must add to those already seen, in order.
struct Step {
    const char* place;  // "" for beside the window
    Events adds;
};

// Each step's events depend on the step before it. The label counts as no control, so reaching it
// only leaves button1, and edit1 after it is entered with nothing to leave. The check box and the
// group around it count as two controls, so moving from one to the other gives both events.
const std::vector<Step> kPath = {
    {"button1", {"entered button1"}},
    {"label1", {"left button1"}},
    {"edit1", {"entered edit1"}},
    {"check1", {"left edit1", "entered check1"}},
    {"group1", {"left check1", "entered group1"}},
    {"", {"left group1"}},
    {"button2", {"entered button2"}},
};

// WaitFor compares the whole list, so an extra or misplaced event fails as surely as a missing
// one. `expected` grows in the caller's hands, which lets a test walk on, or add "stopped", from
// where this ended. The wait after each move also keeps the pointer in place until a pass has
// noticed it.
void Walk(OwnWindow& w, const EventList& events, Events& expected, const std::vector<Step>& path)
{
    for (const Step& step : path) {
        if (*step.place == '\0') {
            w.MoveAway();
        } else if (std::string(step.place) == "group1") {
            // The group's own area, clear of its check box.
            const ScreenRect group = w.RectOf(QStringLiteral("group1"));
            // The group is 150 high and its check box ends 60 below its top, so a point 130 down
            // is well clear of it.
            w.MovePointer({group.Centre().x, group.top + group.height - 20});
        } else {
            w.MoveTo(QString::fromLatin1(step.place));
        }
        expected.insert(expected.end(), step.adds.begin(), step.adds.end());
        EXPECT_TRUE(events.WaitFor(expected))
            << "over " << step.place << ": " << testing::PrintToString(events.Get());
    }
}

// Long enough for several passes at 50 ms.
void Rest()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// What isActive says in the handler, right after its stop.
void StopOnLeaving(QtHoverWatcher& watcher, std::optional<bool>& activeAfterStop)
{
    QObject::connect(&watcher, &QtHoverWatcher::left, [&watcher, &activeAfterStop] {
        watcher.stop();
        activeAfterStop = watcher.isActive();
    });
}

void DeleteOnLeaving(QtHoverWatcher& watcher)
{
    // The watcher is deleted while its own signal is being delivered. Its maker must have given up
    // ownership, or it would be destroyed twice.
    QObject::connect(&watcher, &QtHoverWatcher::left, [&watcher] { delete &watcher; });
}

// How a watcher runs its passes: at each change Qt tells of, or at 50 ms.
enum class Passes { kTold, kPolled };

std::string NameOf(const testing::TestParamInfo<Passes>& info)
{
    return info.param == Passes::kTold ? "Told" : "Polling";
}

void Start(QtHoverWatcher& watcher, Passes passes)
{
    if (passes == Passes::kTold) {
        watcher.start();
    } else {
        watcher.start(50);
    }
}

// A watcher of the window's, made and started on the GUI thread; `connect`
// adds the test's own handlers first. It is the caller's to destroy there.
std::unique_ptr<QtHoverWatcher> Watch(OwnWindow& w, EventList& events, Passes passes,
                                      const std::function<void(QtHoverWatcher&)>& connect = {})
{
    std::unique_ptr<QtHoverWatcher> watcher;
    w.OnGui([&] {
        watcher = std::make_unique<QtHoverWatcher>(*w.window());
        Connect(*watcher, events);
        if (connect) connect(*watcher);
        Start(*watcher, passes);
    });
    return watcher;
}

// The same handlers, whichever way the passes run.
class QtWatcher : public testing::TestWithParam<Passes> {};

DESKTOP_TEST_P(QtWatcher, SignalsWhatStartPollingRaisesForTheSamePath, ChangesWith(kWindowManager))
{
    EventList watched, polled;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        std::unique_ptr<QtHoverWatcher> watcher = Watch(w, watched, GetParam());
        Events expected{"started"};
        Walk(w, watched, expected, kPath);
        w.OnGui([&] { watcher->stop(); });
        expected.push_back("stopped");
        EXPECT_EQ(watched.Get(), expected);
        w.OnGui([&] { watcher.reset(); });

        w.MoveAway();
        platform::qt::QtWindowSystem* system = nullptr;
        std::unique_ptr<platform::qt::QtForm> form;
        std::shared_ptr<detector::clsMouseOver> detector;
        Listener listener(polled);
        w.OnGui([&] {
            system = new platform::qt::QtWindowSystem;
            form = std::make_unique<platform::qt::QtForm>(*w.window());
            detector = detector::clsMouseOver::Create(*system);
            detector->Connect(&listener);
            // A timer, not a posted event: the pump must still see posted ones.
            QTimer::singleShot(1, [&] { detector->StartPolling(*form, 50); });
        });
        Events fromPolling{"started"};
        Walk(w, polled, fromPolling, kPath);
        w.OnGui([&] { detector->StopTimer(); });
        fromPolling.push_back("stopped");
        EXPECT_TRUE(polled.WaitFor(fromPolling));
        w.OnGui([&] {
            detector.reset();
            form.reset();
            delete system;
        });
    });
    EXPECT_EQ(polled.Get(), watched.Get());
}

DESKTOP_TEST_P(QtWatcher, StoppedFromAHandlerEndsThePassAndSignalsNothingMore,
               ChangesWith(kWindowManager))
{
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        bool active = true;
        std::optional<bool> activeAfterStop;
        std::unique_ptr<QtHoverWatcher> watcher =
            Watch(w, events, GetParam(),
                  [&](QtHoverWatcher& watcher) { StopOnLeaving(watcher, activeAfterStop); });
        Events expected{"started"};
        Walk(w, events, expected, {{"button1", {"entered button1"}}});
        w.MoveTo(QStringLiteral("button2"));
        // The pass that left button1 still announces button2, as StartPolling's does.
        expected.insert(expected.end(), {"left button1", "entered button2", "stopped"});
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        w.MoveTo(QStringLiteral("edit1"));
        Rest();
        EXPECT_EQ(events.Get(), expected);
        std::optional<bool> inTheHandler;
        w.OnGui([&] {
            active = watcher->isActive();
            inTheHandler = activeAfterStop;
            watcher.reset();
        });
        EXPECT_FALSE(active);
        ASSERT_TRUE(inTheHandler.has_value()) << "the handler did not run";
        EXPECT_FALSE(*inTheHandler) << "active, read in the handler right after its stop";
    });
}

DESKTOP_TEST_P(QtWatcher, DestroyedFromAHandlerSignalsNothingMore, ChangesWith(kWindowManager))
{
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        // Its own handler deletes it, before the pointer has moved off button1.
        static_cast<void>(Watch(w, events, GetParam(), &DeleteOnLeaving).release());
        Events expected{"started"};
        Walk(w, events, expected, {{"button1", {"entered button1"}}});
        w.MoveTo(QStringLiteral("button2"));
        expected.push_back("left button1");
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        w.MoveTo(QStringLiteral("edit1"));
        Rest();
        EXPECT_EQ(events.Get(), expected);
    });
}

DESKTOP_TEST_P(QtWatcher, TheWindowDestroyedWhileWatchedReportsNoControl,
               ChangesWith(kWindowManager))
{
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        std::unique_ptr<QtHoverWatcher> watcher = Watch(w, events, GetParam());
        Events expected{"started"};
        Walk(w, events, expected, {{"button1", {"entered button1"}}});
        w.LetTheLastFrameCome();
        w.OnGui([&] { delete w.window(); });
        // The next pass finds the root window where button1 was.
        expected.push_back("left button1");
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        w.MovePointer({150, 180});
        Rest();
        EXPECT_EQ(events.Get(), expected);
        bool active = false;
        w.OnGui([&] {
            active = watcher->isActive();
            watcher->stop();
        });
        EXPECT_TRUE(active) << "it goes on until stopped";
        expected.push_back("stopped");
        EXPECT_EQ(events.Get(), expected);
        w.OnGui([&] { watcher.reset(); });
    });
}

DESKTOP_TEST_P(QtWatcher, TheWindowDestroyedFromAHandlerTakesItsChildWatcherQuietly,
               ChangesWith(kWindowManager))
{
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        const ScreenRect button1 = w.RectOf(QStringLiteral("button1"));
        w.OnGui([&] {
            auto* watcher = new QtHoverWatcher(*w.window(), w.window());
            Connect(*watcher, events);
            QObject::connect(watcher, &QtHoverWatcher::entered, [&](const QString& name) {
                if (name == QStringLiteral("button2")) delete w.window();
            });
            Start(*watcher, GetParam());
        });
        Events expected{"started"};
        Walk(w, events, expected, {{"button1", {"entered button1"}}});
        w.LetTheLastFrameCome();
        Walk(w, events, expected, {{"button2", {"left button1", "entered button2"}}});
        w.MovePointer(button1.Centre());
        Rest();
        EXPECT_EQ(events.Get(), expected);
        bool gone = false;
        w.OnGui([&] { gone = w.window() == nullptr; });
        EXPECT_TRUE(gone);
    });
}

// Every QTimer of the program's that goes off, as an application-wide filter
// sees them; Qt's own timers on the application are not the watcher's.
class TimersGoingOff final : public QObject {
public:
    TimersGoingOff() { qApp->installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(object) != nullptr) ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// The watcher keeps its QTimer to itself: an application-wide filter sees
// each timer that a timer event is delivered to, and the one delivered last
// when the watcher signals is the one its passes run on.
class LastTimerTicked final : public QObject {
public:
    LastTimerTicked() { qApp->installEventFilter(this); }
    QTimer* timer() const { return timer_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Timer) {
            if (auto* timer = qobject_cast<QTimer*>(object)) timer_ = timer;
        }
        return false;
    }

private:
    QPointer<QTimer> timer_;
};

DESKTOP_TEST(QtPollingWatcher, StartedWhileActiveRunsAtTheNewInterval, ChangesWith(kWindowManager))
{
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        std::unique_ptr<LastTimerTicked> ticked;
        QPointer<QTimer> passes;  // the timer of the last pass that announced a control
        std::unique_ptr<QtHoverWatcher> watcher =
            Watch(w, events, Passes::kPolled, [&](QtHoverWatcher& watcher) {
                ticked = std::make_unique<LastTimerTicked>();
                QObject::connect(&watcher, &QtHoverWatcher::entered,
                                 [&] { passes = ticked->timer(); });
            });
        Events expected{"started"};
        Walk(w, events, expected, {{"button1", {"entered button1"}}});
        struct Seen {
            QTimer* timer = nullptr;
            bool active = false;
            int interval = 0;
        };
        const auto read = [&] {
            Seen seen;
            w.OnGui([&] {
                seen = {passes.data(), passes && passes->isActive(),
                        passes ? passes->interval() : 0};
            });
            return seen;
        };
        const Seen first = read();
        EXPECT_NE(first.timer, nullptr) << "no timer was seen to run the passes";
        EXPECT_TRUE(first.active);
        EXPECT_EQ(first.interval, 50);

        bool active = false;
        w.OnGui([&] {
            watcher->start(120);
            active = watcher->isActive();
        });
        EXPECT_TRUE(active);
        // The next pass that announces is the same timer's, at the new interval.
        Walk(w, events, expected, {{"button2", {"left button1", "entered button2"}}});
        const Seen second = read();
        EXPECT_EQ(second.timer, first.timer);
        EXPECT_TRUE(second.active);
        EXPECT_EQ(second.interval, 120);
        EXPECT_EQ(events.Get(), expected) << "a start while active only sets the interval";
        w.OnGui([&] {
            watcher.reset();
            ticked.reset();
        });
    });
}

DESKTOP_TEST_P(QtWatcher, StartedAgainAnnouncesTheControlUnderThePointerAgain,
               ChangesWith(kWindowManager))
{
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        std::unique_ptr<QtHoverWatcher> watcher = Watch(w, events, GetParam());
        Events expected{"started"};
        Walk(w, events, expected, {{"edit1", {"entered edit1"}}});
        w.OnGui([&] {
            watcher->stop();
            Start(*watcher, GetParam());
        });
        expected.insert(expected.end(), {"stopped", "started", "entered edit1"});
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        w.OnGui([&] { watcher.reset(); });
    });
}

// A few pixels aside from the centre of `name`, as a hand moves on: not onto
// the last point Qt handled, which it would drop (tests/qt/wayland/NOTES.md).
void NudgeTo(OwnWindow& w, const char* name)
{
    const ScreenPoint centre = w.RectOf(QString::fromLatin1(name)).Centre();
    w.MovePointer({centre.x + 3, centre.y + 1});
}

// Whether `popup` (a menu, a dialog) is up, read on the GUI thread.
template <typename Popup>
bool Shown(OwnWindow& w, const QPointer<Popup>& popup)
{
    return WaitUntil([&] {
        bool shown = false;
        w.OnGui([&] { shown = popup && popup->isVisible(); });
        return shown;
    });
}

// Back onto `name` once `popup` is gone, from the compositor too, which may
// otherwise take the motion for the popup's and tell our window nothing.
template <typename Popup>
void BackOnceGone(OwnWindow& w, const QPointer<Popup>& popup, const char* name)
{
    EXPECT_TRUE(WaitUntil([&] {
        bool gone = false;
        w.OnGui([&] { gone = popup.isNull(); });
        return gone;
    })) << "it stays";
    Rest();
    NudgeTo(w, name);
}

// Another program's window over ours: on X one of another client's; on sway
// the demo program, which sway floats, centred, over our centred window.
class Cover {
public:
    explicit Cover(ScreenRect over)
    {
        if (TheDesktop().x() != nullptr) {
            other_ = std::make_unique<x11_testing::XClient>();
            window_ = other_->MapWindow(over);
            return;
        }
        std::map<std::string, std::string> environment;
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
            environment[name] = std::getenv(name);
        }
        program_ = std::make_unique<Program>(MOUSEOVER_PROGRAM, environment);
        const WindowId id{0, std::string(" Detect Form MouseOver and MouseExit events"),
                          static_cast<int>(program_->pid())};
        WaitUntil([&] { return TheDesktop().ContentOf(id).has_value(); });
    }
    ~Cover()
    {
        if (other_) other_->DestroyWindow(window_);
    }

private:
    std::unique_ptr<x11_testing::XClient> other_;
    x11_testing::XWindow window_ = 0;
    std::unique_ptr<Program> program_;
};

DESKTOP_TEST_P(QtWatcher, AnotherProgramsWindowOverOursIsNoControl, ChangesWith(kWindowManager))
{
    if (Desktop::Mutter())
        GTEST_SKIP() << "mutter places windows itself: none can be put over ours";
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        std::unique_ptr<QtHoverWatcher> watcher = Watch(w, events, GetParam());
        Events expected{"started"};
        Walk(w, events, expected, {{"button1", {"entered button1"}}});
        auto cover = std::make_unique<Cover>(w.RectOf({}));
        expected.push_back("left button1");
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        w.MoveTo(QStringLiteral("button2"));
        Rest();
        EXPECT_EQ(events.Get(), expected) << "under another program's window";
        cover.reset();
        // A compositor may tell of the pointer over a window uncovered only
        // once it moves (sway 1.10).
        if (Desktop::Wayland()) NudgeTo(w, "button2");
        expected.push_back("entered button2");
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        w.OnGui([&] { watcher.reset(); });
    });
}

// A menu's own event loop, from a handler: the watcher goes on; where the
// pointer is over our window beside the menu, the window system says which
// control (X keeps our window's controls; a Wayland compositor gives the
// pointer to the menu until it closes).
DESKTOP_TEST_P(QtWatcher, GoesOnWhileAMenuRunsItsOwnLoop, ChangesWith(kWindowManager))
{
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        QPointer<QMenu> menu;
        std::unique_ptr<QtHoverWatcher> watcher =
            Watch(w, events, GetParam(), [&](QtHoverWatcher& watcher) {
                QObject::connect(&watcher, &QtHoverWatcher::entered, [&](const QString& name) {
                    if (name != QStringLiteral("button1") || menu) return;
                    QTimer::singleShot(0, [&] {
                        QMenu own(w.window());
                        own.addAction(QStringLiteral("An action"));
                        menu = &own;
                        own.exec(w.window()->mapToGlobal(QPoint(200, 180)));
                    });
                });
            });
        // Opened on entering button1; a compositor gives the menu the pointer
        // at once.
        w.MoveTo(QStringLiteral("button1"));
        EXPECT_TRUE(Shown(w, menu)) << "no menu";
        Events expected{"started", "entered button1"};
        w.MoveTo(QStringLiteral("button2"));
        Rest();
        w.OnGui([&] {
            if (menu) menu->close();
        });
        // A compositor may give our window the pointer back once it moves.
        if (Desktop::Wayland()) BackOnceGone(w, menu, "button2");
        expected.insert(expected.end(), {"left button1", "entered button2"});
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        w.OnGui([&] { watcher.reset(); });
    });
}

// A modal dialog's own event loop, from a handler: Qt keeps input from our
// window, which reports no control until the dialog ends; the dialog itself
// is no control of the watched window's.
DESKTOP_TEST_P(QtWatcher, AModalDialogKeepsOurWindowFromReportingUntilItEnds,
               ChangesWith(kWindowManager))
{
    EventList events;
    OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
        QPointer<QDialog> dialog;
        std::unique_ptr<QtHoverWatcher> watcher =
            Watch(w, events, GetParam(), [&](QtHoverWatcher& watcher) {
                QObject::connect(&watcher, &QtHoverWatcher::entered, [&](const QString& name) {
                    if (name != QStringLiteral("button1") || dialog) return;
                    QTimer::singleShot(0, [&] {
                        QDialog own(w.window());
                        own.setModal(true);
                        own.resize(100, 60);
                        dialog = &own;
                        own.exec();
                    });
                });
            });
        // Shown on entering button1, the dialog keeps input from it at once.
        w.MoveTo(QStringLiteral("button1"));
        Events expected{"started", "entered button1", "left button1"};
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        EXPECT_TRUE(Shown(w, dialog)) << "no dialog";
        w.MoveTo(QStringLiteral("button2"));
        Rest();
        EXPECT_EQ(events.Get(), expected) << "while the dialog is up";
        // Ended with the pointer beside the window, it gives our window back
        // the pointer when it comes.
        w.MoveAway();
        w.OnGui([&] {
            if (dialog) dialog->reject();
        });
        BackOnceGone(w, dialog, "button2");
        expected.push_back("entered button2");
        EXPECT_TRUE(events.WaitFor(expected)) << testing::PrintToString(events.Get());
        w.OnGui([&] { watcher.reset(); });
    });
}

INSTANTIATE_TEST_SUITE_P(Passes, QtWatcher, testing::Values(Passes::kTold, Passes::kPolled),
                         NameOf);

// Told of each change, the watcher wakes at none while the pointer rests: no
// timer of the program's goes off meanwhile. Polling, its own does.
TEST(QtToldWatcher, WakesNotWhileNothingChanges)
{
    for (const Passes passes : {Passes::kTold, Passes::kPolled}) {
        EventList events;
        OwnWindow::Run(BuildWindow, [&](OwnWindow& w) {
            std::unique_ptr<QtHoverWatcher> watcher = Watch(w, events, passes);
            Events expected{"started"};
            Walk(w, events, expected, {{"button1", {"entered button1"}}});
            Rest();
            std::unique_ptr<TimersGoingOff> timers;
            w.OnGui([&] { timers = std::make_unique<TimersGoingOff>(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            int wakeUps = 0;
            w.OnGui([&] {
                wakeUps = timers->count();
                timers.reset();
                watcher.reset();
            });
            if (passes == Passes::kTold) {
                EXPECT_EQ(wakeUps, 0) << "a second at rest";
            } else {
                EXPECT_GE(wakeUps, 10) << "a second at rest, polling every 50 ms";
            }
            EXPECT_EQ(events.Get(), expected);
        });
    }
}

}  // namespace
}  // namespace mouseover::qt_testing
