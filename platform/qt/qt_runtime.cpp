/*
 * Chooses the Qt platform from what the session offers, then runs the demo window and answers the
 * detector's pointer, clock and message-pump calls. OpenRuntime must set QT_QPA_PLATFORM before
 * QtRuntime constructs its QApplication, which reads it. Pointer queries go through an X11Pointer
 * bound at the first of them; without X11 they fail, while the window still works. A lost X
 * connection, noticed in a Qt message or after a failed query, ends the process with one line.
 */
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLibraryInfo>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/qt/qt.h"
#include "platform/qt/qt_window.h"

namespace platform::qt {

namespace {

std::string ProgramName(int argc, char** argv)
{
    if (argc < 1 || argv[0] == nullptr) return "MouseOverTest";
    const std::string path = argv[0];
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so "demo" stays whole
    // while "/usr/bin/demo" becomes "demo".
    return path.substr(path.find_last_of('/') + 1);
}

bool XDisplayReachable()
{
    // xcb_connect reads DISPLAY when given no name. It returns an object even on failure, so the
    // error has to be asked for, and the object is released either way.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

bool WaylandPluginInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    // A missing directory gives an empty list too, and so counts as no plugin.
    return !platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
}

// Set once the runtime opens, for the message handler, which takes no state.
std::string lostConnectionLine;

[[noreturn]] void EndForLostConnection()
{
    std::fputs(lostConnectionLine.c_str(), stderr);
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers, which could still use the dead connection; it
    // need not flush streams either, hence the fflush before it.
    std::_Exit(1);
}

// The handler that was installed before FilterQtMessages; while it is null, messages are formatted
// and printed directly.
QtMessageHandler qtHandler = nullptr;

// Qt meets a lost X server on several paths, and on some of them Xlib adds
// lines of its own before Qt exits; one line, then the end, is ours to give.
void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("The X11 connection broke"))) EndForLostConnection();
    if (qtHandler != nullptr) {
        qtHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// A variable set to the empty string counts as unset.
bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

class QtRuntime final : public Runtime {
public:
    QtRuntime(int argc, char** argv, std::string programName)
        : argc_(argc), programName_(std::move(programName))
    {
        lostConnectionLine = programName_ + ": lost the connection to the X server\n";
        // Installed before the QApplication exists, so that messages from its construction are
        // filtered as well.
        qtHandler = qInstallMessageHandler(FilterQtMessages);
        // Controls made native must not drag their siblings along: the labels
        // stay windowless, as the hit test must not find them.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        // QApplication keeps a reference to the argument count, so it gets the member argc_, not
        // the parameter, which ends with the constructor.
        application_ = std::make_unique<QApplication>(argc_, argv);
        // Run ends through its own event loop, not through Qt's idea of the last window closing.
        QApplication::setQuitOnLastWindowClosed(false);
        QCoreApplication::setApplicationName(QString::fromStdString(programName_));
        QCoreApplication::setApplicationVersion(QStringLiteral(MOUSEOVER_VERSION_TEXT));
        waker_ = std::make_unique<QObject>();
    }

    bool GetCursorPos(Point& point) override
    {
        X11Pointer* pointer = Bound();
        if (pointer == nullptr) return false;
        const bool done = pointer->GetCursorPos(point);
        // If the connection is gone this does not return; any other failure is passed on to the
        // caller as false.
        if (!done) CheckConnection(*pointer);
        return done;
    }

    std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override
    {
        X11Pointer* pointer = Bound();
        if (pointer == nullptr) return std::nullopt;
        const auto handle = pointer->WindowFromPoint(x, y);
        if (!handle) CheckConnection(*pointer);
        return handle;
    }

    float SecondsSinceMidnight() override
    {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&seconds, &local);
        // The part of a second that the calendar fields lack: 01:02:03.25 gives 3600 + 120 + 3 +
        // 0.25 = 3723.25. Late in the day a float resolves steps of 1/128 second.
        const double fraction = duration<double>(now - system_clock::from_time_t(seconds)).count();
        return static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec +
                                  fraction);
    }

    void PumpPendingEvents(std::chrono::microseconds timeLeft) override
    {
        // No time left: handle what is pending without waiting.
        if (timeLeft.count() <= 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        // The timer only ends the wait; its event needs no handler.
        const auto ms = static_cast<int>((timeLeft.count() + 999) / 1000);
        // Rounded up to whole milliseconds, so a short remainder does not become a zero timer: 1
        // µs gives 1 ms, 1500 µs gives 2 ms.
        const int timer = waker_->startTimer(ms, Qt::PreciseTimer);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Timers from startTimer repeat; left running, it would go on waking later waits.
        waker_->killTimer(timer);
    }

    int Run(const FormDescription& form, FormEvents& events) override
    {
        QEventLoop loop;
        // Quitting takes effect only once this loop has control again, that
        // is when every handler has returned.
        QtWindow window(form, events, [&loop] { loop.quit(); });
        events.Load(window);
        window.ShowCentred();
        // A quit() made before exec() has no effect, so a window already unloaded by its Load
        // handler must not enter the loop, which nothing would then end.
        if (!window.unloaded()) loop.exec();
        return 0;
    }

private:
    X11Pointer* Bound()
    {
        if (!bound_) {
            // Set before the attempt, so a failure is remembered too: Bind runs once and its
            // message appears once.
            bound_ = true;
            pointer_ = Bind();
        }
        return pointer_ ? &*pointer_ : nullptr;
    }

    std::optional<X11Pointer> Bind()
    {
        // Null when Qt runs on a platform other than X11; the connection and root then fall
        // through to the one failure branch below.
        const auto* x11 = application_->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        const xcb_window_t root = connection != nullptr ? DefaultRoot(connection) : XCB_NONE;
        if (root == XCB_NONE) {
            std::fprintf(stderr,
                         "%s: hover detection is unavailable: the window runs on '%s', not on "
                         "X11, so its controls have no X windows to find\n",
                         programName_.c_str(), qPrintable(QGuiApplication::platformName()));
            return std::nullopt;
        }
        return X11Pointer(connection, root);
    }

    void CheckConnection(const X11Pointer& pointer)
    {
        if (pointer.ConnectionLost()) EndForLostConnection();
    }

    // Members are destroyed in reverse order: waker_ goes before the application, and argc_
    // outlives the application that refers to it.
    int argc_;
    std::string programName_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QObject> waker_;
    bool bound_ = false;
    std::optional<X11Pointer> pointer_;
};

}  // namespace

}  // namespace platform::qt

namespace platform {

std::unique_ptr<Runtime> OpenRuntime(int argc, char** argv)
{
    std::string name = qt::ProgramName(argc, argv);
    // The hit test needs X; Qt would otherwise pick Wayland where both exist.
    if (qt::XDisplayReachable()) {
        // Replaces any value the user had set.
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qt::Set("WAYLAND_DISPLAY") && qt::WaylandPluginInstalled()) {
        // The window opens here, but Bind will find no X11 connection and report that hover
        // detection is unavailable.
        qputenv("QT_QPA_PLATFORM", "wayland");
    } else {
        // May be null, but is printed only once Set has found it non-empty.
        const char* display = std::getenv("DISPLAY");
        if (qt::Set("DISPLAY")) {
            std::fprintf(stderr, "%s: cannot open the window: X display '%s' cannot be reached\n",
                         name.c_str(), display);
        } else {
            std::fprintf(stderr, "%s: cannot open the window: no display (DISPLAY is not set)\n",
                         name.c_str());
        }
        return nullptr;
    }
    return std::make_unique<qt::QtRuntime>(argc, argv, std::move(name));
}

}  // namespace platform
