#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frmMouseOverTest.h"
#include "scripted/scripted_runtime.h"
#include "support/recorder.h"

namespace mouseover {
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
    void Act(double at, std::function<void(app::scripted::ScriptedRuntime&)> action)
    {
        system.Schedule(t0 + Ms(at), [this, action] { action(runtime); });
    }
    int Run()
    {
        // Layout is known only once Run has built the window, so pointer
        // moves are laid down by the first action.
        system.Schedule(t0, [this] {
            ms::ScriptedForm& window = *runtime.startupForm();
            for (const auto& [at, control] : pointerMoves) {
                const platform::Point p =
                    control == u"background" ? window.Background() : window.CentreOf(control);
                system.MovePointer(t0 + Ms(at), p);
            }
        });
        return runtime.Run(app::frmMouseOverTest::Description(), form);
    }
    std::string Log() { return Narrow(runtime.startupWindow()->Text(u"txtEventLog")); }

    ms::Microseconds t0 = ms::At(10, 0, 0);
    ms::ScriptedWindowSystem system{t0};
    app::scripted::ScriptedRuntime runtime{system};
    app::frmMouseOverTest form{runtime.windowSystem()};
    std::vector<std::pair<double, std::u16string>> pointerMoves;
};

void Click(Session& s, double at, std::u16string control)
{
    s.Act(at, [control](app::scripted::ScriptedRuntime& runtime) { runtime.Click(control); });
}
void Close(Session& s, double at)
{
    s.Act(at, [](app::scripted::ScriptedRuntime& runtime) { runtime.Close(); });
}

// What the user does at a given millisecond: the pointer goes to a control
// (or "background"), a button is clicked, or text is typed into the log.
struct UserStep {
    double at;
    enum { Point, Click, Type } what;
    std::u16string target;
};

struct RunCase {
    std::string name;
    std::vector<UserStep> steps;  // the window is closed after the last
    std::string log;
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class UserSession : public ::testing::TestWithParam<RunCase> {};

TEST_P(UserSession, LogsOneLinePerEvent)
{
    Session s;
    for (const UserStep& step : GetParam().steps) {
        switch (step.what) {
            case UserStep::Point:
                s.Pointer(step.at, step.target);
                break;
            case UserStep::Click:
                Click(s, step.at, step.target);
                break;
            case UserStep::Type:
                s.Act(step.at,
                      [text = step.target](auto& runtime) { runtime.Type(u"txtEventLog", text); });
                break;
        }
    }
    Close(s, GetParam().steps.back().at + 400);

    EXPECT_EQ(s.Run(), 0);
    EXPECT_EQ(s.Log(), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    TestWindow, UserSession,
    ::testing::Values(RunCase{"TypicalRunLogsEveryControlWithAWindowAndNoLabel",
                              {{0, UserStep::Point, u"Command1"},
                               {10, UserStep::Click, u"Command1"},
                               {150, UserStep::Point, u"Label1"},
                               {350, UserStep::Point, u"Label2"},
                               {550, UserStep::Point, u"Text1"},
                               {750, UserStep::Point, u"Check1"},
                               {950, UserStep::Point, u"Picture1"},
                               {1150, UserStep::Point, u"background"},
                               {1350, UserStep::Point, u"txtEventLog"},
                               {1550, UserStep::Point, u"Command2"},
                               {1650, UserStep::Click, u"Command2"}},
                              "MouseOver: Command1\r\nMouseExit: Command1\r\n"
                              "MouseOver: Text1\r\nMouseExit: Text1\r\n"
                              "MouseOver: Check1\r\nMouseExit: Check1\r\n"
                              "MouseOver: Picture1\r\nMouseExit: Picture1\r\n"
                              "MouseOver: txtEventLog\r\nMouseExit: txtEventLog\r\n"
                              "MouseOver: Command2\r\n"},
                      RunCase{"StartPressedTwiceNestsAndOneStopEndsBoth",
                              {{0, UserStep::Point, u"Command1"},
                               {10, UserStep::Click, u"Command1"},
                               {250, UserStep::Click, u"Command1"},
                               {400, UserStep::Point, u"Command2"},
                               {500, UserStep::Click, u"Command2"}},
                              "MouseOver: Command1\r\nMouseOver: Command1\r\n"
                              "MouseExit: Command1\r\nMouseOver: Command2\r\n"},
                      RunCase{"StopWhileIdleChangesNothingAndStartStillWorks",
                              {{0, UserStep::Point, u"Command1"},
                               {10, UserStep::Click, u"Command2"},
                               {20, UserStep::Click, u"Command1"},
                               {300, UserStep::Click, u"Command2"},
                               {500, UserStep::Point, u"Text1"}},
                              "MouseOver: Command1\r\n"},
                      RunCase{"TypedTextStaysAndTheNextLineFollowsIt",
                              {{0, UserStep::Point, u"background"},
                               {5, UserStep::Type, u"typed"},
                               {10, UserStep::Click, u"Command1"},
                               {150, UserStep::Point, u"Check1"},
                               {300, UserStep::Click, u"Command2"}},
                              "typedMouseOver: Check1\r\n"}),
    [](const auto& info) { return info.param.name; });

struct CloseCase {
    std::string name;
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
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
    s.Act(10'000, [&ranAfterClose](auto&) { ranAfterClose = true; });

    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.runtime.unloaded());
    EXPECT_FALSE(ranAfterClose);
    EXPECT_LT(s.system.now(), s.t0 + Ms(400));
    // The pass in progress at the close still finds the pointer off Command1.
    EXPECT_EQ(s.Log(), GetParam().polling ? "MouseOver: Command1\r\nMouseExit: Command1\r\n" : "");
}

INSTANTIATE_TEST_SUITE_P(TestWindow, Closing,
                         ::testing::Values(CloseCase{"WhilePolling", true},
                                           CloseCase{"WhileIdle", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mouseover
