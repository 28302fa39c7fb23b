// The demo program as a screen reader finds it: the real program on the
// test's X server, with an accessibility bus of the test's own, its tree read
// from another process through AT-SPI (atspi_tree.py).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktops/matrix.h"
#include "desktops/own_folder.h"
#include "frmMouseOverTest.h"
#include "support/gui_session.h"
#include "support/narrow.h"
#include "support/program.h"

namespace mouseover::qt_testing {
namespace {

namespace fs = std::filesystem;
using testing_support::Narrow;

struct AccessibleObject {
    int depth = 0;
    std::string role;
    std::string name;
};

std::string Shown(const std::vector<AccessibleObject>& objects)
{
    std::ostringstream out;
    for (const auto& o : objects) {
        out << std::string(2 * o.depth, ' ') << o.role << " '" << o.name << "'\n";
    }
    return out.str();
}

// A session bus and, on it, at-spi2-core's bus launcher, which starts the
// accessibility bus and its registry as a desktop session does.
class AccessibilityBus {
public:
    AccessibilityBus() : folder_("mouseover-a11y"), dir_(folder_.path())
    {
        const std::string bus = dir_ + "/bus";
        environment_ = {
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus},
            // Where the launcher puts the accessibility bus's socket.
            {"XDG_RUNTIME_DIR", dir_},
            {"AT_SPI_BUS_ADDRESS", ""},
            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
        };
        session_ = std::make_unique<Program>(
            MOUSEOVER_DBUS_DAEMON, environment_,
            std::vector<std::string>{"--session", "--nofork", "--nopidfile",
                                     "--address=unix:path=" + bus});
        ready_ = WaitUntil([&] { return fs::exists(bus); });
        if (!ready_) return;
        launcher_ = std::make_unique<Program>(MOUSEOVER_ATSPI_BUS_LAUNCHER, environment_,
                                              std::vector<std::string>{"--launch-immediately"});
    }
    // The launcher ends the accessibility bus, and the registry ends with the
    // session bus: nothing outlives the test.
    ~AccessibilityBus()
    {
        if (launcher_) launcher_->Terminate();
        if (session_) session_->Terminate();
    }

    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool ready() const { return ready_; }
    // For every process on this bus.
    const std::map<std::string, std::string>& environment() const { return environment_; }

    // The process's accessible tree, once its window has at least `children`
    // objects in it; empty if it never has.
    std::vector<AccessibleObject> TreeOf(pid_t pid, std::size_t children)
    {
        std::vector<AccessibleObject> tree;
        WaitUntil(
            [&] {
                tree = ReadTree(pid);
                return WindowOf(tree).size() >= children;
            },
            std::chrono::seconds(30));
        return tree;
    }

    // The objects at depth 2, under the first window of the application.
    static std::vector<AccessibleObject> WindowOf(const std::vector<AccessibleObject>& tree)
    {
        std::vector<AccessibleObject> children;
        bool inWindow = false;
        for (const auto& o : tree) {
            if (o.depth == 1) {
                if (inWindow) break;
                inWindow = true;
            } else if (inWindow && o.depth == 2) {
                children.push_back(o);
            }
        }
        return children;
    }

private:
    std::vector<AccessibleObject> ReadTree(pid_t pid)
    {
        Program reader(MOUSEOVER_PYTHON, environment_, {MOUSEOVER_ATSPI_TREE, std::to_string(pid)});
        std::vector<AccessibleObject> tree;
        if (reader.WaitForExit(std::chrono::seconds(20)) != 0) return tree;
        for (const std::string& line : reader.StdoutLines()) {
            std::istringstream fields(line);
            AccessibleObject o;
            std::string depth;
            std::getline(fields, depth, '\t');
            std::getline(fields, o.role, '\t');
            std::getline(fields, o.name);
            o.depth = std::stoi(depth);
            tree.push_back(o);
        }
        return tree;
    }

    desktops::OwnFolder folder_;  // outlives the buses
    std::string dir_;
    std::map<std::string, std::string> environment_;
    std::unique_ptr<Program> session_;
    std::unique_ptr<Program> launcher_;
    bool ready_ = false;
};

// The demo program on the bus, and its tree once all its controls are in it.
struct Demo {
    Demo()
    {
        if (!bus.ready()) return;
        auto environment = bus.environment();
        environment["DISPLAY"] = std::getenv("DISPLAY");
        program = std::make_unique<Program>(MOUSEOVER_PROGRAM, environment);
        tree = bus.TreeOf(program->pid(), app::frmMouseOverTest::Description().controls.size());
    }

    AccessibilityBus bus;
    std::unique_ptr<Program> program;
    std::vector<AccessibleObject> tree;
};

DESKTOP_TEST(ProgramAccessibility, TheWindowIsAFrameNamedByItsCaption, Needs(kXServer),
             ChangesWith(kWindowManager))
{
    Demo demo;
    ASSERT_TRUE(demo.bus.ready()) << "no session bus";
    const auto window = std::find_if(demo.tree.begin(), demo.tree.end(),
                                     [](const AccessibleObject& o) { return o.depth == 1; });
    ASSERT_NE(window, demo.tree.end()) << "the program shows no window:\n" << Shown(demo.tree);
    EXPECT_EQ(window->role, "frame");
    EXPECT_EQ(window->name, Narrow(app::frmMouseOverTest::Description().caption));
}

// A label's name is its text, whatever it says.
std::string Caption(std::u16string_view control)
{
    for (const auto& c : app::frmMouseOverTest::Description().controls) {
        if (c.name == control) return Narrow(c.text);
    }
    return "no such control";
}

struct NamedControl {
    std::u16string control;
    std::string role;
    std::string name;
};

DESKTOP_TEST(ProgramAccessibility, EveryControlHasTheNameAndRoleAScreenReaderSays, Needs(kXServer),
             ChangesWith(kWindowManager))
{
    const std::vector<NamedControl> expected = {
        {u"Picture1", "image", "Picture1"},
        {u"Check1", "check box", "Check1"},
        {u"Text1", "text", "Text1"},
        {u"txtEventLog", "text", "Event log"},
        {u"Command2", "button", "Stop Polling"},
        {u"Command1", "button", "Start Polling"},
        {u"Label2", "label", Caption(u"Label2")},
        {u"Label1", "label", Caption(u"Label1")},
    };
    // A control added to the window needs its row here.
    const auto& controls = app::frmMouseOverTest::Description().controls;
    ASSERT_EQ(expected.size(), controls.size());
    for (const auto& c : controls) {
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                                [&](const NamedControl& row) { return row.control == c.name; }))
            << Narrow(c.name) << " has no row";
    }

    Demo demo;
    ASSERT_TRUE(demo.bus.ready()) << "no session bus";
    const std::vector<AccessibleObject> children = AccessibilityBus::WindowOf(demo.tree);
    ASSERT_EQ(children.size(), controls.size()) << Shown(demo.tree);
    for (const auto& child : children) {
        EXPECT_FALSE(child.name.empty()) << "a " << child.role << " has no name";
    }
    for (const auto& row : expected) {
        SCOPED_TRACE(Narrow(row.control));
        const auto found = std::count_if(children.begin(), children.end(), [&](const auto& o) {
            return o.role == row.role && o.name == row.name;
        });
        EXPECT_EQ(found, 1) << Shown(demo.tree);
    }
}

}  // namespace
}  // namespace mouseover::qt_testing
