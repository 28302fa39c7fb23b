// The same pointer paths, faults and handlers, once through StartPolling's
// blocking loop and once through a PassDriver ticked by a timer on the
// scripted event loop: both must raise the very events listed.
#include "mouseover/detector/pass_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/recorder.h"
#include "support/scripted_timer.h"

namespace mouseover {
namespace {

using testing_support::Desk;
using testing_support::Ms;
using Events = std::vector<std::string>;

enum class Via { kStartPolling, kPassDriver };

// One run of a case: the desk, and whichever drives the passes over it.
class Drive {
public:
    explicit Drive(Via via) : via_(via) {}

    void Stop()
    {
        if (via_ == Via::kStartPolling) {
            desk.detector->StopTimer();
        } else if (driver) {
            // As a toolkit's watcher does: its timer stops with it.
            driver->Stop();
            if (!driver->Running() && timer_ != nullptr) timer_->Stop();
        }
    }
    void StopAt(double milliseconds)
    {
        desk.At(milliseconds, [this] { Stop(); });
    }

    // Until polling has stopped, or the driver was destroyed.
    void Run(std::int32_t interval = 100)
    {
        if (via_ == Via::kStartPolling) {
            desk.Poll(interval);
            return;
        }
        driver = std::make_unique<detector::PassDriver>(desk.system, desk.form, desk.recorder);
        testing_support::ScriptedTimer timer(desk.system, [this] {
            return driver->Pass() == detector::PassDriver::After::kRunning;
        });
        timer_ = &timer;
        driver->Start();
        if (driver && driver->Running()) timer.Start(Ms(interval));
        desk.system.PlayUntil([&] { return !timer.active(); });
        ticks = timer.ticks();
        timer_ = nullptr;
    }

    Desk desk;
    std::unique_ptr<detector::PassDriver> driver;
    int ticks = 0;

private:
    Via via_;
    testing_support::ScriptedTimer* timer_ = nullptr;
};

struct Move {
    double at;  // ms after the start
    std::string place;
};

struct SameCase {
    std::string name;
    friend void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Move> path;
    double stopAt;  // 0: a handler stops
    std::function<void(Drive&)> inject;
    // Run on the first event with this text; "" for none.
    std::string onEvent;
    std::function<void(Drive&, std::u16string*)> react;
    Events expected;
};

class BothDrivers : public ::testing::TestWithParam<SameCase> {};

Events Play(const SameCase& c, Via via)
{
    Drive drive(via);
    if (c.inject) c.inject(drive);
    for (const Move& move : c.path) drive.desk.PointerAt(move.at, move.place);
    if (c.stopAt > 0) drive.StopAt(c.stopAt);
    bool reacted = false;
    drive.desk.recorder.react = [&](const std::string& event, std::u16string* name) {
        if (!reacted && event == c.onEvent) {
            reacted = true;
            c.react(drive, name);
        }
    };
    drive.Run();
    return drive.desk.recorder.events;
}

TEST_P(BothDrivers, RaiseTheSameEvents)
{
    const Events polled = Play(GetParam(), Via::kStartPolling);
    const Events driven = Play(GetParam(), Via::kPassDriver);
    EXPECT_EQ(polled, GetParam().expected);
    EXPECT_EQ(driven, GetParam().expected);
}

void Throw(Drive&, std::u16string*)
{
    throw std::runtime_error("listener failed");
}

// Named, not written in the table: clang-format 14 and 19 lay it out apart there.
void AddControlNamedNone(Drive& d)
{
    d.desk.form.AddControl(u"None", {200, 40, 100, 30});
}

INSTANTIATE_TEST_SUITE_P(
    PassDriver, BothDrivers,
    ::testing::Values(
        SameCase{"RestingOnOneControl",
                 {{0, "Command1"}},
                 2000,
                 nullptr,
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Command1", "PollingStopped"}},
        SameCase{
            "AcrossControlsLabelsAndOtherWindows",
            {{0, "Command1"},
             {150, "Command2"},
             {250, "Label1"},
             {350, "Text1"},
             {450, "child"},
             {550, "Text1"},
             {650, "other"},
             {750, "Check1"},
             {850, "nowhere"},
             {950, "background"}},
            1100,
            nullptr,
            "",
            nullptr,
            {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "MouseOver Command2",
             "MouseExit Command2", "MouseOver Text1", "MouseExit Text1", "MouseOver Text1",
             "MouseExit Text1", "MouseOver Check1", "MouseExit Check1", "PollingStopped"}},
        SameCase{"NothingIsAnnouncedBeforeTheFirstTick",
                 {{0, "background"}, {50, "Check1"}},
                 550,
                 nullptr,
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Check1", "PollingStopped"}},
        SameCase{"AVisitBetweenTwoPassesGoesUnseen",
                 {{0, "background"}, {110, "Command1"}, {190, "background"}},
                 550,
                 nullptr,
                 "",
                 nullptr,
                 {"PollingStarted", "PollingStopped"}},
        SameCase{"StoppingRaisesNoExit",
                 {{0, "Command2"}},
                 150,
                 nullptr,
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Command2", "PollingStopped"}},
        SameCase{"AStopBeforeTheStartIsForgotten",
                 {{0, "Command1"}},
                 550,
                 [](Drive& d) { d.Stop(); },
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Command1", "PollingStopped"}},
        SameCase{"AControlNamedNoneIsNeverAnnounced",
                 {{0, "Command1"}, {150, "None"}},
                 550,
                 AddControlNamedNone,
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"}},
        SameCase{"WindowFromPointUnbindable",
                 {{0, "Command1"}, {150, "Check1"}},
                 550,
                 [](Drive& d) { d.desk.system.faults.windowFromPointUnbindable = true; },
                 "",
                 nullptr,
                 {"PollingStarted", "PollingStopped"}},
        SameCase{"GetCursorPosUnbindable",
                 {{0, "Command1"}, {150, "Check1"}},
                 550,
                 [](Drive& d) { d.desk.system.faults.cursorPosUnbindable = true; },
                 "",
                 nullptr,
                 {"PollingStarted", "PollingStopped"}},
        SameCase{"HitTestsFailingAtFirst",
                 {{0, "Command1"}, {150, "Check1"}, {350, "background"}},
                 550,
                 [](Drive& d) { d.desk.system.faults.failingHitTests = 2; },
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Check1", "MouseExit Check1", "PollingStopped"}},
        SameCase{
            "AFailedHitTestOverAControlKeepsIt",
            {{0, "Command1"}, {350, "background"}},
            550,
            [](Drive& d) { d.desk.At(150, [&d] { d.desk.system.faults.failingHitTests = 1; }); },
            "",
            nullptr,
            {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"}},
        SameCase{"CollectionUnreadable",
                 {{0, "Command1"}},
                 550,
                 [](Drive& d) { d.desk.form.faults.controls = true; },
                 "",
                 nullptr,
                 {"PollingStarted", "PollingStopped"}},
        SameCase{"CountUnreadable",
                 {{0, "Command1"}},
                 550,
                 [](Drive& d) { d.desk.form.faults.count = true; },
                 "",
                 nullptr,
                 {"PollingStarted", "PollingStopped"}},
        SameCase{"ItemUnobtainable",
                 {{0, "Command1"}, {150, "Check1"}, {350, "background"}},
                 550,
                 [](Drive& d) { d.desk.form.control(u"Command1").faults.item = true; },
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Check1", "MouseExit Check1", "PollingStopped"}},
        SameCase{"HandleUnreadable",
                 {{0, "Command1"}, {150, "Check1"}, {350, "background"}},
                 550,
                 [](Drive& d) { d.desk.form.control(u"Command1").faults.hWnd = true; },
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Check1", "MouseExit Check1", "PollingStopped"}},
        SameCase{"NameUnreadable",
                 {{0, "Command1"}, {150, "Check1"}, {350, "background"}},
                 550,
                 [](Drive& d) { d.desk.form.control(u"Check1").faults.name = true; },
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"}},
        SameCase{"WindowDestroyedWhileWatching",
                 {{0, "Command1"}, {150, "Check1"}, {350, "background"}},
                 550,
                 [](Drive& d) { d.desk.At(250, [&d] { d.desk.form.Destroy(); }); },
                 "",
                 nullptr,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "MouseOver Check1",
                  "MouseExit Check1", "PollingStopped"}},
        SameCase{"WindowDestroyedByAHandler",
                 {{0, "Command1"}, {150, "Check1"}, {350, "Command2"}},
                 550,
                 nullptr,
                 "MouseOver Check1",
                 [](Drive& d, std::u16string*) { d.desk.form.Destroy(); },
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "MouseOver Check1",
                  "MouseExit Check1", "PollingStopped"}},
        SameCase{"StopFromPollingStartedRunsNoPass",
                 {{0, "Command1"}},
                 0,
                 nullptr,
                 "PollingStarted",
                 [](Drive& d, std::u16string*) { d.Stop(); },
                 {"PollingStarted", "PollingStopped"}},
        SameCase{"StopFromMouseExitStillCompletesThePass",
                 {{0, "Command1"}, {150, "Command2"}},
                 0,
                 nullptr,
                 "MouseExit Command1",
                 [](Drive& d, std::u16string*) { d.Stop(); },
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                  "MouseOver Command2", "PollingStopped"}},
        SameCase{"StopFromMouseOver",
                 {{0, "Command1"}, {150, "Command2"}},
                 0,
                 nullptr,
                 "MouseOver Command1",
                 [](Drive& d, std::u16string*) { d.Stop(); },
                 {"PollingStarted", "MouseOver Command1", "PollingStopped"}},
        SameCase{"ARenamingListenerChangesTheLaterExit",
                 {{0, "Command1"}, {150, "background"}},
                 350,
                 nullptr,
                 "MouseOver Command1",
                 [](Drive&, std::u16string* name) { *name = u"Renamed"; },
                 {"PollingStarted", "MouseOver Command1", "MouseExit Renamed", "PollingStopped"}},
        SameCase{"AThrowingListenerDisturbsNothing",
                 {{0, "Command1"}, {150, "Command2"}, {250, "background"}},
                 350,
                 nullptr,
                 "MouseOver Command1",
                 &Throw,
                 {"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                  "MouseOver Command2", "MouseExit Command2", "PollingStopped"}}),
    [](const auto& info) { return info.param.name; });

TEST(PassDriver, DestroyedByAHandlerRaisesNothingMoreAndStopsItsTimer)
{
    for (const std::string event : {"PollingStarted", "MouseExit Command1", "MouseOver Command2"}) {
        Drive drive(Via::kPassDriver);
        drive.desk.PointerAt(0, "Command1");
        drive.desk.PointerAt(150, "Command2");
        drive.desk.recorder.react = [&](const std::string& e, std::u16string*) {
            if (e == event) drive.driver.reset();
        };
        drive.Run();
        EXPECT_EQ(drive.desk.recorder.events.back(), event) << "destroyed on " << event;
        EXPECT_EQ(drive.driver, nullptr);
        EXPECT_LE(drive.ticks, 2) << "destroyed on " << event;
    }
}

TEST(PassDriver, StoppedOutsideAPassRaisesPollingStoppedAtOnce)
{
    Desk desk;
    detector::PassDriver driver(desk.system, desk.form, desk.recorder);
    driver.Start();
    EXPECT_TRUE(driver.Running());
    driver.Stop();
    EXPECT_FALSE(driver.Running());
    EXPECT_EQ(driver.Pass(), detector::PassDriver::After::kStopped);
    driver.Stop();
    EXPECT_EQ(desk.recorder.events, (Events{"PollingStarted", "PollingStopped"}));
}

// A tick that the toolkit delivers once the driver is stopped (its timer
// stops only on the pass's answer) looks at nothing.
TEST(PassDriver, ATickAfterAStopMakesNoHitTestAndRaisesNothing)
{
    Desk desk;
    desk.PointerAt(0, "Command1");
    desk.PointerAt(150, "Command2");
    detector::PassDriver driver(desk.system, desk.form, desk.recorder);
    testing_support::ScriptedTimer timer(
        desk.system, [&] { return driver.Pass() == detector::PassDriver::After::kRunning; });
    driver.Start();
    timer.Start(Ms(100));
    desk.At(120, [&] { driver.Stop(); });
    desk.system.PlayUntil([&] { return !timer.active(); });
    EXPECT_EQ(timer.ticks(), 2);
    EXPECT_EQ(desk.system.hitTests, 1);
    EXPECT_EQ(desk.recorder.events,
              (Events{"PollingStarted", "MouseOver Command1", "PollingStopped"}));
}

// Read in the handler that stopped it: a pass in progress still ends, but
// the driver already says it is not running.
TEST(PassDriver, NotRunningRightAfterAHandlerStopsIt)
{
    for (const std::string event : {"PollingStarted", "MouseOver Command1", "MouseExit Command1"}) {
        Drive drive(Via::kPassDriver);
        drive.desk.PointerAt(0, "Command1");
        drive.desk.PointerAt(150, "Command2");
        std::optional<bool> running;
        drive.desk.recorder.react = [&](const std::string& e, std::u16string*) {
            if (e != event || running) return;
            drive.driver->Stop();
            running = drive.driver->Running();
        };
        drive.Run();
        ASSERT_TRUE(running.has_value()) << "no " << event;
        EXPECT_FALSE(*running) << "stopped on " << event;
        EXPECT_FALSE(drive.driver->Running()) << "stopped on " << event;
        EXPECT_EQ(drive.desk.recorder.events.back(), "PollingStopped") << "stopped on " << event;
    }
}

// Start only takes back the stop the pass was to make: no PollingStopped
// then, and the one at the real stop.
TEST(PassDriver, StoppedAndStartedInOneHandlerGoesOn)
{
    for (const std::string event : {"MouseOver Command1", "MouseExit Command1"}) {
        Drive drive(Via::kPassDriver);
        drive.desk.PointerAt(0, "Command1");
        drive.desk.PointerAt(150, "Command2");
        drive.desk.PointerAt(250, "background");
        drive.StopAt(350);
        std::optional<bool> running;
        drive.desk.recorder.react = [&](const std::string& e, std::u16string*) {
            if (e != event || running) return;
            drive.driver->Stop();
            drive.driver->Start();
            running = drive.driver->Running();
        };
        drive.Run();
        EXPECT_TRUE(running.value_or(false)) << "on " << event;
        EXPECT_EQ(drive.desk.recorder.events,
                  (Events{"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                          "MouseOver Command2", "MouseExit Command2", "PollingStopped"}))
            << "on " << event;
    }
}

// A handler that runs an event loop of its own, in which the timer ticks
// again, after asking for a stop: the stop waits for the outer pass.
TEST(PassDriver, AStopAskedInAnOuterPassEndsItAfterTheNestedTicks)
{
    Drive drive(Via::kPassDriver);
    drive.desk.PointerAt(0, "Command1");
    drive.desk.PointerAt(150, "Command2");
    bool asked = false;
    int nestedHitTests = 0;
    drive.desk.recorder.react = [&](const std::string& e, std::u16string*) {
        if (e != "MouseExit Command1" || asked) return;
        asked = true;
        // The driver alone: its timer goes on until a pass answers kStopped.
        drive.driver->Stop();
        platform::scripted::ScriptedWindowSystem& system = drive.desk.system;
        const int before = system.hitTests;
        EXPECT_TRUE(system.PlayUntil([&] { return system.hitTests > before; }));
        nestedHitTests = system.hitTests - before;
    };
    drive.Run();
    EXPECT_EQ(nestedHitTests, 1) << "the timer did not tick in the nested loop";
    const Events& events = drive.desk.recorder.events;
    EXPECT_EQ(std::count(events.begin(), events.end(), "PollingStopped"), 1)
        << testing::PrintToString(events);
    EXPECT_EQ(events.back(), "PollingStopped") << testing::PrintToString(events);
    EXPECT_FALSE(drive.driver->Running());
}

// What one run left behind is not taken into the next.
struct RestartCase {
    std::string name;
    friend void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(Desk&)> whileStopped;
    Events afterTheRestart;  // in two passes
};

class Restart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(Restart, StartsAfresh)
{
    Desk desk;
    desk.PointerAt(0, "Command1");
    detector::PassDriver driver(desk.system, desk.form, desk.recorder);
    driver.Start();
    EXPECT_EQ(driver.Pass(), detector::PassDriver::After::kRunning);
    driver.Stop();
    if (GetParam().whileStopped) GetParam().whileStopped(desk);
    driver.Start();
    EXPECT_EQ(driver.Pass(), detector::PassDriver::After::kRunning);
    EXPECT_EQ(driver.Pass(), detector::PassDriver::After::kRunning);
    Events expected{"PollingStarted", "MouseOver Command1", "PollingStopped", "PollingStarted"};
    expected.insert(expected.end(), GetParam().afterTheRestart.begin(),
                    GetParam().afterTheRestart.end());
    EXPECT_EQ(desk.recorder.events, expected);
}

void MovedToCommand2AndTheFirstHitTestFails(Desk& desk)
{
    desk.PointerAt(0, "Command2");
    desk.system.faults.failingHitTests = 1;
}

INSTANTIATE_TEST_SUITE_P(
    PassDriver, Restart,
    ::testing::Values(
        RestartCase{"AnnouncesTheControlUnderThePointerAgain", nullptr, {"MouseOver Command1"}},
        // The failed hit test keeps the handle of the run's own, which is none.
        RestartCase{"AFailedFirstHitTestAnnouncesNothingOfTheLastRun",
                    &MovedToCommand2AndTheFirstHitTestFails,
                    {"MouseOver Command2"}}),
    [](const auto& info) { return info.param.name; });

// At rest, a tick costs what a pass of StartPolling's costs: one hit test.
TEST(PassDriver, EachTickIsOneHitTest)
{
    Drive drive(Via::kPassDriver);
    drive.desk.PointerAt(0, "Command1");
    drive.StopAt(1050);
    drive.Run();
    EXPECT_EQ(drive.ticks, 10);
    EXPECT_EQ(drive.desk.system.hitTests, 10);
}

}  // namespace
}  // namespace mouseover
