// The keyboard on the real window: keys pressed as keys of the X server, the
// focus and the text read back from the toolkit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "desktops/matrix.h"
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

DESKTOP_TEST(Keyboard, TabAndShiftTabMoveTheFocusInTabOrder, Needs(kXServer),
             ChangesWith(kWindowManager | kScale))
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

// Text the user gives a text box, or the log's own lines, that a key took
// away: a table of what is in the control, what the user does, and what must
// be there after.
struct KeepCase {
    std::string name;
    friend void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }
    std::string control;
    // Fills the control; returns the text it then holds.
    std::function<std::string(GuiSession&)> fill;
    std::function<void(XClient&)> keys;
    // What the control holds after the keys, from what it held before.
    std::function<std::string(const std::string&)> after;
};

std::string Text(GuiSession& s, const std::string& control)
{
    std::u16string text;
    s.OnGui([&] { text = s.window().Text(std::u16string(control.begin(), control.end())); });
    return {text.begin(), text.end()};
}

// A few of the detector's lines, polling stopped, and the user's typing after them.
std::string LinesThenTyping(GuiSession& s)
{
    s.Click("Command1");
    if (!s.WaitForLog({"MouseOver: Command1"})) return "no polling";
    s.MoveTo("txtEventLog");
    if (!s.WaitForLog({"MouseOver: Command1", "MouseExit: Command1", "MouseOver: txtEventLog"})) {
        return "no polling over the log";
    }
    s.Click("Command2");
    if (!WaitUntil([&] { return s.startsReturned() == 1; })) return "polling did not stop";
    const std::string lines = s.Log();
    s.Click("txtEventLog");
    if (!s.WaitForFocus("txtEventLog")) return "the log has no focus";
    s.user().PressChord("Control_L", "End");
    s.user().Type("typed");
    WaitUntil([&] { return s.Log() == lines + "typed"; });
    return s.Log();
}

const std::string kLongPaste(40'000, 'x');

const std::vector<KeepCase> kKeepCases = {
    // The log's lines are the program's, not the user's edits: Undo takes back
    // the typing and nothing more. A letter typed after shows that every
    // Ctrl+Z was handled.
    {"UndoInTheLogTakesBackTypingButNoLine", "txtEventLog", LinesThenTyping,
     [](XClient& user) {
         for (int i = 0; i < 6; ++i) user.PressChord("Control_L", "z");
         user.Type("x");
     },
     [](const std::string& before) { return before.substr(0, before.size() - 5) + "x"; }},
    // Pasted over the whole of Text1, all of it stays.
    {"Text1KeepsAWholeLongPaste", "Text1",
     [](GuiSession& s) {
         s.OnGui([] { QGuiApplication::clipboard()->setText(QString::fromStdString(kLongPaste)); });
         s.Click("Text1");
         s.WaitForFocus("Text1");
         return Text(s, "Text1");
     },
     [](XClient& user) {
         user.PressChord("Control_L", "a");
         user.PressChord("Control_L", "v");
     },
     [](const std::string&) { return kLongPaste; }},
};

class KeysKeepText : public testing::TestWithParam<KeepCase> {};

DESKTOP_TEST_P(KeysKeepText, NoKeyLosesTheTextOfAControl, Needs(kXServer),
               ChangesWith(kWindowManager | kScale))
{
    GuiSession::Run([](GuiSession& s) {
        const KeepCase& c = GetParam();
        ASSERT_TRUE(s.TakeKeyboard());
        const std::string before = c.fill(s);
        ASSERT_TRUE(s.WaitForFocus(c.control)) << before;
        c.keys(s.user());
        const std::string expected = c.after(before);
        EXPECT_TRUE(WaitUntil([&] { return Text(s, c.control) == expected; }))
            << Text(s, c.control).size() << " characters, not " << expected.size() << ": "
            << Text(s, c.control).substr(0, 200);
    });
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeysKeepText, testing::ValuesIn(kKeepCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mouseover::qt_testing
