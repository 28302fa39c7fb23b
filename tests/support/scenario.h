// The demo window's hover scenarios, written once (tests/scenarios/hover.txt
// says how) and played by every runner: the scripted window system, the Qt
// window on Xvfb and the Windows program under Wine.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace mouseover::testing_support {

struct ScenarioStep {
    enum class Action { Move, Click, Type, Close };

    Action action = Action::Move;
    std::string place;               // move and click: a control's name or "background"
    std::string text;                // type: lowercase letters
    std::vector<std::string> lines;  // the lines the log gains
    std::string where;               // "FILE:LINE: the step as written", for messages

    // What the log's text gains: the typed text, or each line and its CR LF.
    std::string Adds() const;
};

struct Scenario {
    std::string name;                 // a word, as test names take it
    std::vector<ScenarioStep> steps;  // the last one closes the window

    friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
};

// Throws std::runtime_error, "FILE:LINE: what is wrong", at the first fault.
// A step may go to one of `places` only.
std::vector<Scenario> ReadScenarios(std::istream& in, const std::string& fileName,
                                    const std::vector<std::string>& places);

// Every scenario of the file that the build names, its places the demo
// window's controls and "background"; read once.
const std::vector<Scenario>& HoverScenarios();

}  // namespace mouseover::testing_support
