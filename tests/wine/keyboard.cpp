// The keyboard on the Windows program: keys pressed as keys of the X server,
// the focus and the log read back by the probe.
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"

namespace mouseover::wine_testing {

namespace {

struct KeyboardStep {
    // "move PLACE", "click PLACE", or "key KEY...": X keysym names pressed in
    // turn, "shift+" before one holding Shift down meanwhile.
    std::string action;
    std::string focus;  // where the focus then is
    std::string log;    // and the log's whole text
};

// Round the tab order forwards, then backwards, then typing in the log, where
// Escape, as in any text box, does nothing (above all, it closes nothing).
// With no window manager the X server gives the keys to the window under the
// pointer, hence the first move.
const std::vector<KeyboardStep> kSteps = {
    {"move background", "Command1", ""},
    {"key Tab", "Command2", ""},
    {"key Tab", "txtEventLog", ""},
    {"key Tab", "Text1", ""},
    {"key Tab", "Check1", ""},
    {"key Tab", "Picture1", ""},
    {"key Tab", "Command1", ""},
    {"key shift+Tab", "Picture1", ""},
    {"key shift+Tab", "Check1", ""},
    {"key shift+Tab", "Text1", ""},
    {"key shift+Tab", "txtEventLog", ""},
    {"key shift+Tab", "Command2", ""},
    {"key shift+Tab", "Command1", ""},
    {"click txtEventLog", "txtEventLog", ""},
    {"key h i Return", "txtEventLog", "hi\r\n"},
    {"key Escape", "txtEventLog", "hi\r\n"},
    {"key Tab", "Text1", "hi\r\n"},
    {"key Escape", "Text1", "hi\r\n"},
    {"key shift+Tab", "txtEventLog", "hi\r\n"},
    {"key o k", "txtEventLog", "hi\r\nok"},
    {"click Text1", "Text1", "hi\r\nok"},
};

void Act(Wine& wine, DemoProgram& program, const std::string& action)
{
    std::istringstream words(action);
    std::string verb, word;
    words >> verb;
    if (verb == "move" && words >> word) return program.Move(word);
    if (verb == "click" && words >> word) return program.Click(word);
    if (verb != "key") throw Failure("no action '" + action + "'");
    while (words >> word) {
        if (word.starts_with("shift+")) {
            wine.hand().PressChord("Shift_L", word.substr(6));
        } else {
            wine.hand().Press(word);
        }
    }
}

}  // namespace

void PlayKeyboard(Wine& wine)
{
    DemoProgram program(wine);
    for (const KeyboardStep& step : kSteps) {
        Act(wine, program, step.action);
        program.CheckFocus(step.action, step.focus, 10);
        program.CheckLog(step.action, step.log, 10);
    }
    program.Close();
}

}  // namespace mouseover::wine_testing
