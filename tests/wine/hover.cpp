// The demo window's hover scenarios (tests/scenarios/hover.txt) on the
// Windows program.
#include "runner.h"

namespace mouseover::wine_testing {

void PlayHover(Wine& wine, const testing_support::Scenario& scenario)
{
    using Action = testing_support::ScenarioStep::Action;
    DemoProgram program(wine);
    std::string log;
    for (const testing_support::ScenarioStep& step : scenario.steps) {
        switch (step.action) {
            case Action::Move:
                program.Move(step.place);
                break;
            case Action::Click:
                program.Click(step.place);
                break;
            case Action::Type:
                // The pointer rests on the log already: the click that gives
                // it the focus moves nothing.
                program.Click("txtEventLog");
                program.CheckFocus(step.where, "txtEventLog", 10);
                wine.hand().PressChord("Control_L", "End");
                wine.hand().Type(step.text);
                wine.hand().PressChord("Control_L", "Home");
                break;
            case Action::Close:
                program.Close();
                continue;
        }
        log += step.Adds();
        if (step.lines.empty()) {
            program.CheckQuietLog(step.where, log);
        } else {
            program.CheckLog(step.where, log, 20);
        }
    }
}

}  // namespace mouseover::wine_testing
