#include <fontconfig/fontconfig.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "mouseover/platform/qt/qt.h"
#include "qt_window.h"
#include "utf8_ctype.h"

namespace mouseover::app::qt {

using platform::qt::QtWindowSystem;

namespace {

std::string ProgramName(int argc, char** argv)
{
    if (argc < 1 || argv[0] == nullptr) return "MouseOverTest";
    const std::string path = argv[0];
    return path.substr(path.find_last_of('/') + 1);
}

bool XDisplayReachable()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

bool WaylandPluginInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
}

// Set once the runtime opens, for the message handler, which takes no state.
std::string lostConnectionLine;

std::string LostConnectionLine(const std::string& name, bool wayland)
{
    return name + (wayland ? ": lost the connection to the Wayland compositor\n"
                           : ": lost the connection to the X server\n");
}

// Qt's reader thread and the hit test may both meet the loss at once: the
// first says so and ends the program, the other waits for that end.
[[noreturn]] void EndForLostConnection()
{
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::fputs(lostConnectionLine.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

QtMessageHandler qtHandler = nullptr;

// While Qt starts, its messages are held back: if it cannot start, the
// several lines it would give (and its abort) make way for one of ours.
bool qtStarting = false;
std::string startFailureLine;
std::vector<std::string> heldMessages;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qtHandler != nullptr) {
        qtHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// Qt meets a lost X server on several paths, and on some of them Xlib adds
// lines of its own before Qt exits; one line, then the end, is ours to give.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("The X11 connection broke")) ||
        message.startsWith(QLatin1String("The Wayland connection broke"))) {
        EndForLostConnection();
    }
    if (qtStarting) {
        if (type == QtFatalMsg) {
            std::fputs(startFailureLine.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        }
        heldMessages.push_back(qFormatLogMessage(type, context, message).toStdString());
        return;
    }
    PassOn(type, context, message);
}

std::string Get(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr ? value : "";
}

// A compositor that has gone leaves its socket behind, and Qt aborts on it.
bool WaylandDisplayAnswers()
{
    std::string path = Get("WAYLAND_DISPLAY");
    if (path.front() != '/') {
        const std::string runtimeDir = Get("XDG_RUNTIME_DIR");
        if (runtimeDir.empty()) return false;
        path = runtimeDir + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// Picks the display Qt opens, or says in one line why there is none: the
// session's own, Wayland where it runs one, else X; unless the user chose a
// platform in Qt's own QT_QPA_PLATFORM. Qt then reports on it, and a failure
// still ends in one line (FilterQtMessages).
bool ChoosePlatform(const std::string& name)
{
    const std::string chosen = Get("QT_QPA_PLATFORM");
    startFailureLine = name + ": cannot open the window: Qt cannot start on platform '" +
                       (chosen.empty() ? std::string("xcb") : chosen) + "'\n";
    if (!chosen.empty()) return true;
    const std::string wayland = Get("WAYLAND_DISPLAY");
    if (!wayland.empty() && Get("XDG_SESSION_TYPE") != "x11" && WaylandPluginInstalled() &&
        WaylandDisplayAnswers()) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        startFailureLine = name + ": cannot open the window: Qt cannot start on Wayland display '" +
                           wayland + "'\n";
        return true;
    }
    if (XDisplayReachable()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    const std::string display = Get("DISPLAY");
    std::string why = display.empty() ? "no display (DISPLAY is not set)"
                                      : "X display '" + display + "' cannot be reached";
    if (!wayland.empty()) why += ", and Wayland display '" + wayland + "' does not answer";
    std::fprintf(stderr, "%s: cannot open the window: %s\n", name.c_str(), why.c_str());
    return false;
}

class QtRuntime final : public Runtime {
public:
    QtRuntime(const char* programPath, std::string programName)
        : programPath_(programPath != nullptr ? programPath : programName),
          programName_(std::move(programName))
    {
        lostConnectionLine = LostConnectionLine(programName_, Get("QT_QPA_PLATFORM") == "wayland");
        qtHandler = qInstallMessageHandler(FilterQtMessages);
        // Native child windows at a fractional scale lose their frames' edges
        // to rounding; whole scales only, the rest is in the fonts and twips.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
        // The program reads no command line: Qt gets its name alone.
        argv_[0] = programPath_.data();
        // Fontconfig reads its configuration and caches while Qt connects to
        // the display; the window needs fonts before it can be shown.
        std::thread fonts([] { FcInit(); });
        qtStarting = true;
        application_ = std::make_unique<QApplication>(argc_, argv_.data());
        qtStarting = false;
        fonts.join();
        for (const std::string& held : heldMessages) std::fprintf(stderr, "%s\n", held.c_str());
        heldMessages.clear();
        QApplication::setQuitOnLastWindowClosed(false);
        QCoreApplication::setApplicationName(QString::fromStdString(programName_));
        QCoreApplication::setApplicationVersion(QStringLiteral(MOUSEOVER_VERSION_TEXT));
        windowSystem_ = std::make_unique<QtWindowSystem>();
        lostConnectionLine = LostConnectionLine(
            programName_, windowSystem_->platform() == platform::qt::QtPlatform::kWayland);
        windowSystem_->OnConnectionLost(EndForLostConnection);
    }

    // Qt's Wayland display, destroyed while the compositor still answers
    // the window's end, may wait for ever on its reading thread (Qt 6.4 and
    // 6.8, a close in 30 on two busy processors): those answers come first.
    ~QtRuntime() override
    {
        if (windowSystem_->platform() != platform::qt::QtPlatform::kWayland) return;
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(200), &loop, &QEventLoop::quit);
        loop.exec();
    }

    platform::WindowSystem& windowSystem() override { return *windowSystem_; }

    int Run(const FormDescription& form, FormEvents& events) override
    {
        QEventLoop loop;
        // Quitting takes effect only once this loop has control again, that
        // is when every handler has returned.
        QtWindow window(form, events, [&loop] { loop.quit(); });
        events.Load(window);
        window.ShowCentred();
        if (!window.unloaded()) loop.exec();
        return 0;
    }

private:
    // QApplication keeps both for its lifetime.
    std::string programPath_;
    int argc_ = 1;
    std::array<char*, 2> argv_{};
    std::string programName_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QtWindowSystem> windowSystem_;
};

}  // namespace

}  // namespace mouseover::app::qt

namespace mouseover::app {

std::unique_ptr<Runtime> OpenRuntime(int argc, char** argv)
{
    std::string name = qt::ProgramName(argc, argv);
    qt::PreferUtf8CharacterType();
    if (!qt::ChoosePlatform(name)) return nullptr;
    return std::make_unique<qt::QtRuntime>(argc > 0 ? argv[0] : nullptr, std::move(name));
}

}  // namespace mouseover::app
