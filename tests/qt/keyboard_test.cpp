// The keyboard on the real window: Tab and Shift+Tab pressed as keys of the
// X server, the focus read back from the toolkit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <string>
#include <vector>

#include "support/gui_session.h"

namespace mouseover::qt_testing {
namespace {

struct FocusStep {
    std::string from;
    bool backwards;  // Shift+Tab
    std::string to;
};

// Tab-index order, wrapping; the labels never take the focus.
const std::vector<FocusStep> kFocusSteps = {
    {"Command1", false, "Command2"},   {"Command2", false, "txtEventLog"},
    {"txtEventLog", false, "Text1"},   {"Text1", false, "Check1"},
    {"Check1", false, "Picture1"},     {"Picture1", false, "Command1"},
    {"Command1", true, "Picture1"},    {"Picture1", true, "Check1"},
    {"Check1", true, "Text1"},         {"Text1", true, "txtEventLog"},
    {"txtEventLog", true, "Command2"}, {"Command2", true, "Command1"},
};

QWidget* Control(const std::string& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = top->findChild<QWidget*>(QString::fromStdString(name))) return found;
    }
    return nullptr;
}

TEST(Keyboard, TabAndShiftTabMoveTheFocusInTabOrder)
{
    GuiSession::Run([](GuiSession& s) {
        ASSERT_TRUE(s.TakeKeyboard());
        EXPECT_TRUE(s.WaitForFocus("Command1"))
            << "the first control in tab order starts with the focus, not " << s.FocusedControl();
        for (const FocusStep& step : kFocusSteps) {
            const std::string key = step.backwards ? "Shift+Tab" : "Tab";
            SCOPED_TRACE(key + " from " + step.from);
            s.OnGui([&] { Control(step.from)->setFocus(Qt::OtherFocusReason); });
            ASSERT_TRUE(s.WaitForFocus(step.from));
            if (step.backwards) {
                s.user().PressChord("Shift_L", "Tab");
            } else {
                s.user().Press("Tab");
            }
            EXPECT_TRUE(s.WaitForFocus(step.to))
                << "the focus went to " << s.FocusedControl() << ", not " << step.to;
        }
        EXPECT_EQ(s.Log(), "") << "a Tab must not go into the log";
    });
}

}  // namespace
}  // namespace mouseover::qt_testing
