// The real program as a process of its own: how it ends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktops/desktop.h"
#include "frmMouseOverTest.h"
#include "support/gui_session.h"
#include "support/program.h"
#if MOUSEOVER_DESKTOPS_SWAY
#include "desktops/headless_sway.h"
#include "desktops/virtual_pointer.h"
#endif
#include "desktops/matrix.h"
#include "desktops/own_folder.h"
#include "desktops/private_xvfb.h"
#include "desktops/x_client.h"

namespace mouseover::qt_testing {
namespace {

namespace fs = std::filesystem;
using x11_testing::PrivateXvfb;

// The demo program, which must read no command line.
class Program : public qt_testing::Program {
public:
    explicit Program(const std::map<std::string, std::string>& changes,
                     std::vector<std::string> arguments = {})
        : qt_testing::Program(MOUSEOVER_PROGRAM, changes, std::move(arguments))
    {
    }
};

// The program's window as another client sees it, its controls placed by
// their twips at the window's own scale.
struct ProgramWindow {
    XWindow window = 0;
    ScreenRect rect;

    ScreenPoint Centre(std::u16string_view control) const { return RectOf(control).Centre(); }
    ScreenRect RectOf(std::u16string_view control) const
    {
        const auto& form = app::frmMouseOverTest::Description();
        const double scale = rect.width / (form.clientWidth / 1.0);
        for (const auto& c : form.controls) {
            if (c.name != control) continue;
            const auto px = [scale](int twips) {
                return static_cast<int>(std::lround(twips * scale));
            };
            return {rect.left + px(c.left), rect.top + px(c.top), px(c.width), px(c.height)};
        }
        return {};
    }
};

std::optional<ProgramWindow> WaitForWindow(XClient& user)
{
    const auto& caption = app::frmMouseOverTest::Description().caption;
    const std::string title(caption.begin(), caption.end());
    std::optional<ProgramWindow> found;
    WaitUntil([&] {
        if (const auto window = user.FindTopLevel(title)) found = {*window, user.RectOf(*window)};
        return found.has_value();
    });
    return found;
}

// Clicks Start Polling with the pointer resting there, and waits until the
// first MouseOver line shows in the log.
bool StartPolling(XClient& user, const ProgramWindow& w)
{
    const ScreenRect log = w.RectOf(u"txtEventLog");
    const ScreenRect firstLines{log.left + 4, log.top + 4, log.width - 8, 40};
    // The empty log once drawn, all one colour: its first paint is no line.
    std::vector<unsigned long> before;
    const bool drawn = WaitUntil([&] {
        before = user.Pixels(firstLines);
        return !before.empty() && before.front() != 0 &&
               std::all_of(before.begin(), before.end(),
                           [&](unsigned long p) { return p == before.front(); });
    });
    if (!drawn) return false;
    user.Click(w.Centre(u"Command1"));
    return WaitUntil([&] { return user.Pixels(firstLines) != before; });
}

std::string Display()
{
    return std::getenv("DISPLAY");
}

// A Unix socket that nothing listens on any more, as a compositor that has
// gone leaves behind.
class StaleSocket {
public:
    StaleSocket()
        : dir_(fs::temp_directory_path() / ("mouseover-wayland-" + std::to_string(getpid())))
    {
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::owner_all);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (dir_ / "wayland-0").string();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        close(fd);
    }
    ~StaleSocket() { fs::remove_all(dir_); }
    std::string dir() const { return dir_.string(); }

private:
    fs::path dir_;
};

struct StartUpCase {
    std::string name;
    // Applied to the environment of a test with a reachable X display; "dir"
    // in a value stands for the stale socket's folder.
    std::map<std::string, std::string> environment;
    std::string said;  // part of the one line
    friend void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }
};

class StartUpWithoutADisplay : public testing::TestWithParam<StartUpCase> {};

// Nowhere to open the window: one line of ours, status 1, never a signal.
TEST_P(StartUpWithoutADisplay, SaysWhyInOneLineAndFails)
{
    const StaleSocket stale;
    std::map<std::string, std::string> environment;
    for (auto [name, value] : GetParam().environment) {
        if (value.starts_with("dir")) value.replace(0, 3, stale.dir());
        environment[name] = value;
    }
    Program program(environment);
    const auto code = program.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1) << (*code >= 128 ? "ended by a signal" : "");
    const auto lines = program.StderrLines();
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(GetParam().said), std::string::npos) << lines[0];
}

// A display number that no server of these tests takes.
const std::string kDeadDisplay = ":64999";

INSTANTIATE_TEST_SUITE_P(
    Program, StartUpWithoutADisplay,
    testing::Values(
        StartUpCase{
            "NoDisplayAtAll", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "DISPLAY is not set"},
        StartUpCase{"UnreachableXDisplay",
                    {{"DISPLAY", kDeadDisplay}, {"WAYLAND_DISPLAY", ""}},
                    "X display '" + kDeadDisplay + "' cannot be reached"},
        StartUpCase{"StaleWaylandSocket",
                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "dir"}},
                    "Wayland display 'wayland-0' does not answer"},
        StartUpCase{"UnreachableXDisplayAndStaleWaylandSocket",
                    {{"DISPLAY", kDeadDisplay},
                     {"WAYLAND_DISPLAY", "dir/wayland-0"},
                     {"XDG_RUNTIME_DIR", "dir"}},
                    "does not answer"},
        StartUpCase{"WaylandSocketMissing",
                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", "dir"}},
                    "Wayland display 'wayland-9' does not answer"},
        // Qt's own variable is obeyed; what it names cannot start here.
        StartUpCase{"QtPlatformChosenButUnreachable",
                    {{"DISPLAY", kDeadDisplay}, {"QT_QPA_PLATFORM", "xcb"}},
                    "Qt cannot start on platform 'xcb'"},
        StartUpCase{"QtPlatformUnknown",
                    {{"QT_QPA_PLATFORM", "no-such-platform"}},
                    "Qt cannot start on platform 'no-such-platform'"}),
    [](const auto& info) { return info.param.name; });

class ClosingTheWindow : public testing::TestWithParam<bool> {};

DESKTOP_TEST_P(ClosingTheWindow, EndsTheProgram, Needs(kXServer), ChangesWith(kWindowManager))
{
    const bool polling = GetParam();
    XClient user;
    Program program({{"DISPLAY", Display()}});
    const auto window = WaitForWindow(user);
    ASSERT_TRUE(window);
    if (polling) {
        ASSERT_TRUE(StartPolling(user, *window)) << "no MouseOver line appeared";
    }
    user.RequestClose(window->window);
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(program.StderrLines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Program, ClosingTheWindow, testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "WhilePolling" : "WhileIdle";
                         });

// On Wayland the compositor's close ends it too: Qt's display, destroyed
// right after the window, may otherwise wait for ever at the end.
DESKTOP_TEST(Program, ClosedOnWaylandEndsWithNothingSaid, Needs(kSway), ChangesWith(kScale))
{
    Program program({});
    const auto& caption = app::frmMouseOverTest::Description().caption;
    const WindowId id{0, std::string(caption.begin(), caption.end()),
                      static_cast<int>(program.pid())};
    ASSERT_TRUE(WaitUntil([&] { return TheDesktop().ContentOf(id).has_value(); }))
        << "no window: " << testing::PrintToString(program.StderrLines());
    TheDesktop().RequestClose(id);
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(program.StderrLines(), std::vector<std::string>{});
}

// The program reads no command line: what Qt would take from it is ignored,
// and the window opens on DISPLAY all the same.
struct CommandLineCase {
    std::string name;
    std::vector<std::string> arguments;
    friend void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, IsIgnored)
{
    XClient user;
    Program program({{"DISPLAY", Display()}}, GetParam().arguments);
    const auto window = WaitForWindow(user);
    ASSERT_TRUE(window) << "no window on " << Display();
    user.RequestClose(window->window);
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(program.StderrLines(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Program, CommandLine,
    testing::Values(CommandLineCase{"QtDisplayOption", {"-display", kDeadDisplay}},
                    CommandLineCase{"QtPlatformOption", {"-platform", "offscreen"}},
                    CommandLineCase{"OtherQtOptions", {"-reverse", "-style", "windows", "file"}}),
    [](const auto& info) { return info.param.name; });

// An environment that names no locale, where Qt 6.5 and later would warn in
// several lines that the character type is not UTF-8.
std::map<std::string, std::string> WithoutALocale(std::map<std::string, std::string> changes)
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) changes[variable] = "";
    return changes;
}

DESKTOP_TEST(Program, SaysNothingWhereNoLocaleIsSet, Needs(kXServer), ChangesWith(kWindowManager))
{
    XClient user;
    Program program(WithoutALocale({{"DISPLAY", Display()}}));
    const auto window = WaitForWindow(user);
    ASSERT_TRUE(window) << testing::PrintToString(program.StderrLines());
    user.RequestClose(window->window);
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(program.StderrLines(), std::vector<std::string>{});
}

// What the clipboard holds, as another program pastes it.
std::string Clipboard()
{
    std::string text;
    if (FILE* paste = popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
        char chunk[4096];
        for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, paste)) > 0;) text.append(chunk, n);
        pclose(paste);
    }
    return text;
}

// The program as a user meets it, built here or installed from its package
// (MOUSEOVER_PROGRAM_UNDER_TEST): a pointer path, then the whole log selected
// and copied from the real control, as the user would.
DESKTOP_TEST(Program, LogsAPointerPathThatCanBeCopied, Needs(kXServer), ChangesWith(kWindowManager))
{
    const char* installed = std::getenv("MOUSEOVER_PROGRAM_UNDER_TEST");
    XClient user;
    qt_testing::Program program(installed != nullptr ? installed : MOUSEOVER_PROGRAM,
                                {{"DISPLAY", Display()}});
    const auto window = WaitForWindow(user);
    ASSERT_TRUE(window) << testing::PrintToString(program.StderrLines());
    ASSERT_TRUE(StartPolling(user, *window)) << "no MouseOver line appeared";
    for (const auto* control : {u"Label1", u"Text1", u"txtEventLog"}) {
        user.MovePointer(window->Centre(control));
        // Several passes, whatever the machine's load.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const std::string expected =
        "MouseOver: Command1\nMouseExit: Command1\nMouseOver: Text1\nMouseExit: Text1\n"
        "MouseOver: txtEventLog\n";
    // Clicks further apart than a double click's, so that none selects a line.
    std::string copied;
    for (int attempt = 0; attempt < 10 && copied != expected; ++attempt) {
        user.Click(window->Centre(u"txtEventLog"));
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        user.PressChord("Control_L", "a");
        user.PressChord("Control_L", "c");
        WaitUntil([&] { return (copied = Clipboard()) == expected; }, std::chrono::seconds(1));
    }
    EXPECT_EQ(copied, expected);
    user.RequestClose(window->window);
    EXPECT_EQ(program.WaitForExit(), 0);
}

void LoseTheXServer(std::map<std::string, std::string> changes)
{
    PrivateXvfb server;
    changes["DISPLAY"] = server.display();
    Program program(changes);
    {
        XClient user(server.display());
        const auto window = WaitForWindow(user);
        ASSERT_TRUE(window);
        ASSERT_TRUE(StartPolling(user, *window));
    }
    server.End();
    const auto code = program.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    EXPECT_LT(*code, 128) << "ended by a signal";
    const auto lines = program.StderrLines();
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("X server"), std::string::npos) << lines[0];
}

DESKTOP_TEST(Program, LosingTheXServerEndsItWithOneLine, Needs(kXServer),
             ChangesWith(kWindowManager))
{
    LoseTheXServer({});
}

// Qt's messages from its start are held back until it has started, and then
// shown: with no locale set there is none.
DESKTOP_TEST(Program, LosingTheXServerWhereNoLocaleIsSetEndsItWithOneLine, Needs(kXServer),
             ChangesWith(kWindowManager))
{
    LoseTheXServer(WithoutALocale({}));
}

// In a Wayland session the program runs on Wayland, though X is there too;
// when the compositor goes, it ends with one line.
TEST(Program, OnWaylandRunsNativelyAndLosingTheCompositorEndsItWithOneLine)
{
#if !MOUSEOVER_DESKTOPS_SWAY
    GTEST_SKIP() << "the tests' desktops were built without sway";
#else
    wayland_testing::HeadlessSway sway({}, "for_window [title=\".*\"] floating enable");
    const wayland_testing::Output& output = sway.output();
    wayland_testing::VirtualPointer hand(sway.socket(), output.layoutWidth(),
                                         output.layoutHeight());
    const desktops::OwnFolder runtime("mouseover-runtime");
    Program program({{"DISPLAY", Display()},
                     {"WAYLAND_DISPLAY", sway.socket()},
                     {"XDG_RUNTIME_DIR", runtime.path()},
                     {"XDG_SESSION_TYPE", ""},
                     {"QT_QPA_PLATFORM", ""}});
    const auto& caption = app::frmMouseOverTest::Description().caption;
    const WindowId id{0, std::string(caption.begin(), caption.end()),
                      static_cast<int>(program.pid())};
    std::optional<ScreenRect> content;
    ASSERT_TRUE(WaitUntil([&] { return (content = ContentIn(sway, id)).has_value(); }))
        << "no window on sway: " << testing::PrintToString(program.StderrLines());
    const ProgramWindow window{0, *content};
    const ScreenPoint start = window.Centre(u"Command1");
    // Clicked once the window takes the pointer, which it may not at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hand.Click({start.x, start.y});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ScreenPoint text = window.Centre(u"Text1");
    hand.MoveTo({text.x, text.y});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sway.End();
    const auto code = program.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
    const auto lines = program.StderrLines();
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("lost the connection to the Wayland compositor"), std::string::npos)
        << lines[0];
#endif
}

}  // namespace
}  // namespace mouseover::qt_testing
