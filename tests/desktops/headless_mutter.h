// GNOME's compositor, headless, for a process of its own: mutter on a
// virtual monitor, with a session bus of its own, whose RemoteDesktop
// interface moves the pointer as a remote user's would. Unlike sway it
// leaves the windows' decorations to the clients (Qt draws its own) and
// tells no one where it put a window.
#pragma once

#include <sys/types.h>

#include <QList>
#include <QVariant>
#include <optional>
#include <string>
#include <utility>

#include "desktops/child_process.h"
#include "desktops/own_folder.h"

namespace mouseover::wayland_testing {

class HeadlessMutter {
public:
    HeadlessMutter(int width, int height);
    ~HeadlessMutter();

    HeadlessMutter(const HeadlessMutter&) = delete;
    HeadlessMutter& operator=(const HeadlessMutter&) = delete;

    // The Wayland socket's full path, which WAYLAND_DISPLAY may hold as it is.
    const std::string& socket() const { return socket_; }
    int width() const { return width_; }
    int height() const { return height_; }
    pid_t pid() const { return mutter_.pid(); }

    // The pointer, through a RemoteDesktop session: each returns once mutter
    // has taken the call. It knows only relative motion without a screen
    // cast: the first move goes to the corner first, where the pointer stops,
    // and each later one from where the last left it.
    void MoveTo(int x, int y);
    void Button(bool press);

private:
    void Call(const char* method, const QList<QVariant>& arguments);

    int width_;
    int height_;
    desktops::OwnFolder folder_;  // outlives both processes
    std::string dir_;
    std::string socket_;
    std::string bus_;
    desktops::ChildProcess busDaemon_;
    desktops::ChildProcess mutter_;
    std::string session_;                    // its object path, once made
    std::optional<std::pair<int, int>> at_;  // where the pointer was put last
};

}  // namespace mouseover::wayland_testing
