/*
 * Runs the demo window from start to close on a scripted clock and compares its event log with the
 * expected lines. A test first schedules clicks, typing, pointer moves and a close on a Session,
 * then calls Run once, which plays them in order of time until the window closes, and reads the
 * log afterwards. The log is the text of the window's own text box.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/frmMouseOverTest.h"
#include "support/recorder.h"

namespace {

namespace ms = platform::scripted;
using testing_support::Ms;
using testing_support::Narrow;

// The demo window on the scripted window system: the user's clicks, typing,
// pointer moves and closing are actions at given milliseconds.
struct Session {
    void Pointer(double at, std::u16string_view control)
    {
        pointerMoves.push_back({at, std::u16string(control)});
    }
    void Act(double at, std::function<void(ms::ScriptedWindowSystem&)> action)
    {
        // The action keeps a pointer to this Session, so the Session must stay in place until Run
        // returns.
        system.Schedule(t0 + Ms(at), [this, action] { action(system); });
    }
    int Run()
    {
        // Layout is known only once Run has built the window, so pointer
        // moves are laid down by the first action.
        system.Schedule(t0, [this] {
            ms::ScriptedForm& window = *system.startupWindow();
            for (const auto& [at, control] : pointerMoves) {
                const platform::Point p =
                    control == u"background" ? window.Background() : window.CentreOf(control);
                system.MovePointer(t0 + Ms(at), p);
            }
        });
        return system.Run(app::frmMouseOverTest::Description(), form);
    }
    std::string Log() { return Narrow(system.startupWindow()->Text(u"txtEventLog")); }

    ms::Microseconds t0 = ms::At(10, 0, 0);
    // Declared after t0 and before form, as its initialiser reads t0 and form's takes this object.
    ms::ScriptedWindowSystem system{t0};
    app::frmMouseOverTest form{system};
    std::vector<std::pair<double, std::u16string>> pointerMoves;
};

void Click(Session& s, double at, std::u16string control)
{
    s.Act(at, [control](ms::ScriptedWindowSystem& system) { system.Click(control); });
}
void Close(Session& s, double at)
{
    s.Act(at, [](ms::ScriptedWindowSystem& system) { system.Close(); });
}

TEST(TestWindow, TypicalRunLogsEveryControlWithAWindowAndNoLabel)
{
    Session s;
    s.Pointer(0, u"Command1");
    Click(s, 10, u"Command1");
    s.Pointer(150, u"Label1");
    s.Pointer(350, u"Label2");
    s.Pointer(550, u"Text1");
    s.Pointer(750, u"Check1");
    s.Pointer(950, u"Picture1");
    s.Pointer(1150, u"background");
    s.Pointer(1350, u"txtEventLog");
    s.Pointer(1550, u"Command2");
    // Polling stops with the pointer still on Command2, so its line has no exit after it.
    Click(s, 1650, u"Command2");
    Close(s, 2000);

    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Log(),
              "MouseOver: Command1\r\nMouseExit: Command1\r\n"
              "MouseOver: Text1\r\nMouseExit: Text1\r\n"
              "MouseOver: Check1\r\nMouseExit: Check1\r\n"
              "MouseOver: Picture1\r\nMouseExit: Picture1\r\n"
              "MouseOver: txtEventLog\r\nMouseExit: txtEventLog\r\n"
              "MouseOver: Command2\r\n");
}

TEST(TestWindow, StartPressedTwiceNestsAndOneStopEndsBoth)
{
    Session s;
    s.Pointer(0, u"Command1");
    Click(s, 10, u"Command1");
    // A second polling loop starts inside the first with nothing remembered, so it announces
    // Command1 again although the pointer has not moved.
    Click(s, 250, u"Command1");
    s.Pointer(400, u"Command2");
    Click(s, 500, u"Command2");
    Close(s, 900);

    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Log(),
              "MouseOver: Command1\r\nMouseOver: Command1\r\n"
              "MouseExit: Command1\r\nMouseOver: Command2\r\n");
}

TEST(TestWindow, StopWhileIdleChangesNothingAndStartStillWorks)
{
    Session s;
    s.Pointer(0, u"Command1");
    Click(s, 10, u"Command2");
    Click(s, 20, u"Command1");
    Click(s, 300, u"Command2");
    // By now polling has stopped, so neither the exit from Command1 nor the entry into Text1 is
    // logged.
    s.Pointer(500, u"Text1");
    Close(s, 900);

    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Log(), "MouseOver: Command1\r\n");
}

TEST(TestWindow, TypedTextStaysAndTheNextLineFollowsIt)
{
    Session s;
    s.Pointer(0, u"background");
    // The typed text ends without a line break, so the next log entry continues on the same line.
    s.Act(5, [](auto& system) { system.Type(u"txtEventLog", u"typed"); });
    Click(s, 10, u"Command1");
    s.Pointer(150, u"Check1");
    Click(s, 300, u"Command2");
    Close(s, 500);

    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Log(), "typedMouseOver: Check1\r\n");
}

struct CloseCase {
    std::string name;
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
    // True when Command1 is clicked first, so that the close comes in the middle of polling.
    bool polling;
};

class Closing : public ::testing::TestWithParam<CloseCase> {};

// Nothing runs after the close: Run returns with no action left unplayed.
TEST_P(Closing, EndsTheProgram)
{
    Session s;
    s.Pointer(0, u"Command1");
    if (GetParam().polling) Click(s, 10, u"Command1");
    Close(s, 250);
    bool ranAfterClose = false;
    // Due ten seconds in, long after the close at 250 ms; if it ran, Run would have kept playing
    // actions past the end of the program.
    s.Act(10'000, [&ranAfterClose](auto&) { ranAfterClose = true; });

    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.system.unloaded());
    EXPECT_FALSE(ranAfterClose);
    // Leaves the program 150 ms after the close to wind down.
    EXPECT_LT(s.system.now(), s.t0 + Ms(400));
    // The pass in progress at the close still finds the pointer off Command1.
    EXPECT_EQ(s.Log(), GetParam().polling ? "MouseOver: Command1\r\nMouseExit: Command1\r\n" : "");
}

INSTANTIATE_TEST_SUITE_P(TestWindow, Closing,
                         ::testing::Values(CloseCase{"WhilePolling", true},
                                           CloseCase{"WhileIdle", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
