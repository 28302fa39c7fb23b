#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "support/recorder.h"

namespace mouseover {
namespace {

namespace ms = platform::scripted;
using testing_support::Desk;
using testing_support::Ms;
using testing_support::Narrow;

// What the detector should have announced for a hit test at p: the control
// whose own native window lies there, if any.
std::optional<std::string> ControlAt(Desk& desk, platform::Point p)
{
    if (ms::Rect{24, 164, 10, 10}.Contains(p)) return std::nullopt;  // Text1's child window
    for (const std::u16string_view name : {u"Command1", u"Command2", u"Text1", u"Check1"}) {
        if (desk.form.control(name).rect.Contains(p)) return Narrow(name);
    }
    return std::nullopt;
}

// A simulated day of random pointer movement across midnight, through the
// late-day clock rounding. After every pass the announced state must match
// what was under the pointer at that pass's hit test, every exit must name
// the control last entered, and the passes must keep their pace.
TEST(Soak, ADayOfRandomPointerMovement)
{
    const ms::Microseconds start = ms::At(12, 0, 0);
    const ms::Microseconds day = ms::kMicrosecondsPerDay;
    Desk desk(start);

    std::mt19937 random(20261222);
    std::exponential_distribution<double> pause(1.0 / 700.0);  // ms
    const std::vector<std::string> places{"Command1",   "Command2", "Text1", "Check1", "Label1",
                                          "background", "other",    "child", "nowhere"};
    std::uniform_int_distribution<std::size_t> pick(0, places.size() - 1);
    const double dayMs = static_cast<double>(day) / 1000.0;
    for (double at = 0; at < dayMs;) {
        desk.PointerAt(at, places[pick(random)]);
        at += pause(random) + 1;
    }
    desk.StopAt(dayMs);

    std::optional<std::string> entered;
    int badEvents = 0;
    desk.recorder.react = [&](const std::string& event, std::u16string* name) {
        if (event.rfind("MouseOver ", 0) == 0) {
            if (entered) ++badEvents;
            entered = Narrow(*name);
        } else if (event.rfind("MouseExit ", 0) == 0) {
            if (entered != Narrow(*name)) ++badEvents;
            entered.reset();
        }
    };

    std::optional<platform::Point> previous;
    ms::Microseconds previousTime = 0;
    int mismatches = 0;
    int badGaps = 0;
    desk.system.beforeHitTest = [&](platform::Point p) {
        const ms::Microseconds now = desk.system.now();
        if (previous) {
            if (ControlAt(desk, *previous) != entered) ++mismatches;
            const ms::Microseconds gap = now - previousTime;
            if (gap < Ms(83) || gap > Ms(117)) ++badGaps;
        }
        previous = p;
        previousTime = now;
    };

    desk.Poll();

    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(badEvents, 0);
    EXPECT_EQ(badGaps, 0);
    EXPECT_NEAR(desk.system.hitTests, 864'000, 864'000 / 100);
    EXPECT_GT(desk.recorder.events.size(), 50'000U);
}

}  // namespace
}  // namespace mouseover
