#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "frmMouseOverTest.h"
#include "scripted/scripted_runtime.h"
#include "support/recorder.h"
#include "support/scenario.h"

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

// Long enough for several 100 ms polling passes, so a stray line would show.
constexpr double kStepMs = 500;

class Hover : public ::testing::TestWithParam<testing_support::Scenario> {};

// Each step at its own virtual time: the pointer jumps there, a click follows
// it 10 ms later, and the log is read just before the next step.
TEST_P(Hover, LogsWhatEachStepSays)
{
    using Action = testing_support::ScenarioStep::Action;
    const std::vector<testing_support::ScenarioStep>& steps = GetParam().steps;
    Session s;
    std::vector<std::string> logs(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double at = kStepMs * static_cast<double>(i);
        const std::u16string place(steps[i].place.begin(), steps[i].place.end());
        const std::u16string text(steps[i].text.begin(), steps[i].text.end());
        switch (steps[i].action) {
            case Action::Move:
                s.Pointer(at, place);
                break;
            case Action::Click:
                s.Pointer(at, place);
                Click(s, at + 10, place);
                break;
            case Action::Type:
                s.Act(at, [text](auto& runtime) { runtime.Type(u"txtEventLog", text); });
                break;
            case Action::Close:
                Close(s, at);
                continue;
        }
        s.Act(at + kStepMs - 10, [&s, &logs, i](auto&) { logs[i] = s.Log(); });
    }

    EXPECT_EQ(s.Run(), 0);
    EXPECT_TRUE(s.runtime.unloaded());
    std::string expected;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].action == Action::Close) continue;
        expected += steps[i].Adds();
        ASSERT_EQ(logs[i], expected) << "after " << steps[i].where;
    }
}

INSTANTIATE_TEST_SUITE_P(TestWindow, Hover, ::testing::ValuesIn(testing_support::HoverScenarios()),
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
