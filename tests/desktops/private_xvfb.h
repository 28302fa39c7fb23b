// An X server of the test's own, so that tests never move the pointer of the
// desktop they run on and never share one with a test running beside them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "desktops/child_process.h"
#include "desktops/own_folder.h"

namespace mouseover::x11_testing {

// How the private server looks to the program: the DPI that desktops hand
// Qt through the Xft.dpi resource, and whether a window manager frames its
// windows.
struct Desktop {
    int dpi = 96;
    bool windowManager = false;

    // From MOUSEOVER_TEST_DPI and MOUSEOVER_TEST_WM=openbox, which the suites
    // that run at another scale or under a window manager set.
    static Desktop FromEnvironment();
};

class PrivateXvfb {
public:
    // Starts Xvfb on a display number that the server picks itself, and
    // returns once the desktop is ready (its window manager managing).
    explicit PrivateXvfb(const Desktop& desktop = {});
    ~PrivateXvfb();

    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    const std::string& display() const { return display_; }
    pid_t pid() const { return server_.pid(); }
    // Ends the server now: its clients lose their connections, as when an X
    // server goes away under them.
    void End();

private:
    void StartWindowManager();

    // The window manager's home outlives it.
    std::optional<desktops::OwnFolder> home_;
    desktops::ChildProcess server_;
    desktops::ChildProcess windowManager_;
    std::string display_;
};

// Points this process at a private Xvfb, and at a runtime directory of its
// own, for as long as it lives.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const Desktop& desktop = Desktop::FromEnvironment());

    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The X server's process.
    pid_t pid() const { return xvfb_.pid(); }

private:
    PrivateXvfb xvfb_;
    desktops::OwnFolder runtimeDir_;
};

}  // namespace mouseover::x11_testing
