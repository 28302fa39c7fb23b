/*
 * Turns the text of a scenario file into Scenario values, or throws at the first fault with the
 * file's name and line number. ReadScenarios hands each line to a Reader, which skips blanks and
 * comments, opens a scenario at a header and adds each step to the scenario opened last. The line
 * count and the list of scenarios are the state that the checks share, so lines must come in order
 * and Done must come last, since it checks the final scenario's ending. HoverScenarios reads the
 * file named by the build this way and keeps the result.
 */
#include "support/scenario.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "frmMouseOverTest.h"

namespace mouseover::testing_support {

namespace {

// A carriage return counts as blank, so a file with CR LF line ends reads like one with LF alone.
std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool IsWord(const std::string& s, bool (*allowed)(char))
{
    return !s.empty() && std::all_of(s.begin(), s.end(), allowed);
}

bool NameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool Lowercase(char c)
{
    return c >= 'a' && c <= 'z';
}

class Reader {
public:
    Reader(const std::string& fileName, const std::vector<std::string>& places)
        : fileName_(fileName), places_(places)
    {
    }

    void Line(const std::string& raw)
    {
        // Counted before anything is skipped, so that the number in a message matches the file.
        ++number_;
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == '#') return;
        if (line.substr(0, line.find(' ')) == "scenario") {
            Begin(Trimmed(line.substr(8)));
        } else {
            Step(line);
        }
    }

    std::vector<Scenario> Done()
    {
        End();
        if (scenarios_.empty()) Fail("no scenario");
        return std::move(scenarios_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error(fileName_ + ":" + std::to_string(number_) + ": " + what);
    }

    void Begin(const std::string& name)
    {
        // The ending of the scenario before is checked first, so its fault is the one reported
        // when the new name is bad too.
        End();
        if (!IsWord(name, NameChar)) Fail("a scenario's name is one word of letters, digits and _");
        for (const Scenario& s : scenarios_) {
            if (s.name == name) Fail("a second scenario called " + name);
        }
        scenarios_.push_back({name, {}});
    }

    // The scenario before must have closed the window.
    void End() const
    {
        if (scenarios_.empty()) return;
        const Scenario& last = scenarios_.back();
        if (last.steps.empty() || last.steps.back().action != ScenarioStep::Action::Close) {
            Fail("scenario " + last.name + " does not end with \"close | exits\"");
        }
    }

    void Step(const std::string& line)
    {
        if (scenarios_.empty()) Fail("a step before any \"scenario NAME\"");
        Scenario& scenario = scenarios_.back();
        if (!scenario.steps.empty() &&
            scenario.steps.back().action == ScenarioStep::Action::Close) {
            Fail("a step after the window closed");
        }
        const auto bar = line.find('|');
        if (bar == std::string::npos || line.find('|', bar + 1) != std::string::npos) {
            Fail("a step is \"ACTION | LINES\", with one |");
        }
        ScenarioStep step;
        step.where = fileName_ + ":" + std::to_string(number_) + ": " + line;
        const std::string action = Trimmed(line.substr(0, bar));
        const std::string lines = Trimmed(line.substr(bar + 1));
        const auto space = action.find(' ');
        const std::string verb = action.substr(0, space);
        const std::string argument =
            space == std::string::npos ? std::string() : Trimmed(action.substr(space));

        if (verb == "move" || verb == "click") {
            step.action = verb == "move" ? ScenarioStep::Action::Move : ScenarioStep::Action::Click;
            if (std::find(places_.begin(), places_.end(), argument) == places_.end()) {
                Fail("no place called '" + argument + "'");
            }
            step.place = argument;
        } else if (verb == "type") {
            step.action = ScenarioStep::Action::Type;
            if (!IsWord(argument, Lowercase)) Fail("type takes lowercase letters");
            step.text = argument;
        } else if (verb == "close") {
            step.action = ScenarioStep::Action::Close;
            // The word exits is only checked, not stored, so a closing step has no lines and Adds
            // gives an empty string for it.
            if (!argument.empty() || lines != "exits") Fail("closing is \"close | exits\"");
            scenario.steps.push_back(std::move(step));
            return;
        } else {
            Fail("no action called '" + verb + "'");
        }

        std::string::size_type from = 0;
        // Cuts the lines at each semicolon. In "a; b" the first is found at 1, giving "a", and the
        // search goes on from 2 to give "b". In "a;" the second round starts at the end, finds an
        // empty entry and fails. Nothing after the bar means no round at all.
        while (!lines.empty()) {
            const auto semicolon = lines.find(';', from);
            const std::string entry = Trimmed(lines.substr(from, semicolon - from));
            if (entry.empty()) Fail("an empty line between two ;");
            step.lines.push_back(entry);
            if (semicolon == std::string::npos) break;
            from = semicolon + 1;
        }
        scenario.steps.push_back(std::move(step));
    }

    std::string fileName_;
    // A reference, not a copy, so the caller's list must outlive the reader.
    const std::vector<std::string>& places_;
    int number_ = 0;
    std::vector<Scenario> scenarios_;
};

}  // namespace

std::string ScenarioStep::Adds() const
{
    if (action == Action::Type) return text;
    std::string added;
    for (const std::string& line : lines) added += line + "\r\n";
    return added;
}

std::vector<Scenario> ReadScenarios(std::istream& in, const std::string& fileName,
                                    const std::vector<std::string>& places)
{
    Reader reader(fileName, places);
    std::string line;
    while (std::getline(in, line)) reader.Line(line);
    return reader.Done();
}

// The static is filled on the first call, and later calls share it. If reading throws, nothing is
// kept and the next call tries again.
const std::vector<Scenario>& HoverScenarios()
{
    static const std::vector<Scenario> scenarios = [] {
        std::vector<std::string> places{"background"};
        for (const app::ControlDescription& c : app::frmMouseOverTest::Description().controls) {
            places.emplace_back(c.name.begin(), c.name.end());
        }
        const std::filesystem::path path = MOUSEOVER_HOVER_SCENARIOS;
        std::ifstream in(path);
        // Without this test a file that cannot be opened would look empty and be reported as
        // having no scenario.
        if (!in) throw std::runtime_error("cannot read " + path.string());
        return ReadScenarios(in, path.filename().string(), places);
    }();
    return scenarios;
}

}  // namespace mouseover::testing_support
