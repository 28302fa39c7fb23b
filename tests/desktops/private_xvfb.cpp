#include "desktops/private_xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktops/x_client.h"

namespace mouseover::x11_testing {

namespace {

// The servers are chatty: their output goes nowhere. Each ends with the test
// that started it, however that ends, and by SIGTERM, on which an X server
// removes its socket and lock file as it goes.
desktops::ChildProcess::Options Quiet(std::vector<std::string> argv)
{
    desktops::ChildProcess::Options options;
    options.argv = std::move(argv);
    options.output = options.errors = "/dev/null";
    options.deathSignal = SIGTERM;
    return options;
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

}  // namespace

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
    // Left open across exec for the server, which writes its display number
    // there once it accepts connections.
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    try {
        server_ = desktops::ChildProcess(
            Quiet({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                   "-dpi", std::to_string(desktop.dpi), "-nolisten", "tcp", "-noreset"}));
    } catch (const desktops::StartFailure&) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error("Xvfb did not start (is it installed? scripts/setup.sh)");
    }
    close(fds[1]);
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
        Record(number, server_.pid());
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
    home_.emplace("mouseover-wm");
    const std::string& home = home_->path();
    desktops::ChildProcess::Options options = Quiet({"openbox", "--sm-disable"});
    options.environment = desktops::ChildProcess::EnvironmentWith({
        {"DISPLAY", display_},
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/config"},
        {"XDG_CACHE_HOME", home + "/cache"},
    });
    try {
        windowManager_ = desktops::ChildProcess(options);
    } catch (const desktops::StartFailure&) {
        throw std::runtime_error("openbox did not start (is it installed? scripts/setup.sh)");
    }
    XClient client(display_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!client.WindowManagerRunning() || !client.WindowManagerManagesNewWindows()) {
        if (windowManager_.Wait(std::chrono::milliseconds(0))) {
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
    End();
}

void PrivateXvfb::End()
{
    windowManager_.Stop();
    server_.Stop();
}

PrivateDisplay::PrivateDisplay(const Desktop& desktop) : xvfb_(desktop), runtimeDir_("mouseover-qt")
{
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtimeDir_.path().c_str(), 1);
}

}  // namespace mouseover::x11_testing
