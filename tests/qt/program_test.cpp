// The real program as a process of its own: how it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/frmMouseOverTest.h"
#include "support/gui_session.h"
#include "support/private_xvfb.h"
#include "support/x_client.h"

extern char** environ;

namespace qt_testing {
namespace {

namespace fs = std::filesystem;

class Program {
public:
    // The environment is this process's, with `changes` applied; an empty
    // value removes the variable.
    explicit Program(const std::map<std::string, std::string>& changes)
        : stderrPath_(fs::temp_directory_path() / ("mouseover-stderr-" + std::to_string(getpid()) +
                                                   "-" + std::to_string(counter_++)))
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (changes.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
        }
        for (const auto& [name, value] : changes) {
            if (!value.empty()) env.push_back(name + "=" + value);
        }
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string path = MOUSEOVER_PROGRAM;
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove(stderrPath_);
    }

    // The exit code, 128 + signal when killed, nullopt while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        std::optional<int> code;
        WaitUntil(
            [&] {
                int status = 0;
                if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
                pid_ = -1;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            deadline);
        return code;
    }

    std::vector<std::string> StderrLines() const
    {
        std::ifstream in(stderrPath_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    static inline int counter_ = 0;
    pid_t pid_ = -1;
    fs::path stderrPath_;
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
    const auto before = user.Pixels(firstLines);
    user.Click(w.Centre(u"Command1"));
    return WaitUntil([&] { return user.Pixels(firstLines) != before; });
}

std::string Display()
{
    return std::getenv("DISPLAY");
}

TEST(Program, WithoutADisplaySaysSoInOneLineAndFails)
{
    Program program({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    const auto code = program.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    EXPECT_LT(*code, 128) << "ended by a signal";
    const auto lines = program.StderrLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
}

class ClosingTheWindow : public testing::TestWithParam<bool> {};

TEST_P(ClosingTheWindow, EndsTheProgram)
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

TEST(Program, LosingTheXServerEndsItWithOneLine)
{
    PrivateXvfb server;
    Program program({{"DISPLAY", server.display()}});
    {
        XClient user(server.display());
        const auto window = WaitForWindow(user);
        ASSERT_TRUE(window);
        ASSERT_TRUE(StartPolling(user, *window));
    }
    server.Kill();
    const auto code = program.WaitForExit();
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    EXPECT_LT(*code, 128) << "ended by a signal";
    const auto lines = program.StderrLines();
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("X server"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace qt_testing
