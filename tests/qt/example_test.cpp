// The Qt example, built against the installed package, with static and with
// shared libraries, run on the test's X server: the names it logs as the real
// pointer goes over its controls, one of them inside a group box, and over a
// label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktops/x_client.h"
#include "support/gui_session.h"
#include "support/program.h"

namespace mouseover::qt_testing {
namespace {

// Where the example puts its controls, in its window's own pixels.
const std::map<std::string, ScreenPoint> kPlaces = {
    {"greetButton", {80, 25}}, {"nameEdit", {80, 65}},   {"optionsGroup", {240, 100}},
    {"loudCheck", {240, 55}},  {"hintLabel", {80, 105}}, {"background", {80, 150}},
};

struct Step {
    std::string place;
    std::vector<std::string> adds;
};

const std::vector<Step> kPath = {
    {"greetButton", {"MouseOver: greetButton"}},
    {"optionsGroup", {"MouseExit: greetButton", "MouseOver: optionsGroup"}},
    {"loudCheck", {"MouseExit: optionsGroup", "MouseOver: loudCheck"}},
    {"hintLabel", {"MouseExit: loudCheck"}},
    {"nameEdit", {"MouseOver: nameEdit"}},
    {"background", {"MouseExit: nameEdit"}},
};

// The builds of the example to run: those the package test makes
// (MOUSEOVER_CONSUMER_DIR/VARIANT/examples), or those MOUSEOVER_EXAMPLE_VARIANTS
// names, as for the example built against the installed Debian package.
std::vector<std::string> Variants()
{
    std::vector<std::string> variants;
    std::istringstream names(std::getenv("MOUSEOVER_EXAMPLE_VARIANTS") != nullptr
                                 ? std::getenv("MOUSEOVER_EXAMPLE_VARIANTS")
                                 : "static shared");
    for (std::string name; names >> name;) variants.push_back(name);
    return variants;
}

class QtExample : public testing::TestWithParam<std::string> {};

TEST_P(QtExample, LogsTheControlsUnderThePointer)
{
    const char* builds = std::getenv("MOUSEOVER_CONSUMER_DIR");
    ASSERT_NE(builds, nullptr) << "run through ctest, after installed_package_consumer";
    XClient user;
    Program example(std::string(builds) + "/" + GetParam() + "/examples/mouseover-qt-example", {});
    std::optional<XWindow> window;
    ASSERT_TRUE(WaitUntil([&] {
        return (window = user.FindTopLevel("MouseOver Qt example")).has_value();
    })) << testing::PrintToString(example.StderrLines());
    const ScreenRect frame = user.RectOf(*window);

    std::vector<std::string> log;
    for (const Step& step : kPath) {
        const ScreenPoint at = kPlaces.at(step.place);
        user.MovePointer({frame.left + at.x, frame.top + at.y});
        log.insert(log.end(), step.adds.begin(), step.adds.end());
        // A step that adds nothing must stay quiet for several passes.
        if (step.adds.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(WaitUntil([&] { return example.StdoutLines() == log; }))
            << "over " << step.place << ": " << testing::PrintToString(example.StdoutLines());
    }
    user.RequestClose(*window);
    EXPECT_EQ(example.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Installed, QtExample, testing::ValuesIn(Variants()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace mouseover::qt_testing
