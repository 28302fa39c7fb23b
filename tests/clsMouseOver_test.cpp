/*
 * Drives the detector against a scripted desk and compares the recorded events with the expected
 * sequence. Pointer moves, stops and faults are set up first, and then the polling loop runs until
 * it is stopped, so whatever a test needs must be scheduled before that call. Handlers and
 * scheduled actions run inside the loop and can stop it, start a nested one or drop the detector.
 * Some tests also count hit tests or lookups to show how many passes ran.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/recorder.h"

namespace mouseover {
namespace {

using testing_support::Desk;
using Events = std::vector<std::string>;

struct Move {
    double at;  // ms after the start
    std::string place;
};

struct PathCase {
    std::string name;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Move> path;
    double stopAt;
    Events expected;
};

class PointerPath : public ::testing::TestWithParam<PathCase> {};

// Passes end at 100, 200, 300... ms: a move at 150 is seen by the pass at 200.
TEST_P(PointerPath, RaisesTheEventsOfTheControlsEnteredAndLeft)
{
    Desk desk;
    for (const Move& move : GetParam().path) desk.PointerAt(move.at, move.place);
    desk.StopAt(GetParam().stopAt);

    desk.Poll();

    EXPECT_EQ(desk.recorder.events, GetParam().expected);
}

// Passes at 100, 200, 300 ms decide each sequence. Going straight to Command2 at 150 is seen at
// 200, where one pass raises the exit and then the entry. A visit from 110 to 190 falls between
// two passes and leaves no trace, while Check1 entered at 50 is announced by the first pass at
// 100. Stopping raises no exit, so a sequence can end with a control entered but never left.
INSTANTIATE_TEST_SUITE_P(
    Detector, PointerPath,
    ::testing::Values(
        PathCase{"RestingOnOneControl",
                 {{0, "Command1"}},
                 2000,
                 {"PollingStarted", "MouseOver Command1", "PollingStopped"}},
        PathCase{"ControlThenBackgroundThenNothingMore",
                 {{0, "Command1"}, {150, "background"}},
                 1000,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"}},
        PathCase{"StraightToAnotherControlExitsBeforeEntering",
                 {{0, "Command1"}, {150, "Command2"}},
                 350,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                  "MouseOver Command2", "PollingStopped"}},
        PathCase{"LabelCountsAsBackground",
                 {{0, "Command1"}, {150, "Label1"}, {350, "Text1"}},
                 550,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "MouseOver Text1",
                  "PollingStopped"}},
        PathCase{"AnotherProgramsWindow",
                 {{0, "Command1"}, {150, "other"}},
                 550,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"}},
        PathCase{"ChildWindowInsideAControlIsNotTheControl",
                 {{0, "Text1"}, {150, "child"}, {350, "Text1"}},
                 550,
                 {"PollingStarted", "MouseOver Text1", "MouseExit Text1", "MouseOver Text1",
                  "PollingStopped"}},
        PathCase{"NoWindowAtAll",
                 {{0, "Command1"}, {150, "nowhere"}},
                 550,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"}},
        PathCase{"NothingIsAnnouncedBeforeTheFirstWaitEnds",
                 {{0, "background"}, {50, "Check1"}},
                 550,
                 {"PollingStarted", "MouseOver Check1", "PollingStopped"}},
        PathCase{"AVisitBetweenTwoPassesGoesUnseen",
                 {{0, "background"}, {110, "Command1"}, {190, "background"}},
                 550,
                 {"PollingStarted", "PollingStopped"}},
        PathCase{"StoppingRaisesNoExitForTheControlUnderThePointer",
                 {{0, "Command2"}},
                 150,
                 {"PollingStarted", "MouseOver Command2", "PollingStopped"}}),
    [](const auto& info) { return info.param.name; });

TEST(Detector, StopRequestedWhileIdleIsClearedByTheNextStart)
{
    Desk desk;
    desk.PointerAt(0, "Command1");
    desk.detector->StopTimer();
    desk.StopAt(550);

    desk.Poll();

    EXPECT_EQ(desk.recorder.events,
              (Events{"PollingStarted", "MouseOver Command1", "PollingStopped"}));
    // Passes end at 100 to 600 ms. The stop at 550 falls in the sixth wait, whose pass still runs.
    EXPECT_EQ(desk.system.hitTests, 6);
}

TEST(Detector, AControlNamedNoneIsNeverAnnounced)
{
    Desk desk;
    // None is also the answer for a handle that belongs to no control, so the detector treats this
    // control like the background: Command1 is left, and nothing is entered.
    desk.form.AddControl(u"None", {200, 40, 100, 30});
    desk.PointerAt(0, "Command1");
    desk.PointerAt(150, "None");
    desk.StopAt(550);

    desk.Poll();

    EXPECT_EQ(desk.recorder.events, (Events{"PollingStarted", "MouseOver Command1",
                                            "MouseExit Command1", "PollingStopped"}));
}

struct ReentryCase {
    std::string name;
    friend void PrintTo(const ReentryCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Move> path;
    // What the listener does right after writing an event down; "" does nothing.
    std::string onEvent;
    // Run at most once, at the first event equal to onEvent; may be null when onEvent is empty, as
    // no event matches that.
    std::function<void(Desk&)> react;
    std::function<void(Desk&)> schedule;
    Events expected;
};

class Reentry : public ::testing::TestWithParam<ReentryCase> {};

TEST_P(Reentry, HandlersCanCallBackIntoTheDetector)
{
    const ReentryCase& c = GetParam();
    Desk desk;
    for (const Move& move : c.path) desk.PointerAt(move.at, move.place);
    // Limits the reaction to one event: nested loops raise PollingStopped twice, and the second
    // must not move the pointer again.
    bool reacted = false;
    desk.recorder.react = [&](const std::string& event, std::u16string*) {
        if (!reacted && event == c.onEvent) {
            reacted = true;
            c.react(desk);
        }
    };
    if (c.schedule) c.schedule(desk);

    desk.Poll();

    EXPECT_EQ(desk.recorder.events, c.expected);
}

// A stop during PollingStarted comes before the first wait, so no pass runs at all. A stop during
// a MouseExit comes in the middle of a pass, and that pass still announces the control entered.
INSTANTIATE_TEST_SUITE_P(
    Detector, Reentry,
    ::testing::Values(ReentryCase{"StopFromPollingStartedRunsNoPass",
                                  {{0, "Command1"}},
                                  "PollingStarted",
                                  [](Desk& d) { d.detector->StopTimer(); },
                                  nullptr,
                                  {"PollingStarted", "PollingStopped"}},
                      ReentryCase{"StopFromMouseExitStillCompletesThePass",
                                  {{0, "Command1"}, {150, "Command2"}},
                                  "MouseExit Command1",
                                  [](Desk& d) { d.detector->StopTimer(); },
                                  nullptr,
                                  {"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                                   "MouseOver Command2", "PollingStopped"}},
                      ReentryCase{"SecondStartReannouncesAndOneStopEndsBoth",
                                  {{0, "Command1"}},
                                  "",
                                  nullptr,
                                  [](Desk& d) {
                                      // The nested Poll runs inside the outer loop's wait and does
                                      // not return until stopped. It knows no control name yet, so
                                      // it announces Command1 again; the single stop at 650 then
                                      // ends the inner loop and after it the outer one.
                                      d.At(250, [&d] { d.Poll(); });
                                      d.StopAt(650);
                                  },
                                  {"PollingStarted", "MouseOver Command1", "PollingStarted",
                                   "MouseOver Command1", "PollingStopped", "PollingStopped"}},
                      ReentryCase{"StopThenStartInOneWaitKeepsBothLoopsRunning",
                                  {{0, "Command1"}, {450, "Command2"}},
                                  "",
                                  nullptr,
                                  [](Desk& d) {
                                      d.StopAt(240);
                                      // The request made at 240 is cleared by this start within
                                      // the same wait of the outer loop, which therefore never
                                      // acts on it. The inner loop announces Command1, sees the
                                      // move at 450, and both loops end only after the stop at
                                      // 650.
                                      d.At(260, [&d] { d.Poll(); });
                                      d.StopAt(650);
                                  },
                                  {"PollingStarted", "MouseOver Command1", "PollingStarted",
                                   "MouseOver Command1", "MouseExit Command1", "MouseOver Command2",
                                   "PollingStopped", "PollingStopped"}},
                      // The outer loop resumes with the shared last handle but its own name.
                      ReentryCase{"OuterLoopAnnouncesExitsWithItsOwnName",
                                  {{0, "Command1"}, {420, "Command2"}},
                                  "PollingStopped",
                                  [](Desk& d) {
                                      // Runs when the inner loop stops. The outer loop then finds
                                      // the background where the last handle was Command2's, so it
                                      // raises an exit, but with the name it remembers itself,
                                      // Command1. Without this move no exit would follow.
                                      d.system.MovePointer(d.system.now(), d.Where("background"));
                                  },
                                  [](Desk& d) {
                                      d.At(250, [&d] { d.Poll(); });
                                      d.StopAt(480);
                                  },
                                  {"PollingStarted", "MouseOver Command1", "PollingStarted",
                                   "MouseOver Command1", "MouseExit Command1", "MouseOver Command2",
                                   "PollingStopped", "MouseExit Command1", "PollingStopped"}}),
    [](const auto& info) { return info.param.name; });

TEST(Detector, ListenerThatRenamesChangesTheNameOfTheLaterExit)
{
    Desk desk;
    desk.PointerAt(0, "Command1");
    desk.PointerAt(150, "background");
    desk.StopAt(350);
    desk.recorder.react = [](const std::string& event, std::u16string* name) {
        // The listener gets at the detector's own string and not a copy, so what it writes here is
        // the name announced at the exit.
        if (event == "MouseOver Command1") *name = u"Renamed";
    };

    desk.Poll();

    EXPECT_EQ(desk.recorder.events, (Events{"PollingStarted", "MouseOver Command1",
                                            "MouseExit Renamed", "PollingStopped"}));
}

TEST(Detector, ListenerThatThrowsDoesNotDisturbTheLoop)
{
    Desk desk;
    desk.PointerAt(0, "Command1");
    desk.PointerAt(150, "Command2");
    desk.PointerAt(250, "background");
    desk.StopAt(350);
    desk.recorder.react = [](const std::string&, std::u16string*) {
        // The recorder writes an event down before it calls react, so the list stays complete
        // although the listener throws at every event.
        throw std::runtime_error("listener failed");
    };

    desk.Poll();

    EXPECT_EQ(desk.recorder.events,
              (Events{"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                      "MouseOver Command2", "MouseExit Command2", "PollingStopped"}));
}

TEST(Detector, OwnerLettingGoDuringPollingLeavesTheLoopRunning)
{
    Desk desk;
    std::weak_ptr<detector::clsMouseOver> alive = desk.detector;
    desk.PointerAt(0, "Command1");
    desk.PointerAt(350, "Command2");
    desk.At(250, [&desk] {
        // With no listener connected, the rest goes unrecorded: the move to Command2 at 350 and
        // PollingStopped are missing from the expected list.
        desk.detector->Connect(nullptr);
        desk.detector.reset();
    });
    // The owner's reference is gone since 250, so lock succeeds only because the running loop
    // holds one of its own.
    desk.At(550, [&alive] { alive.lock()->StopTimer(); });

    desk.Poll();

    EXPECT_EQ(desk.recorder.events, (Events{"PollingStarted", "MouseOver Command1"}));
    EXPECT_EQ(desk.system.hitTests, 6);
    EXPECT_TRUE(alive.expired());
}

TEST(Detector, IntervalIsReadAtEveryTestOfTheWait)
{
    // At one in the morning a float of seconds since midnight holds 3,600 and moves in steps of
    // 1/4,096 s, about 0.24 ms, well inside the tolerance of 2.5 ms used below.
    Desk desk(platform::scripted::At(1, 0, 0));  // a fine-grained clock
    desk.RecordHitTests();
    std::int32_t interval = 100;
    // The first pass ends at 100 and the second wait starts there. Raising the interval at 150
    // makes that wait end at 100 + 300 = 400 instead of 200, and the next at 700.
    desk.At(150, [&interval] { interval = 300; });
    desk.StopAt(700);

    desk.detector->StartPolling(desk.form, interval);

    ASSERT_EQ(desk.hitTestTimes.size(), 3U);
    // The wait in progress stretches to the new interval too.
    EXPECT_NEAR(desk.hitTestTimes[1] - desk.t0, testing_support::Ms(400), 2500);
    EXPECT_NEAR(desk.hitTestTimes[2] - desk.t0, testing_support::Ms(700), 2500);
}

struct FaultCase {
    std::string name;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(Desk&)> inject;
    Events expected;
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

// Pointer: Command1, then Check1 at 150, then the background at 350.
TEST_P(Faults, AFailingStepIsPassedOverQuietly)
{
    Desk desk;
    desk.PointerAt(0, "Command1");
    desk.PointerAt(150, "Check1");
    desk.PointerAt(350, "background");
    desk.StopAt(550);
    GetParam().inject(desk);

    desk.Poll();

    EXPECT_EQ(desk.recorder.events, GetParam().expected);
}

// Without a fault, the pass at 100 enters Command1, the pass at 200 moves on to Check1 and the
// pass at 400 leaves it. Two failing hit tests use up the passes at 100 and 200, so only Check1 is
// announced, at 300. An unobtainable item or unreadable handle makes Command1 count as background.
// An unreadable name for Check1 still lets the exit from Command1 through. When the window closes
// at 250, the exit from Check1 carries the name kept from its entry.
INSTANTIATE_TEST_SUITE_P(
    Detector, Faults,
    ::testing::Values(
        FaultCase{"WindowFromPointUnbindable",
                  [](Desk& d) { d.system.faults.windowFromPointUnbindable = true; },
                  {"PollingStarted", "PollingStopped"}},
        // The point stays at 0,0, the watched window's own corner.
        FaultCase{"GetCursorPosUnbindable",
                  [](Desk& d) { d.system.faults.cursorPosUnbindable = true; },
                  {"PollingStarted", "PollingStopped"}},
        // A failed hit test keeps the previous pass's handle.
        FaultCase{"HitTestsFailingAtFirst",
                  [](Desk& d) { d.system.faults.failingHitTests = 2; },
                  {"PollingStarted", "MouseOver Check1", "MouseExit Check1", "PollingStopped"}},
        FaultCase{"CollectionUnreadable",
                  [](Desk& d) { d.form.faults.controls = true; },
                  {"PollingStarted", "PollingStopped"}},
        FaultCase{"CountUnreadable",
                  [](Desk& d) { d.form.faults.count = true; },
                  {"PollingStarted", "PollingStopped"}},
        FaultCase{"ItemUnobtainable",
                  [](Desk& d) { d.form.control(u"Command1").faults.item = true; },
                  {"PollingStarted", "MouseOver Check1", "MouseExit Check1", "PollingStopped"}},
        FaultCase{"HandleUnreadable",
                  [](Desk& d) { d.form.control(u"Command1").faults.hWnd = true; },
                  {"PollingStarted", "MouseOver Check1", "MouseExit Check1", "PollingStopped"}},
        FaultCase{"NameUnreadable",
                  [](Desk& d) { d.form.control(u"Check1").faults.name = true; },
                  {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"}},
        FaultCase{"WindowClosedDuringPolling",
                  [](Desk& d) { d.At(250, [&d] { d.form.Destroy(); }); },
                  {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "MouseOver Check1",
                   "MouseExit Check1", "PollingStopped"}}),
    [](const auto& info) { return info.param.name; });

struct FailedHitTestCase {
    std::string name;
    friend void PrintTo(const FailedHitTestCase& c, std::ostream* os) { *os << c.name; }
    std::string place;  // where the pointer rests throughout
    Events expected;
    // Expected number of reads of Count; a lookup makes one, so this is the number of lookups.
    int lookups;
};

class FailedHitTest : public ::testing::TestWithParam<FailedHitTestCase> {};

// The hit test of the pass at 200 fails. That pass goes on with the handle the
// pass before found, not with no window: over a control no exit follows, and
// over the background the lookup runs as on every pass there.
TEST_P(FailedHitTest, KeepsThePreviousPassesHandle)
{
    Desk desk;
    desk.PointerAt(0, GetParam().place);
    // Set at 150 so that the first pass has already found a handle and the one failure falls on
    // the pass at 200.
    desk.At(150, [&desk] { desk.system.faults.failingHitTests = 1; });
    desk.StopAt(550);

    desk.Poll();

    EXPECT_EQ(desk.recorder.events, GetParam().expected);
    EXPECT_EQ(desk.system.hitTests, 6);
    EXPECT_EQ(desk.form.countReads, GetParam().lookups);
}

// Resting on Command1 needs one lookup, in the first pass; the handle then stays the same and the
// name is known. Over the background no name is ever found, so all six passes look it up again.
INSTANTIATE_TEST_SUITE_P(
    Detector, FailedHitTest,
    ::testing::Values(FailedHitTestCase{"OverAControl",
                                        "Command1",
                                        {"PollingStarted", "MouseOver Command1", "PollingStopped"},
                                        1},
                      FailedHitTestCase{"OverTheBackground",
                                        "background",
                                        {"PollingStarted", "PollingStopped"},
                                        6}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mouseover
