// The same pointer paths, faults and handlers, through StartPolling's
// blocking loop, through a PassDriver ticked by a timer on the scripted event
// loop, and through one told of each move of the pointer: all must raise the
// very events listed, but where a case says what the told driver raises
// instead (a visit shorter than a pass, a fault no news follows).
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

enum class Via { kStartPolling, kPassDriver, kTold };

// The window system as it is, but for the pointer's position in a pass told
// of a move: where the move put it, as a toolkit's news of it say.
class ToldSystem final : public platform::WindowSystem {
public:
    explicit ToldSystem(platform::WindowSystem& real) : real_(real) {}

    std::optional<platform::Point> point;

    bool GetCursorPos(platform::Point& p) override
    {
        if (!real_.GetCursorPos(p)) return false;
        if (point) p = *point;
        return true;
    }
    std::optional<platform::Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override
    {
        return real_.WindowFromPoint(x, y);
    }
    float SecondsSinceMidnight() override { return real_.SecondsSinceMidnight(); }
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override
    {
        real_.PumpPendingEvents(timeLeft);
    }

private:
    platform::WindowSystem& real_;
};

// One run of a case: the desk, and whichever drives the passes over it.
class Drive {
public:
    explicit Drive(Via via) : via_(via) {}

    // The pointer goes to `place` then; a told driver hears of it.
    void MoveAt(double milliseconds, const std::string& place)
    {
        desk.PointerAt(milliseconds, place);
        if (via_ != Via::kTold || milliseconds == 0) return;
        const platform::Point where = desk.Where(place);
        desk.At(milliseconds, [this, where] { TellAt(where); });
    }
    // Something of the window's changed under the pointer: a told driver
    // hears of it.
    void Changed()
    {
        if (via_ == Via::kTold) TellAt(desk.system.pointer());
    }

    // Can be called before, during and between passes. Under kPassDriver it does nothing while no
    // driver exists, so a stop made before Run leaves no trace, as AStopBeforeTheStartIsForgotten
    // requires of both ways.
    void Stop()
    {
        if (via_ == Via::kStartPolling) {
            desk.detector->StopTimer();
        } else if (driver) {
            // As a toolkit's watcher does: its timer stops with it.
            driver->Stop();
            // A stop made inside a pass may leave Running() true until that pass has finished; the
            // timer is then left to end through the value its callback returns.
            if (!driver->Running() && timer_ != nullptr) timer_->Stop();
        }
    }
    // Has to be called before Run, which blocks until the polling is over.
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
        if (via_ == Via::kTold) {
            RunTold();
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
    ToldSystem told{desk.system};
    std::unique_ptr<detector::PassDriver> driver;
    int ticks = 0;  // of the timer, or of the told driver's runs

private:
    // As a toolkit's watcher does: each news told, and one run of the passes
    // at once after a batch of them, from the event loop.
    void TellAt(platform::Point where)
    {
        if (!driver) return;
        driver->Tell([this, where] { told.point = where; });
        if (runDue_) return;
        runDue_ = true;
        desk.system.Schedule(desk.system.now(), [this] {
            runDue_ = false;
            if (!driver) return;
            ++ticks;
            if (driver->Run() == detector::PassDriver::After::kDestroyed) done_ = true;
        });
    }
    void RunTold()
    {
        driver = std::make_unique<detector::PassDriver>(told, desk.form, desk.recorder);
        driver->Start();
        // The control under the pointer is announced at the start.
        Changed();
        desk.system.PlayUntil([&] { return done_ || !driver || !driver->Running(); });
    }

    Via via_;
    testing_support::ScriptedTimer* timer_ = nullptr;
    bool runDue_ = false;
    bool done_ = false;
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
    // What the told driver raises instead, and why.
    std::optional<Events> told = std::nullopt;
};

class BothDrivers : public ::testing::TestWithParam<SameCase> {};

Events Play(const SameCase& c, Via via)
{
    Drive drive(via);
    if (c.inject) c.inject(drive);
    for (const Move& move : c.path) drive.MoveAt(move.at, move.place);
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
    const SameCase& c = GetParam();
    EXPECT_EQ(Play(c, Via::kStartPolling), c.expected);
    EXPECT_EQ(Play(c, Via::kPassDriver), c.expected);
    EXPECT_EQ(Play(c, Via::kTold), c.told.value_or(c.expected)) << "told of each move";
}

// Stands for a listener that fails: its row expects the later exits and entries, and
// PollingStopped, just as if nothing had been thrown.
void Throw(Drive&, std::u16string*)
{
    throw std::runtime_error("listener failed");
}

// Named, not written in the table: clang-format 14 and 19 lay it out apart there.
void AddControlNamedNone(Drive& d)
{
    // The pointer reaches it at 150 ms. Command1 must still get its exit, but no MouseOver or
    // MouseExit follows for this control.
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
        SameCase{
            "AVisitBetweenTwoPassesGoesUnseen",
            {{0, "background"}, {110, "Command1"}, {190, "background"}},
            550,
            nullptr,
            "",
            nullptr,
            {"PollingStarted", "PollingStopped"},
            // Told of each move, the driver sees the visit.
            Events{"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"}},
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
                 {"PollingStarted", "MouseOver Check1", "MouseExit Check1", "PollingStopped"},
                 // The passes at the start and over Check1 fail, and nothing
                 // asks again until the pointer moves on.
                 Events{"PollingStarted", "PollingStopped"}},
        SameCase{
            "AFailedHitTestOverAControlKeepsIt",
            {{0, "Command1"}, {350, "background"}},
            550,
            [](Drive& d) { d.desk.At(150, [&d] { d.desk.system.faults.failingHitTests = 1; }); },
            "",
            nullptr,
            {"PollingStarted", "MouseOver Command1", "MouseExit Command1", "PollingStopped"},
            // The one pass after the move fails, and keeps Command1.
            Events{"PollingStarted", "MouseOver Command1", "PollingStopped"}},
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

// No stop is scheduled, so the run ends only because destroying the driver ends the timer.
// PollingStarted comes from Start, before any tick; the other two events come from the second
// tick, at 200 ms, hence the limit of 2.
TEST(PassDriver, DestroyedByAHandlerRaisesNothingMoreAndStopsItsTimer)
{
    for (const std::string event : {"PollingStarted", "MouseExit Command1", "MouseOver Command2"}) {
        Drive drive(Via::kPassDriver);
        drive.desk.PointerAt(0, "Command1");
        drive.desk.PointerAt(150, "Command2");
        drive.desk.recorder.react = [&](const std::string& e, std::u16string*) {
            // Deletes the driver while its own Start or Pass is still on the stack, so neither may
            // touch a member once the handler has returned.
            if (e == event) drive.driver.reset();
        };
        drive.Run();
        EXPECT_EQ(drive.desk.recorder.events.back(), event) << "destroyed on " << event;
        EXPECT_EQ(drive.driver, nullptr);
        EXPECT_LE(drive.ticks, 2) << "destroyed on " << event;
    }
}

// Told of each move, the driver raises every control crossed, however fast:
// here each visit lasts a tenth of a pass, and StartPolling sees none.
TEST(ToldPassDriver, ASweepFasterThanAPassReportsEveryControl)
{
    const std::vector<Move> sweep = {{0, "background"}, {10, "Command1"}, {20, "Command2"},
                                     {30, "Label1"},    {40, "Text1"},    {50, "background"}};
    for (const Via via : {Via::kTold, Via::kStartPolling}) {
        Drive drive(via);
        for (const Move& move : sweep) drive.MoveAt(move.at, move.place);
        drive.StopAt(250);
        drive.Run();
        const Events expected =
            via == Via::kTold
                ? Events{"PollingStarted",     "MouseOver Command1", "MouseExit Command1",
                         "MouseOver Command2", "MouseExit Command2", "MouseOver Text1",
                         "MouseExit Text1",    "PollingStopped"}
                : Events{"PollingStarted", "PollingStopped"};
        EXPECT_EQ(drive.desk.recorder.events, expected);
    }
}

// Nothing told, no pass: the pointer resting over a control for ten seconds
// costs the pass at the start alone, and a change of the window one more.
TEST(ToldPassDriver, MakesNoPassWhileNothingChanges)
{
    Drive drive(Via::kTold);
    drive.MoveAt(0, "Command1");
    drive.desk.At(5000, [&] { drive.Changed(); });
    drive.StopAt(10'000);
    drive.Run();
    EXPECT_EQ(drive.desk.system.hitTests, 2);
    EXPECT_EQ(drive.ticks, 2);
    EXPECT_EQ(drive.desk.recorder.events,
              (Events{"PollingStarted", "MouseOver Command1", "PollingStopped"}));
}

// A handler's nested event loop hears of moves; their passes wait for the
// run in progress, and follow the pass that raised the event in order.
TEST(ToldPassDriver, NewsHeardInAHandlersNestedLoopArePassedAfterItInOrder)
{
    Drive drive(Via::kTold);
    drive.MoveAt(0, "Command1");
    drive.MoveAt(10, "Command2");
    drive.MoveAt(20, "Text1");
    drive.MoveAt(30, "Check1");
    drive.desk.At(35, [] {});  // where the nested loop ends
    drive.StopAt(100);
    bool nested = false;
    drive.desk.recorder.react = [&](const std::string& event, std::u16string*) {
        if (event != "MouseOver Command2" || nested) return;
        nested = true;
        const auto until = drive.desk.t0 + testing_support::Ms(35);
        drive.desk.system.PlayUntil([&] { return drive.desk.system.now() >= until; });
        drive.desk.recorder.events.push_back("nested loop ended");
    };
    drive.Run();
    EXPECT_EQ(drive.desk.recorder.events,
              (Events{"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                      "MouseOver Command2", "nested loop ended", "MouseExit Command2",
                      "MouseOver Text1", "MouseExit Text1", "MouseOver Check1", "PollingStopped"}));
}

// A stop from a handler ends the run: the passes told after it are not made.
TEST(ToldPassDriver, AStopFromAHandlerDropsThePassesToldAfterIt)
{
    Drive drive(Via::kTold);
    drive.MoveAt(0, "background");
    drive.desk.At(10, [&] {
        drive.desk.system.MovePointer(drive.desk.system.now(), drive.desk.Where("Command1"));
        drive.Changed();
        drive.desk.system.MovePointer(drive.desk.system.now(), drive.desk.Where("Command2"));
        drive.Changed();
    });
    drive.desk.recorder.react = [&](const std::string& event, std::u16string*) {
        if (event == "MouseOver Command1") drive.Stop();
    };
    drive.Run();
    EXPECT_EQ(drive.desk.recorder.events,
              (Events{"PollingStarted", "MouseOver Command1", "PollingStopped"}));
    EXPECT_EQ(drive.desk.system.hitTests, 2);
}

TEST(PassDriver, StoppedOutsideAPassRaisesPollingStoppedAtOnce)
{
    Desk desk;
    detector::PassDriver driver(desk.system, desk.form, desk.recorder);
    driver.Start();
    EXPECT_TRUE(driver.Running());
    driver.Stop();
    EXPECT_FALSE(driver.Running());
    // A pass after the stop reports kStopped and raises nothing, and the second Stop adds no
    // second PollingStopped; the list below checks both.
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
    // Falls between the tick at 1000 ms and the one due at 1100, so exactly ten ticks run, at 100
    // to 1000.
    drive.StopAt(1050);
    drive.Run();
    EXPECT_EQ(drive.ticks, 10);
    EXPECT_EQ(drive.desk.system.hitTests, 10);
}

}  // namespace
}  // namespace mouseover
