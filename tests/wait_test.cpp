#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/recorder.h"

namespace mouseover {
namespace {

namespace ms = platform::scripted;
using testing_support::Desk;
using testing_support::Ms;

struct GapCase {
    std::string name;
    friend void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }
    ms::Microseconds start;
    double minGapMs;
    double maxGapMs;
};

class PassGaps : public ::testing::TestWithParam<GapCase> {};

// The clock is a 32-bit float of seconds and the wait compares 32-bit floats
// of milliseconds, so late in the day a wait ends up to two 8 ms steps early
// or one step late; early in the day it is exact to the millisecond.
TEST_P(PassGaps, FollowTheIntervalWithinTheClocksResolution)
{
    Desk desk(GetParam().start);
    desk.RecordHitTests();
    desk.StopAt(3000);

    desk.Poll();

    const auto& times = desk.hitTestTimes;
    ASSERT_GE(times.size(), 25U);
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double gap = static_cast<double>(times[i] - times[i - 1]) / 1000.0;
        EXPECT_GE(gap, GetParam().minGapMs) << "pass " << i;
        EXPECT_LE(gap, GetParam().maxGapMs) << "pass " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Wait, PassGaps,
                         ::testing::Values(GapCase{"EarlyMorning", ms::At(1, 0, 0), 99, 101.5},
                                           GapCase{"LateEvening", ms::At(20, 0, 0), 83, 117},
                                           GapCase{"AcrossMidnight", ms::At(23, 59, 58.5), 83,
                                                   117}),
                         [](const auto& info) { return info.param.name; });

TEST(Wait, PollingCarriesOnAcrossMidnight)
{
    Desk desk(ms::At(23, 59, 59.93));
    desk.PointerAt(0, "Command1");
    desk.PointerAt(400, "Command2");  // 00:00:00.33 the next day
    desk.StopAt(800);

    desk.Poll();

    EXPECT_EQ(
        desk.recorder.events,
        (std::vector<std::string>{"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                                  "MouseOver Command2", "PollingStopped"}));
    EXPECT_LT(desk.system.now(), ms::At(0, 0, 1, 1));
}

// The pump is told how long the wait still has, so a backend can sleep.
TEST(Wait, PumpsAFewTimesAPassNotContinuously)
{
    Desk desk(ms::At(1, 0, 0));
    desk.StopAt(10'000);

    desk.Poll();

    EXPECT_GE(desk.system.hitTests, 100);
    EXPECT_LE(desk.system.pumps, 3 * desk.system.hitTests);
}

// A wait that ends at its first test still lets pending messages through, so
// a Stop click is handled whatever the interval.
class ShortInterval : public ::testing::TestWithParam<std::pair<std::int32_t, ms::Microseconds>> {};

TEST_P(ShortInterval, StillPumpsAndCanBeStopped)
{
    Desk desk(GetParam().second);
    desk.PointerAt(0, "Command1");
    desk.PointerAt(150, "Check1");
    desk.StopAt(300);

    desk.Poll(GetParam().first);

    EXPECT_EQ(
        desk.recorder.events,
        (std::vector<std::string>{"PollingStarted", "MouseOver Command1", "MouseExit Command1",
                                  "MouseOver Check1", "PollingStopped"}));
    EXPECT_GE(desk.system.pumps, desk.system.hitTests);
}

INSTANTIATE_TEST_SUITE_P(Wait, ShortInterval,
                         ::testing::Values(std::pair{0, ms::At(10, 0, 0)},
                                           std::pair{-100, ms::At(10, 0, 0)},
                                           std::pair{4, ms::At(20, 0, 0)}));

}  // namespace
}  // namespace mouseover
