// A Wayland compositor of the test's own: sway on its headless backend, so
// that tests never touch the desktop they run on and never share a seat with
// a test running beside them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "desktops/child_process.h"
#include "desktops/own_folder.h"

namespace mouseover::wayland_testing {

// The one output, in its own pixels; the layout is that size divided by the
// scale.
struct Output {
    int width = 1024;
    int height = 768;
    double scale = 1;  // fractional where the compositor offers it

    int layoutWidth() const { return static_cast<int>(width / scale); }
    int layoutHeight() const { return static_cast<int>(height / scale); }

    // From MOUSEOVER_TEST_SCALE, which the suites that run at another scale
    // set: 1024 x 768 of layout at any scale.
    static Output FromEnvironment();
};

// The IPC messages of sway's (those of i3) that tests send.
enum class IpcMessage : std::uint32_t { RunCommand = 0, GetOutputs = 3, GetTree = 4 };

class HeadlessSway {
public:
    // Starts sway with `config` after its own lines (for_window rules, say),
    // and returns once its Wayland socket and IPC socket both answer. Under
    // root it runs as nobody: sway refuses to run as root.
    explicit HeadlessSway(const Output& output = {}, const std::string& config = {});
    ~HeadlessSway();

    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    const Output& output() const { return output_; }
    // The Wayland socket's full path, which WAYLAND_DISPLAY may hold as it is.
    const std::string& socket() const { return socket_; }
    pid_t pid() const { return sway_.pid(); }
    // The reply, a JSON text; throws if sway cannot be reached.
    std::string Ipc(IpcMessage message, const std::string& payload = {}) const;
    // What sway wrote so far, for a failure to show.
    std::string Log() const;
    // Ends the compositor now: its clients lose their connections.
    void End();

private:
    void WaitUntilReady();

    Output output_;
    // Its runtime folder, home and log; outlives it.
    desktops::OwnFolder dir_;
    desktops::ChildProcess sway_;
    std::string socket_;
    std::string ipcSocket_;
};

}  // namespace mouseover::wayland_testing
