#include "x11/private_xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "x11/x_client.h"

namespace mouseover::x11_testing {

namespace {

// The child's output goes nowhere: the servers are chatty. It ends with the
// test that started it, however that ends, and by SIGTERM, on which an X
// server removes its socket and lock file as it goes.
[[noreturn]] void Exec(const char* file, const char* const* argv)
{
    // Set in the child after the fork, because a fork clears it, while the execvp below keeps it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(file, const_cast<char* const*>(argv));
    // Reached only if execvp failed. _exit skips the exit handlers and stream buffers copied from
    // the test process, which would otherwise run or be written twice.
    _exit(127);
}

// Asked to end, then made to if it has not within a few seconds.
void Stop(pid_t& pid)
{
    // A pid of -1 means nothing to stop. Passed to kill it would signal every process this user
    // may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // waitpid gives 0 while the child still runs; a collected child or an error ends the loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes a second Stop do nothing, as when End is called early and the destructor calls it
    // again.
    pid = -1;
}

// A run of the whole suite names a file in MOUSEOVER_TEST_X_SERVERS where
// each X server it starts goes, display, pid and when (in nanoseconds since
// the epoch: its socket's file is no newer), so that at its end it can tell
// its servers' files from those of other servers on the machine.
void Record(const std::string& number, pid_t pid)
{
    const char* record = std::getenv("MOUSEOVER_TEST_X_SERVERS");
    if (record == nullptr || *record == '\0') return;
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const std::string line =
        number + " " + std::to_string(pid) + " " + std::to_string(now.count()) + "\n";
    // One write to a file opened for appending: lines of servers started
    // at once stay whole.
    const int fd = open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const bool written =
        fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (fd >= 0) close(fd);
    if (!written) throw std::runtime_error(std::string("cannot record the X server in ") + record);
}

std::string TempDir(const char* prefix)
{
    std::string dir = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return dir;
}

}  // namespace

// An unset variable leaves its default, 96 DPI or no window manager. A window manager other than
// "openbox" counts as none.
Desktop Desktop::FromEnvironment()
{
    Desktop desktop;
    if (const char* dpi = std::getenv("MOUSEOVER_TEST_DPI")) desktop.dpi = std::atoi(dpi);
    if (const char* wm = std::getenv("MOUSEOVER_TEST_WM")) {
        desktop.windowManager = std::string(wm) == "openbox";
    }
    return desktop;
}

PrivateXvfb::PrivateXvfb(const Desktop& desktop)
{
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string dpi = std::to_string(desktop.dpi);
        const char* const argv[] = {"Xvfb",      "-displayfd",   fd.c_str(), "-screen",
                                    "0",         "1280x1024x24", "-dpi",     dpi.c_str(),
                                    "-nolisten", "tcp",          "-noreset", nullptr};
        Exec("Xvfb", argv);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    while (true) {
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        End();
        throw std::runtime_error("Xvfb did not start (is it installed? scripts/setup.sh)");
    }
    display_ = ":" + number;
    try {
        Record(number, pid_);
    } catch (...) {
        End();
        throw;
    }

    // Desktops tell Qt their scale through this resource, not the server's DPI.
    XClient(display_).SetRootResources("Xft.dpi:\t" + std::to_string(desktop.dpi) + "\n");
    if (desktop.windowManager) StartWindowManager();
}

void PrivateXvfb::StartWindowManager()
{
    // A home of its own: the window manager reads and writes its settings there.
    home_ = TempDir("mouseover-wm");
    windowManager_ = fork();
    if (windowManager_ < 0) throw std::runtime_error("fork failed");
    if (windowManager_ == 0) {
        // Set in the child only, so the test process keeps its own display and home.
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ + "/cache").c_str(), 1);
        const char* const argv[] = {"openbox", "--sm-disable", nullptr};
        Exec("openbox", argv);
    }
    XClient client(display_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Both are needed: the first looks only for a mark on the root window, the second shows that a
    // new window really is taken over.
    while (!client.WindowManagerRunning() || !client.WindowManagerManagesNewWindows()) {
        if (waitpid(windowManager_, nullptr, WNOHANG) == windowManager_) {
            // The waitpid above has collected it, so no later Stop may signal this pid.
            windowManager_ = -1;
            throw std::runtime_error("openbox did not start (is it installed? scripts/setup.sh)");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("openbox did not take over the screen");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateXvfb::~PrivateXvfb()
{
    // The window manager writes in its home, so it must have ended before the folder is removed.
    End();
    if (!home_.empty()) std::filesystem::remove_all(home_);
}

void PrivateXvfb::End()
{
    // The window manager goes first, while the server it is a client of still runs.
    Stop(windowManager_);
    Stop(pid_);
}

// xvfb_ is declared first and so is up, its display number known, before the body runs.
PrivateDisplay::PrivateDisplay(const Desktop& desktop)
    : xvfb_(desktop), runtimeDir_(TempDir("mouseover-qt"))
{
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    // A toolkit that prefers Wayland when offered it would otherwise open its windows on the real
    // desktop.
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay()
{
    std::filesystem::remove_all(runtimeDir_);
}

}  // namespace mouseover::x11_testing
