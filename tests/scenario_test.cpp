// The hover scenarios' reader: what it makes of a file, and the faults it
// names by their line.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace mouseover {
namespace {

using testing_support::ReadScenarios;
using testing_support::Scenario;
using testing_support::ScenarioStep;

// The only places that Read lets a step name. Label9, in the faults below, must stay out of this
// list, or its case would end in the fault of an unclosed scenario instead.
const std::vector<std::string> kPlaces = {"Command1", "Label1", "background"};

// Feeds the text to the reader as if it were a file called hover.txt, which is why every expected
// position starts with that name. Nothing is read from disk.
std::vector<Scenario> Read(const std::string& text)
{
    std::istringstream in(text);
    return ReadScenarios(in, "hover.txt", kPlaces);
}

TEST(ScenarioReader, ReadsEachStepsActionPlaceAndLines)
{
    const auto scenarios = Read(
        "# a comment\n"
        "\n"
        "scenario First\n"
        "  click Command1 | MouseOver: Command1\n"
        "move Label1|MouseExit: Command1 ;  MouseOver: x  \n"
        "move background |\n"
        "type abc |\n"
        "close | exits\n"
        "scenario Second_2\n"
        "close | exits\n");
    ASSERT_EQ(scenarios.size(), 2u);
    EXPECT_EQ(scenarios[0].name, "First");
    EXPECT_EQ(scenarios[1].name, "Second_2");
    const std::vector<ScenarioStep>& steps = scenarios[0].steps;
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].action, ScenarioStep::Action::Click);
    EXPECT_EQ(steps[0].place, "Command1");
    EXPECT_EQ(steps[0].lines, std::vector<std::string>{"MouseOver: Command1"});
    // The step's indentation is trimmed away, while the rest of the line is kept as written.
    EXPECT_EQ(steps[0].where, "hover.txt:4: click Command1 | MouseOver: Command1");
    EXPECT_EQ(steps[1].action, ScenarioStep::Action::Move);
    EXPECT_EQ(steps[1].place, "Label1");
    EXPECT_EQ(steps[1].lines, (std::vector<std::string>{"MouseExit: Command1", "MouseOver: x"}));
    // Each line gets its own CR LF, the last one too, and the space round the semicolon is gone.
    EXPECT_EQ(steps[1].Adds(), "MouseExit: Command1\r\nMouseOver: x\r\n");
    EXPECT_EQ(steps[2].place, "background");
    EXPECT_TRUE(steps[2].lines.empty());
    EXPECT_EQ(steps[2].Adds(), "");
    EXPECT_EQ(steps[3].action, ScenarioStep::Action::Type);
    EXPECT_EQ(steps[3].text, "abc");
    EXPECT_EQ(steps[3].Adds(), "abc");
    EXPECT_EQ(steps[4].action, ScenarioStep::Action::Close);
    EXPECT_EQ(scenarios[1].steps.size(), 1u);
}

// One faulty input and the whole message it must give. The name becomes part of the test's name,
// so it has to be unique here and made of letters, digits and underscores.
struct FaultCase {
    std::string name;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
    // bytes of the struct.
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::string error;
};

class ScenarioFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ScenarioFault, IsNamedWithItsLine)
{
    try {
        Read(GetParam().text);
        // FAIL returns from the test body, so a text that reads well is reported here once. An
        // exception of another type passes the handler by, and GoogleTest fails the test for it.
        FAIL() << "read without a fault";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ScenarioReader, ScenarioFault,
    ::testing::Values(
        FaultCase{"NoScenario", "# nothing\n", "hover.txt:1: no scenario"},
        FaultCase{"StepFirst", "move Label1 |\n",
                  "hover.txt:1: a step before any \"scenario NAME\""},
        FaultCase{"NameOfTwoWords", "scenario a b\n",
                  "hover.txt:1: a scenario's name is one word of letters, digits and _"},
        FaultCase{"NoName", "scenario\n",
                  "hover.txt:1: a scenario's name is one word of letters, digits and _"},
        FaultCase{"SameNameTwice", "scenario A\nclose | exits\nscenario A\n",
                  "hover.txt:3: a second scenario called A"},
        FaultCase{"NotClosed", "scenario A\nmove Label1 |\nscenario B\nclose | exits\n",
                  "hover.txt:3: scenario A does not end with \"close | exits\""},
        FaultCase{"NotClosedAtTheEnd", "scenario A\nmove Label1 |\n",
                  "hover.txt:2: scenario A does not end with \"close | exits\""},
        FaultCase{"StepAfterClosing", "scenario A\nclose | exits\nmove Label1 |\n",
                  "hover.txt:3: a step after the window closed"},
        FaultCase{"NoBar", "scenario A\nmove Label1\n",
                  "hover.txt:2: a step is \"ACTION | LINES\", with one |"},
        FaultCase{"TwoBars", "scenario A\nmove Label1 | a | b\n",
                  "hover.txt:2: a step is \"ACTION | LINES\", with one |"},
        FaultCase{"UnknownPlace", "scenario A\nmove Label9 |\n",
                  "hover.txt:2: no place called 'Label9'"},
        FaultCase{"NoPlace", "scenario A\nclick |\n", "hover.txt:2: no place called ''"},
        FaultCase{"UnknownAction", "scenario A\njump Label1 |\n",
                  "hover.txt:2: no action called 'jump'"},
        FaultCase{"TypingNothing", "scenario A\ntype |\n",
                  "hover.txt:2: type takes lowercase letters"},
        FaultCase{"TypingCapitals", "scenario A\ntype Abc |\n",
                  "hover.txt:2: type takes lowercase letters"},
        FaultCase{"ClosingWithLines", "scenario A\nclose | MouseExit: Command1\n",
                  "hover.txt:2: closing is \"close | exits\""},
        FaultCase{"EmptyLine", "scenario A\nmove Label1 | a;; b\n",
                  "hover.txt:2: an empty line between two ;"},
        FaultCase{"EmptyLastLine", "scenario A\nmove Label1 | a;\n",
                  "hover.txt:2: an empty line between two ;"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mouseover
