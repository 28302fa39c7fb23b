/*
 * Runs an X server as a child process and points this process's environment at it. The server
 * reports its display number through a pipe and the constructor blocks reading it, so a finished
 * PrivateXvfb has a server ready for clients. PrivateDisplay holds one as its first member, so the
 * server is up before DISPLAY is set from it; a GUI library has to connect after that.
 */
#include "support/private_xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qt_testing {

PrivateXvfb::PrivateXvfb()
{
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // If the parent kept its write end open, a child that died early would never cause end of
    // file, and the loop below would hang.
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
        // A constructor that throws runs no destructor, so the child is reaped here.
        Kill();
        throw std::runtime_error("Xvfb did not start (is it installed? scripts/setup.sh)");
    }
    display_ = ":" + number;
}

PrivateXvfb::~PrivateXvfb()
{
    Kill();
}

void PrivateXvfb::Kill()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

PrivateDisplay::PrivateDisplay()
    : runtimeDir_((std::filesystem::temp_directory_path() / "mouseover-qt-XXXXXX").string())
{
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // mkdtemp replaces the X's in place, so runtimeDir_ then names the real directory.
    if (mkdtemp(runtimeDir_.data()) != nullptr) {
        setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    } else {
        runtimeDir_.clear();
    }
}

PrivateDisplay::~PrivateDisplay()
{
    if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_);
}

}  // namespace qt_testing
