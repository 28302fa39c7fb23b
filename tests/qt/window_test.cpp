// The demo window end to end: the real window on Xvfb, the real X pointer
// moved by another client, the log read back from the real control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gui_session.h"

namespace mouseover::qt_testing {
namespace {

using Lines = std::vector<std::string>;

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

void Stop(GuiSession& s, int pollsToEnd = 1)
{
    const int returned = s.startsReturned();
    s.Click("Command2");
    ASSERT_TRUE(WaitUntil([&] { return s.startsReturned() == returned + pollsToEnd; }));
    EXPECT_EQ(s.startsRunning(), 0);
}

TEST(DemoWindow, TypicalRunReportsEveryNativeControlAndNothingElse)
{
    const auto outcome = GuiSession::Run([](GuiSession& s) {
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        ASSERT_NO_FATAL_FAILURE(
            Walk(s, log,
                 {
                     {"Label1", {"MouseExit: Command1"}},
                     {"Text1", {"MouseOver: Text1"}},
                     {"Check1", {"MouseExit: Text1", "MouseOver: Check1"}},
                     {"Picture1", {"MouseExit: Check1", "MouseOver: Picture1"}},
                     {"Background", {"MouseExit: Picture1"}},
                     {"Label2", {}},
                     {"txtEventLog", {"MouseOver: txtEventLog"}},
                     {"Command2", {"MouseExit: txtEventLog", "MouseOver: Command2"}},
                 }));
        ASSERT_NO_FATAL_FAILURE(Stop(s));
        // Stopping announces no exit from the control under the pointer.
        EXPECT_EQ(s.Log(), GuiSession::Joined(log));
    });
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST(DemoWindow, StartTwiceNestsAndOneStopEndsBoth)
{
    GuiSession::Run([](GuiSession& s) {
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        s.Click("Command1");
        log.push_back("MouseOver: Command1");
        ASSERT_TRUE(s.WaitForLog(log)) << "the nested loop announces Command1 again, no exit first";
        EXPECT_EQ(s.startsRunning(), 2);
        ASSERT_NO_FATAL_FAILURE(
            Walk(s, log, {{"Command2", {"MouseExit: Command1", "MouseOver: Command2"}}}));
        ASSERT_NO_FATAL_FAILURE(Stop(s, 2));
        EXPECT_EQ(s.Log(), GuiSession::Joined(log));
    });
}

TEST(DemoWindow, StopWhileIdleChangesNothingAndStartStillWorks)
{
    GuiSession::Run([](GuiSession& s) {
        s.Click("Command2");
        ASSERT_TRUE(WaitUntil([&] { return s.stopsReturned() == 1; }));
        EXPECT_EQ(s.Log(), "");
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        ASSERT_NO_FATAL_FAILURE(
            Walk(s, log, {{"Command2", {"MouseExit: Command1", "MouseOver: Command2"}}}));
        ASSERT_NO_FATAL_FAILURE(Stop(s));
    });
}

TEST(DemoWindow, TypedTextStaysAndTheNextLineFollowsIt)
{
    GuiSession::Run([](GuiSession& s) {
        ASSERT_TRUE(s.TakeKeyboard());
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        ASSERT_NO_FATAL_FAILURE(
            Walk(s, log, {{"txtEventLog", {"MouseExit: Command1", "MouseOver: txtEventLog"}}}));
        s.Click("txtEventLog");
        ASSERT_TRUE(s.WaitForFocus("txtEventLog"));
        s.user().PressChord("Control_L", "End");
        s.user().Type("typed");
        const std::string typed = GuiSession::Joined(log) + "typed";
        ASSERT_TRUE(WaitUntil([&] { return s.Log() == typed; })) << s.Log();
        // Wherever the caret goes, lines go to the end.
        s.user().PressChord("Control_L", "Home");
        s.MoveTo("Text1");
        ASSERT_TRUE(WaitUntil([&] {
            return s.Log() == typed + "MouseExit: txtEventLog\r\nMouseOver: Text1\r\n";
        })) << s.Log();
        s.MoveTo("Command2");
        ASSERT_NO_FATAL_FAILURE(Stop(s));
    });
}

TEST(DemoWindow, AnotherProgramsWindowCountsAsNoControl)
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

TEST(DemoWindow, ClosingWhilePollingEndsTheRun)
{
    const auto outcome = GuiSession::Run([](GuiSession& s) {
        Lines log;
        ASSERT_NO_FATAL_FAILURE(Start(s, log));
        s.Close();
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.unloads, 1);
    EXPECT_EQ(outcome.startsReturned, 1) << "the Start Polling handler must return first";
}

TEST(DemoWindow, ClosingWhileIdleEndsTheRun)
{
    const auto outcome = GuiSession::Run([](GuiSession& s) { s.Close(); });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.unloads, 1);
    EXPECT_EQ(outcome.startsReturned, 0);
}

}  // namespace
}  // namespace mouseover::qt_testing
