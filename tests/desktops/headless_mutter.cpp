/*
 * Runs a private session bus and a headless mutter out of one folder, then steers the pointer with
 * D-Bus calls. The constructor starts the bus first, because mutter is handed its address, and
 * returns once a Wayland client gets an answer. MoveTo and Button both go through Call, which
 * makes the remote desktop session on first use and keeps its path for later calls. The destructor
 * undoes this in reverse: session, connection, compositor, bus.
 */
#include "desktops/headless_mutter.h"

#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace mouseover::wayland_testing {

namespace {

using Clock = std::chrono::steady_clock;

// Also the name of the interface that creates sessions, so Call passes it twice for CreateSession.
constexpr char kService[] = "org.gnome.Mutter.RemoteDesktop";
constexpr char kSessionInterface[] = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr int kLeftButton = 0x110;  // BTN_LEFT

// Its output in `log`; it ends with the test that started it.
desktops::ChildProcess Spawn(std::vector<std::string> argv,
                             const std::vector<std::string>& environment, const std::string& log)
{
    desktops::ChildProcess::Options options;
    options.argv = std::move(argv);
    options.environment = environment;
    options.output = options.errors = log;
    options.fileMode = 0666;
    options.deathSignal = SIGTERM;
    return desktops::ChildProcess(options);
}

// Tries at once and then every 20 ms. The deadline is checked only after a failed try, so `ready`
// runs at least once, and a slow try can run past the 20 seconds.
bool WaitFor(const std::function<bool()>& ready)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!ready()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Qt keeps connections by name for the whole process: the first call connects, and later ones get
// that same connection back until disconnectFromBus drops the name.
QDBusConnection Bus(const std::string& address)
{
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("mouseover-mutter"));
}

}  // namespace

// dir_ is copied from folder_, so folder_ must stay declared before it in the class.
HeadlessMutter::HeadlessMutter(int width, int height)
    : width_(width), height_(height), folder_("mouseover-mutter"), dir_(folder_.path())
{
    bus_ = "unix:path=" + dir_ + "/bus";
    socket_ = dir_ + "/wayland-mutter";
    const std::vector<std::string> environment = {
        "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir_,
        "XDG_RUNTIME_DIR=" + dir_,           "XDG_CONFIG_HOME=" + dir_,
        "DBUS_SESSION_BUS_ADDRESS=" + bus_,  "GSETTINGS_BACKEND=memory",
    };
    try {
        busDaemon_ =
            Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus_},
                  environment, dir_ + "/dbus.log");
    } catch (const desktops::StartFailure&) {
        throw std::runtime_error("no session bus for mutter");
    }
    // A started daemon may not have bound its address yet; the socket's file shows that it has.
    if (!WaitFor([&] { return std::filesystem::exists(dir_ + "/bus"); })) {
        busDaemon_.Stop();
        throw std::runtime_error("no session bus for mutter");
    }
    try {
        // The display name is fixed here so that socket_ is known beforehand: mutter puts it under
        // XDG_RUNTIME_DIR, which is dir_. A size of 1024 by 768 is passed as "1024x768".
        mutter_ = Spawn({"mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                         std::to_string(width) + "x" + std::to_string(height), "--wayland-display",
                         "wayland-mutter"},
                        environment, dir_ + "/mutter.log");
    } catch (const desktops::StartFailure&) {
        throw std::runtime_error("mutter did not start (" + dir_ + "/mutter.log)");
    }
    const bool ready = WaitFor([&] {
        wl_display* display = wl_display_connect(socket_.c_str());
        if (display == nullptr) return false;
        const bool answers = wl_display_roundtrip(display) >= 0;
        wl_display_disconnect(display);
        return answers;
    });
    // The destructor does not run when the constructor throws, so both processes are stopped here,
    // the bus last as it serves the other.
    if (!ready) {
        mutter_.Stop();
        busDaemon_.Stop();
        throw std::runtime_error("mutter did not start (" + dir_ + "/mutter.log)");
    }
}

HeadlessMutter::~HeadlessMutter()
{
    // An empty path means that no session was made, so there is nothing to stop on the bus.
    if (!session_.empty()) {
        Bus(bus_).call(QDBusMessage::createMethodCall(kService, QString::fromStdString(session_),
                                                      kSessionInterface, QStringLiteral("Stop")));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("mouseover-mutter"));
    mutter_.Stop();
    busDaemon_.Stop();
}

// The session is made at the first move, once the program's QApplication
// exists, which Qt's D-Bus needs; and it lasts while the bus connection does.
void HeadlessMutter::Call(const char* method, const QList<QVariant>& arguments)
{
    QDBusConnection bus = Bus(bus_);
    if (session_.empty()) {
        // Mutter may answer on Wayland before its service is on the bus; an error reply counts as
        // not ready and is tried again.
        const bool served = WaitFor([&] {
            const QDBusReply<QDBusObjectPath> made = bus.call(QDBusMessage::createMethodCall(
                kService, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kService,
                QStringLiteral("CreateSession")));
            if (!made.isValid()) return false;
            session_ = made.value().path().toStdString();
            return true;
        });
        if (!served) throw std::runtime_error("mutter offers no remote desktop session");
        bus.call(QDBusMessage::createMethodCall(kService, QString::fromStdString(session_),
                                                kSessionInterface, QStringLiteral("Start")));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QString::fromStdString(session_),
                                                       kSessionInterface, QLatin1String(method));
    call.setArguments(arguments);
    // Blocks until the reply comes, so a move or a click has been taken by mutter when the caller
    // goes on.
    const QDBusMessage reply = bus.call(call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        throw std::runtime_error(method + (": " + reply.errorMessage().toStdString()));
    }
}

// Relative motion alone: from the corner, where it stops, the first time;
// then straight from the last place, in one motion, as a hand moves.
void HeadlessMutter::MoveTo(int x, int y)
{
    if (!at_) {
        // Four times the monitor's size overshoots from any starting point: at 1024 x 768 it sends
        // -4096, -3072, and the pointer stops at 0, 0. MoveTo(300, 200) then sends 300, 200, and a
        // following MoveTo(310, 190) sends 10, -10.
        Call("NotifyPointerMotionRelative", {-4.0 * width_, -4.0 * height_});
        at_ = {0, 0};
    }
    Call("NotifyPointerMotionRelative",
         {static_cast<double>(x - at_->first), static_cast<double>(y - at_->second)});
    // Set only after the call succeeded: if Call throws, the next move still counts from the last
    // place that mutter accepted.
    at_ = {x, y};
}

void HeadlessMutter::Button(bool press)
{
    // Acts wherever the last move left the pointer. The QVariants keep the int and the bool apart,
    // as D-Bus has a type for each.
    Call("NotifyPointerButton", {kLeftButton, press});
}

}  // namespace mouseover::wayland_testing
