// The demo window end to end: the real window on Xvfb, the real X pointer
// moved by another client, the log read back from the real control.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktops/matrix.h"
#include "support/gui_session.h"
#include "support/program.h"
#include "support/scenario.h"

namespace mouseover::qt_testing {
namespace {

using Lines = std::vector<std::string>;
using testing_support::ScenarioStep;

// Three polling intervals: long enough for a pass that should not run to show.
constexpr std::chrono::milliseconds kIdle{300};

// What the window's handlers have done so far, as a scenario plays.
struct Played {
    std::string log;
    int running = 0;  // Start Polling handlers that have not returned
    int started = 0;
};

void Act(GuiSession& s, const ScenarioStep& step)
{
    switch (step.action) {
        case ScenarioStep::Action::Move:
            s.MoveTo(step.place);
            break;
        case ScenarioStep::Action::Click:
            s.Click(step.place);
            break;
        case ScenarioStep::Action::Type:
            // The pointer rests on the log already: the click that gives it
            // the keyboard moves nothing.
            ASSERT_TRUE(s.TakeKeyboard("txtEventLog"));
            ASSERT_TRUE(s.WaitForFocus("txtEventLog"));
            s.user().PressChord("Control_L", "End");
            s.user().Type(step.text);
            s.user().PressChord("Control_L", "Home");
            break;
        case ScenarioStep::Action::Close:
            s.Close();
            break;
    }
}

void Play(GuiSession& s, const ScenarioStep& step, Played& played)
{
    const int returned = s.startsReturned();
    const int stopped = s.stopsReturned();
    ASSERT_NO_FATAL_FAILURE(Act(s, step));
    const bool start = step.action == ScenarioStep::Action::Click && step.place == "Command1";
    const bool stop = step.action == ScenarioStep::Action::Click && step.place == "Command2";
    if (start) {
        ++played.running;
        ++played.started;
    }
    if (stop) {
        // One Stop ends every loop, each handler returning.
        ASSERT_TRUE(WaitUntil([&] {
            return s.stopsReturned() == stopped + 1 &&
                   s.startsReturned() == returned + played.running;
        })) << "Stop Polling's handler or a Start Polling one did not return";
        EXPECT_EQ(s.startsRunning(), 0);
        played.running = 0;
    }

    if (played.running > 0) {
        ASSERT_TRUE(s.WaitForPasses()) << "no polling";
    } else if (step.lines.empty()) {
        const int hitTests = s.hitTests();
        std::this_thread::sleep_for(kIdle);
        EXPECT_EQ(s.hitTests(), hitTests) << "polling while no Start Polling handler runs";
    }
    played.log += step.Adds();
    EXPECT_TRUE(WaitUntil([&] { return s.Log() == played.log; }));
    ASSERT_EQ(s.Log(), played.log);

    if (start) {
        EXPECT_EQ(s.startsRunning(), played.running);
        EXPECT_EQ(s.startsReturned(), returned) << "Start Polling returned while polling";
    }
}

class Hover : public ::testing::TestWithParam<testing_support::Scenario> {};

DESKTOP_TEST_P(Hover, LogsWhatEachStepSays, ChangesWith(kWindowManager))
{
    for (const ScenarioStep& step : GetParam().steps) {
        if (step.action == ScenarioStep::Action::Type && Desktop::Wayland()) {
            GTEST_SKIP() << "typing needs XTest's keys, which only the X desktop has";
        }
    }
    Played played;
    const auto outcome = GuiSession::Run([&](GuiSession& s) {
        for (const ScenarioStep& step : GetParam().steps) {
            SCOPED_TRACE(step.where);
            if (step.action == ScenarioStep::Action::Close) return Act(s, step);
            ASSERT_NO_FATAL_FAILURE(Play(s, step, played));
        }
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.unloads, 1);
    EXPECT_EQ(outcome.startsReturned, played.started)
        << "every Start Polling handler must return first";
}

INSTANTIATE_TEST_SUITE_P(DemoWindow, Hover, ::testing::ValuesIn(testing_support::HoverScenarios()),
                         [](const auto& info) { return info.param.name; });

// The pointer goes to `target` and rests; the log then has `adds` more lines.
struct Step {
    std::string target;
    Lines adds;
};

void Walk(GuiSession& s, Lines& log, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        s.MoveTo(step.target);
        ASSERT_TRUE(s.WaitForPasses()) << "no polling while over " << step.target;
        log.insert(log.end(), step.adds.begin(), step.adds.end());
        EXPECT_TRUE(s.WaitForLog(log)) << "over " << step.target;
        ASSERT_EQ(s.Log(), GuiSession::Joined(log)) << "over " << step.target;
    }
}

void Start(GuiSession& s, Lines& log)
{
    const int returned = s.startsReturned();
    s.Click("Command1");
    log.push_back("MouseOver: Command1");
    ASSERT_TRUE(s.WaitForLog(log));
    EXPECT_EQ(s.startsReturned(), returned) << "Start Polling returned while polling";
}

void Stop(GuiSession& s)
{
    const int returned = s.startsReturned();
    s.Click("Command2");
    ASSERT_TRUE(WaitUntil([&] { return s.startsReturned() == returned + 1; }));
    EXPECT_EQ(s.startsRunning(), 0);
}

// After what the user did without moving over a control: at least a pass,
// then the log has `adds` more lines.
void AfterPasses(GuiSession& s, Lines& log, const Lines& adds)
{
    ASSERT_TRUE(s.WaitForPasses());
    log.insert(log.end(), adds.begin(), adds.end());
    EXPECT_TRUE(s.WaitForLog(log));
}

DESKTOP_TEST(DemoWindow, AnotherProgramsWindowCountsAsNoControl, Needs(kXServer),
             ChangesWith(kWindowManager))
{
    GuiSession::Run([](GuiSession& s) {
        // Over Text1, so that only the window system's view tells them apart.
        const ScreenRect text1 = s.RectOf("Text1");
        XClient other;
        const XWindow foreign = other.MapWindow(text1);
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        ASSERT_NO_FATAL_FAILURE(Walk(s, log,
                                     {
                                         {"Check1", {"MouseExit: Command1", "MouseOver: Check1"}},
                                         {"Text1", {"MouseExit: Check1"}},
                                         {"Picture1", {"MouseOver: Picture1"}},
                                     }));
        other.DestroyWindow(foreign);
        ASSERT_NO_FATAL_FAILURE(
            Walk(s, log, {{"Text1", {"MouseExit: Picture1", "MouseOver: Text1"}}}));
        ASSERT_NO_FATAL_FAILURE(Stop(s));
    });
}

// What only Wayland does: another client's window over ours, the pointer
// held by a pressed button, a seat without a pointer.

DESKTOP_TEST(WaylandDemoWindow, AnotherClientsWindowOverOursIsNoControl, Needs(kSway))
{
    GuiSession::Run([](GuiSession& s) {
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        // The program's own window again, which sway floats over ours.
        std::map<std::string, std::string> environment;
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
            environment[name] = std::getenv(name);
        }
        auto other = std::make_unique<Program>(MOUSEOVER_PROGRAM, environment);
        WindowId id{0, std::string(" Detect Form MouseOver and MouseExit events"),
                    static_cast<int>(other->pid())};
        ASSERT_TRUE(WaitUntil([&] { return TheDesktop().ContentOf(id).has_value(); }))
            << testing::PrintToString(other->StderrLines());
        ASSERT_NO_FATAL_FAILURE(Walk(s, log,
                                     {
                                         {"Check1", {"MouseExit: Command1"}},
                                         {"Text1", {}},
                                     }));
        other.reset();
        ASSERT_NO_FATAL_FAILURE(Walk(s, log, {{"Check1", {"MouseOver: Check1"}}}));
        ASSERT_NO_FATAL_FAILURE(Stop(s));
    });
}

// The compositor keeps the pointer on the surface it was pressed on: over
// our window it is reported where it is, beyond it over no control.
DESKTOP_TEST(WaylandDemoWindow, AHeldButtonKeepsThePointerOnOurWindow, Needs(kWayland))
{
    GuiSession::Run([](GuiSession& s) {
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        ASSERT_NO_FATAL_FAILURE(
            Walk(s, log, {{"Text1", {"MouseExit: Command1", "MouseOver: Text1"}}}));
        TheDesktop().Press();
        TheDesktop().MovePointer(TheDesktop().Away());
        ASSERT_NO_FATAL_FAILURE(AfterPasses(s, log, {"MouseExit: Text1"}));
        ASSERT_NO_FATAL_FAILURE(Walk(s, log, {{"Check1", {"MouseOver: Check1"}}}));
        TheDesktop().Release();
        ASSERT_NO_FATAL_FAILURE(
            Walk(s, log, {{"Text1", {"MouseExit: Check1", "MouseOver: Text1"}}}));
        ASSERT_NO_FATAL_FAILURE(Stop(s));
    });
}

// With the pointer device gone the seat has no pointer, so the pointer is
// over nothing of ours; and back, over where it was, Qt's last known point.
DESKTOP_TEST(WaylandDemoWindow, ASeatWithoutAPointerIsOverNoControl, Needs(kSway))
{
    GuiSession::Run([](GuiSession& s) {
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        ASSERT_NO_FATAL_FAILURE(
            Walk(s, log, {{"Text1", {"MouseExit: Command1", "MouseOver: Text1"}}}));
        TheDesktop().Unplug();
        ASSERT_NO_FATAL_FAILURE(AfterPasses(s, log, {"MouseExit: Text1"}));
        TheDesktop().Plug();
        ASSERT_NO_FATAL_FAILURE(Walk(s, log, {{"Text1", {"MouseOver: Text1"}}}));
        TheDesktop().MovePointer(TheDesktop().Away());
        ASSERT_NO_FATAL_FAILURE(AfterPasses(s, log, {"MouseExit: Text1"}));
        ASSERT_NO_FATAL_FAILURE(Walk(s, log, {{"Text1", {"MouseOver: Text1"}}}));
        ASSERT_NO_FATAL_FAILURE(Stop(s));
    });
}

// The title bar is no control, whether the compositor draws it (sway) or Qt
// does, into the window's own surface (on mutter).
DESKTOP_TEST(WaylandDemoWindow, TheTitleBarIsNoControl, Needs(kWayland))
{
    GuiSession::Run([](GuiSession& s) {
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        const ScreenRect content = s.ContentRect();
        const ScreenPoint command1 = s.RectOf("Command1").Centre();
        TheDesktop().MovePointer({command1.x, content.top - 8});
        ASSERT_NO_FATAL_FAILURE(AfterPasses(s, log, {"MouseExit: Command1"}));
        // Not onto the very point it left from: Qt drops a motion to the
        // place of the last one it handled, and a title bar it draws itself
        // hands it none (tests/qt/wayland/NOTES.md).
        TheDesktop().MovePointer({command1.x + 3, command1.y});
        ASSERT_NO_FATAL_FAILURE(AfterPasses(s, log, {"MouseOver: Command1"}));
        ASSERT_NO_FATAL_FAILURE(Stop(s));
    });
}

}  // namespace
}  // namespace mouseover::qt_testing
