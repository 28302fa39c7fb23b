/*
 * Runs the demo window on the calling thread while a script on a second thread plays the user. An
 * observer wraps the real form: it starts the script's thread from the event loop, counts clicks
 * and unloads, and passes them on. The session's methods touch widgets only through OnGui, which
 * waits for the GUI thread; the atomic counters are read directly. Run joins the script's thread
 * before it copies the counts, so they are final.
 */
#include "support/gui_session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "frmMouseOverTest.h"
#include "support/narrow.h"
#include "widgets.h"

namespace mouseover::qt_testing {

namespace {

// The window system the demo window's detector uses, counting hit tests so
// that a script can wait for passes instead of sleeping.
class CountingWindowSystem final : public platform::WindowSystem {
public:
    CountingWindowSystem(platform::WindowSystem& real, std::atomic<int>& hitTests)
        : real_(real), hitTests_(hitTests)
    {
    }
    bool GetCursorPos(platform::Point& point) override { return real_.GetCursorPos(point); }
    std::optional<platform::Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override
    {
        const auto handle = real_.WindowFromPoint(x, y);
        // Counted after the real call returns, so a script that sees the count rise knows that
        // this hit test has its answer.
        ++hitTests_;
        return handle;
    }
    float SecondsSinceMidnight() override { return real_.SecondsSinceMidnight(); }
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override
    {
        real_.PumpPendingEvents(timeLeft);
    }

private:
    platform::WindowSystem& real_;
    std::atomic<int>& hitTests_;
};

// Null if no top-level widget bears the form's caption. It touches widgets, so the script's thread
// calls it inside OnGui.
QWidget* FormWidget()
{
    const std::u16string caption(app::frmMouseOverTest::Description().caption);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle().toStdU16String() == caption) return widget;
    }
    return nullptr;
}

}  // namespace

namespace {

std::unique_ptr<app::Runtime>& Runtime()
{
    static std::unique_ptr<app::Runtime> runtime;
    return runtime;
}

}  // namespace

app::Runtime& TheRuntime()
{
    // Static because Qt goes on using the argument array for as long as the application object
    // lives.
    static char name[] = "mouseover_qt_tests";
    static char* argv[] = {name, nullptr};
    if (!Runtime()) Runtime() = app::OpenRuntime(1, argv);
    if (!Runtime()) std::abort();
    return *Runtime();
}

void CloseRuntime()
{
    Runtime().reset();
}

// The condition is tried before the clock is read, so it runs at least once even with a zero
// deadline. One that blocks, as in OnGui, can stretch the wait past the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Hands every handler on to the real demo window, noting what returns.
class GuiSession::Observer final : public app::FormEvents {
public:
    Observer(GuiSession& session, const Script& script)
        : session_(session),
          script_(script),
          windowSystem_(TheRuntime().windowSystem(), session.hitTests_),
          form_(windowSystem_)
    {
    }
    ~Observer()
    {
        if (thread_.joinable()) thread_.join();
    }

    void Load(app::Window& self) override
    {
        session_.window_ = &self;
        form_.Load(self);
        // The zero timer fires from the event loop, after Load has returned: window_ is set by
        // then, and OnGui calls from the new thread can be served.
        QTimer::singleShot(0, [this] { thread_ = std::thread([this] { Play(); }); });
    }
    void Unload() override
    {
        ++session_.unloads_;
        form_.Unload();
    }
    void Click(std::u16string_view control) override
    {
        const bool start = control == u"Command1";
        // A second Command1 that arrives while the first is still being handled takes this to 2;
        // each return takes one off.
        if (start) ++session_.startsRunning_;
        form_.Click(control);
        if (start) {
            --session_.startsRunning_;
            ++session_.startsReturned_;
        } else if (control == u"Command2") {
            ++session_.stopsReturned_;
        }
    }

private:
    void Play()
    {
        session_.OnGui([&] { session_.formWindow_ = IdOf(*FormWidget()); });
        // On screen once the window system finds Command1 where Qt put it.
        // On Wayland only the window under the pointer can be hit-tested: the
        // pointer goes there and back.
        // A window manager may still be placing the window: where Command1
        // is, is asked again each time.
        const auto command1 = session_.HandleOf("Command1");
        // The centre used by the previous try. On Wayland the pointer moves again only if it has
        // changed, say from 400,300 to 420,300.
        std::optional<ScreenPoint> placed;
        const bool shown = WaitUntil([&] {
            const ScreenPoint centre = session_.RectOf("Command1").Centre();
            if (Desktop::Wayland() && (!placed || placed->x != centre.x || placed->y != centre.y)) {
                TheDesktop().MovePointer(centre);
            }
            placed = centre;
            std::optional<platform::Handle> found;
            session_.OnGui([&] {
                // The runtime's own window system, not the counting one, so these probes leave
                // hitTests_ alone.
                platform::WindowSystem& system = TheRuntime().windowSystem();
                platform::Point pointer{centre.x, centre.y};
                if (Desktop::Wayland() && !system.GetCursorPos(pointer)) return;
                found = system.WindowFromPoint(pointer.x, pointer.y);
            });
            return found == command1;
        });
        if (Desktop::Wayland()) TheDesktop().MovePointer(TheDesktop().Away());
        if (shown) {
            script_(session_);
        } else {
            ADD_FAILURE() << "the window did not come on screen: the script did not run";
        }
        if (!session_.closeRequested_) session_.Close();
    }

    GuiSession& session_;
    const Script& script_;
    // Must stay declared before form_, which is constructed with it: members are destroyed in
    // reverse order, so it outlives the form.
    CountingWindowSystem windowSystem_;
    app::frmMouseOverTest form_;
    std::thread thread_;
};

GuiSession::Outcome GuiSession::Run(const Script& script)
{
    GuiSession session;
    Outcome outcome;
    {
        Observer observer(session, script);
        outcome.exitCode = TheRuntime().Run(app::frmMouseOverTest::Description(), observer);
    }
    outcome.unloads = session.unloads_;
    outcome.startsReturned = session.startsReturned_;
    return outcome;
}

// Because the call blocks, `f` may fill the caller's locals by reference. Call it from another
// thread only: on the GUI thread itself it would deadlock.
void GuiSession::OnGui(const std::function<void()>& f)
{
    QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
}

std::string GuiSession::Log()
{
    std::u16string text;
    OnGui([&] { text = window().Text(u"txtEventLog"); });
    return testing_support::Narrow(text);
}

// The last line gets its line break too: "a" and "b" give "a\r\nb\r\n", and an empty list gives an
// empty text.
std::string GuiSession::Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

bool GuiSession::WaitForLog(const std::vector<std::string>& lines)
{
    const std::string expected = Joined(lines);
    return WaitUntil([&] { return Log() == expected; });
}

platform::Handle GuiSession::FormHandle()
{
    platform::Handle handle = platform::kNoWindow;
    OnGui([&] { handle = platform::qt::HandleOf(*FormWidget()); });
    return handle;
}

// Empty if no control has the name; with duplicates the last one wins, as the loop runs on. The
// name is widened char by char, which suits ASCII names only.
std::optional<platform::Handle> GuiSession::HandleOf(const std::string& control)
{
    std::optional<platform::Handle> handle;
    OnGui([&] {
        const platform::ControlCollection* controls = window().Controls();
        for (std::int16_t i = 0; i < *controls->Count(); ++i) {
            if (controls->Item(i)->Name() == std::u16string(control.begin(), control.end())) {
                handle = controls->Item(i)->hWnd();
            }
        }
    });
    return handle;
}

ScreenRect GuiSession::RectOf(const std::string& control)
{
    QRect rect;
    double ratio = 1.0;
    OnGui([&] {
        QWidget* form = FormWidget();
        ratio = form->devicePixelRatioF();
        if (control == "background") {
            // Between the event log and the column of controls.
            const QWidget* log = form->findChild<QWidget*>(QStringLiteral("txtEventLog"));
            const QWidget* text = form->findChild<QWidget*>(QStringLiteral("Text1"));
            // QRect::right() is the last column inside, hence the + 1 and - 1. A log at 10 that is
            // 200 wide has right() 209; with Text1 at 230 the gap starts at 210 and is 20 wide.
            rect = QRect(log->geometry().right() + 1, text->geometry().top(),
                         text->geometry().left() - log->geometry().right() - 1,
                         text->geometry().height());
        } else {
            rect = form->findChild<QWidget*>(QString::fromStdString(control))->geometry();
        }
    });
    const ScreenRect form = ContentRect();
    const double scale = TheDesktop().PointsPerPixel(ratio);
    // Geometry is relative to the parent, so adding the content's origin suits direct children of
    // the form. At scale 1.5 with the content's left at 100, a control at 11 lands at 100 + 17 =
    // 117.
    const auto px = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    return {form.left + px(rect.left()), form.top + px(rect.top()), px(rect.width()),
            px(rect.height())};
}

ScreenRect GuiSession::ContentRect()
{
    // Read again: the frame Qt draws may come after the window.
    OnGui([&] { formWindow_ = IdOf(*FormWidget()); });
    std::optional<ScreenRect> content;
    WaitUntil([&] { return (content = TheDesktop().ContentOf(formWindow_)).has_value(); });
    if (!content) throw std::runtime_error("the window is not on screen");
    return *content;
}

bool GuiSession::TakeKeyboard(const std::string& control)
{
    Click(control);
    return WaitUntil([&] {
        bool active = false;
        OnGui([&] { active = FormWidget()->isActiveWindow(); });
        return active;
    });
}

std::string GuiSession::FocusedControl()
{
    std::string name;
    OnGui([&] {
        if (const QWidget* focus = FormWidget()->focusWidget()) {
            name = focus->objectName().toStdString();
        }
    });
    return name;
}

bool GuiSession::WaitForFocus(const std::string& control)
{
    return WaitUntil([&] { return FocusedControl() == control; });
}

void GuiSession::Close()
{
    // Set before the request so that Play does not ask a second time. Close does not wait for the
    // unload.
    closeRequested_ = true;
    TheDesktop().RequestClose(formWindow_);
}

bool GuiSession::WaitForPasses(int passes)
{
    // With 7 hit tests so far and the default of 2, the target is 9. The first of the two may have
    // begun before this call.
    const int target = hitTests_ + passes;
    return WaitUntil([&] { return hitTests_ >= target; });
}

}  // namespace mouseover::qt_testing
