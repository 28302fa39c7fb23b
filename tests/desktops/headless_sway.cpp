/*
 * Runs sway in a folder of its own and talks to it through the two sockets that it creates there.
 * The constructor hands the folder to the account that sway will run as, writes the config, starts
 * the process and lets WaitUntilReady find both sockets and try them. From then on Ipc sends each
 * request over a fresh connection. End stops the process, for the destructor as well as for a
 * start that failed halfway.
 */
#include "desktops/headless_sway.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mouseover::wayland_testing {

namespace {

using Clock = std::chrono::steady_clock;

// Used both as the owner of the runtime folder and as the identity of the process; the two must
// agree, or sway could not create its sockets there.
struct Account {
    uid_t uid;
    gid_t gid;
};

// Sway will not run as root; nobody owns nothing that it could harm.
Account CompositorAccount()
{
    // Without root there is no other account to change to, so sway runs as the caller.
    if (geteuid() != 0) return {geteuid(), getegid()};
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("no user nobody to run sway as");
    const group* nogroup = getgrnam("nogroup");
    // Not every system has a group called nogroup; the primary group of nobody stands in for it.
    return {nobody->pw_uid, nogroup != nullptr ? nogroup->gr_gid : nobody->pw_gid};
}

// A socket may take only part of the data, so the loop goes on from where the last write stopped.
bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// True only once exactly `size` bytes have come; a peer that closes early gives false. The 10
// seconds limit each wait for data, not the whole read. A size of 0 succeeds without touching the
// descriptor, as for an empty reply.
bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 10000) <= 0) return false;
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int ConnectUnix(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // On Linux sun_path holds 108 bytes including the final zero, so 107 characters is the longest
    // path that fits. This throws, while a failed connection returns -1, because waiting for sway
    // would not shorten the path.
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The i3 IPC frame: magic, payload length and type in native byte order, payload.
std::optional<std::string> IpcExchange(const std::string& path, std::uint32_t type,
                                       const std::string& payload)
{
    const int fd = ConnectUnix(path);
    if (fd < 0) return std::nullopt;
    // Separate characters rather than a string literal, so that sizeof is 6 with no final zero.
    // With the two 4-byte fields the header is 14 bytes.
    static constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
    std::string request(kMagic, sizeof kMagic);
    const std::uint32_t header[2] = {static_cast<std::uint32_t>(payload.size()), type};
    request.append(reinterpret_cast<const char*>(header), sizeof header);
    request += payload;
    // Stays empty unless each step below succeeds, so that all failures leave through the one
    // close.
    std::optional<std::string> reply;
    char replyHeader[sizeof kMagic + sizeof header];
    if (WriteAll(fd, request.data(), request.size()) &&
        ReadAll(fd, replyHeader, sizeof replyHeader) &&
        std::memcmp(replyHeader, kMagic, sizeof kMagic) == 0) {
        std::uint32_t replyFields[2];
        // Copied out rather than read in place: the fields start at byte 6, which is not aligned
        // for a 32-bit integer.
        std::memcpy(replyFields, replyHeader + sizeof kMagic, sizeof replyFields);
        std::string body(replyFields[0], '\0');
        if (ReadAll(fd, body.data(), body.size())) reply = std::move(body);
    }
    close(fd);
    return reply;
}

bool WaylandAnswers(const std::string& socket)
{
    wl_display* display = wl_display_connect(socket.c_str());
    if (display == nullptr) return false;
    // Connecting shows only that the socket accepts; the round trip shows that the compositor
    // handles requests.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return answered;
}

}  // namespace

Output Output::FromEnvironment()
{
    Output output;
    if (const char* scale = std::getenv("MOUSEOVER_TEST_SCALE")) output.scale = std::atof(scale);
    // atof gives 0 for text that is not a number, so this catches that as well as scales below 1.
    if (output.scale < 1) output.scale = 1;
    // The same layout at every scale, so that the same windows fit.
    output.width = static_cast<int>(output.width * output.scale);
    // At scale 1.5 the output is 1536 x 1152 pixels, which layoutWidth and layoutHeight divide
    // back to 1024 x 768.
    output.height = static_cast<int>(output.height * output.scale);
    return output;
}

HeadlessSway::HeadlessSway(const Output& output, const std::string& config)
    : output_(output), dir_("mouseover-sway")
{
    const Account account = CompositorAccount();
    const std::string& dir = dir_.path();
    // The compositor's runtime folder: its own, as a session's is.
    if (chown(dir.c_str(), account.uid, account.gid) != 0) {
        throw std::runtime_error("cannot hand " + dir + " to sway's user");
    }
    const std::string configPath = dir + "/config";
    {
        // The inner scope closes the file, and so flushes it, before sway is started to read it.
        std::ofstream file(configPath);
        file << "xwayland disable\n"
             << "output * mode " << output.width << 'x' << output.height << " position 0 0 scale "
             << output.scale << '\n'
             << "default_border none\n"
             << "default_floating_border none\n"
             << config << '\n';
    }

    desktops::ChildProcess::Options options;
    options.argv = {"sway", "--config", configPath};
    // XDG_RUNTIME_DIR decides where sway creates its sockets, and WaitUntilReady searches that
    // same folder. The headless backend with the pixman renderer needs neither a screen nor a GPU.
    options.environment = std::vector<std::string>{
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + dir,
        "XDG_RUNTIME_DIR=" + dir,
        "XDG_CONFIG_HOME=" + dir,
        "WLR_BACKENDS=headless",
        "WLR_RENDERER=pixman",
        "WLR_LIBINPUT_NO_DEVICES=1",
    };
    options.input = "/dev/null";
    options.output = options.errors = dir + "/sway.log";
    options.deathSignal = SIGTERM;
    options.uid = account.uid;
    options.gid = account.gid;
    // Nobody must reach the folder through every folder above it.
    options.prepare = [&dir] { return access(dir.c_str(), R_OK | W_OK | X_OK) == 0; };
    try {
        sway_ = desktops::ChildProcess(options);
    } catch (const desktops::StartFailure& failure) {
        if (failure.step == "prepare") {
            throw std::runtime_error("sway's user cannot reach " + dir +
                                     ": every folder above it must be searchable by others "
                                     "(chmod o+x)");
        }
        if (failure.step == "exec") {
            throw std::runtime_error("sway did not start (is it installed? scripts/setup.sh)");
        }
        throw;
    }
    // The destructor does not run when the constructor throws, so a sway that started but never
    // answered is ended here.
    try {
        WaitUntilReady();
    } catch (...) {
        End();
        throw;
    }
}

void HeadlessSway::WaitUntilReady()
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (true) {
        // A wait of zero only looks whether sway has exited, so that a config it rejects, say, is
        // reported at once and not after 20 seconds.
        if (sway_.Wait(std::chrono::milliseconds(0))) {
            throw std::runtime_error("sway ended while starting:\n" + Log());
        }
        if (Clock::now() > deadline) throw std::runtime_error("sway did not start:\n" + Log());
        // Sway names its sockets itself: the first free wayland-N, and
        // sway-ipc.UID.PID.sock.
        if (socket_.empty() || ipcSocket_.empty()) {
            std::error_code error;
            // With an error code, a folder that cannot be opened gives an empty range instead of
            // an exception, and the next round tries again.
            for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), error)) {
                const std::string name = entry.path().filename().string();
                // Passes over the lock file that libwayland keeps beside its socket, such as
                // wayland-1.lock, which has the same prefix.
                if (!entry.is_socket(error)) continue;
                if (name.starts_with("wayland-")) socket_ = entry.path().string();
                if (name.starts_with("sway-ipc.")) ipcSocket_ = entry.path().string();
            }
        }
        // A socket's file is there before it listens.
        if (!socket_.empty() && !ipcSocket_.empty() && WaylandAnswers(socket_) &&
            IpcExchange(ipcSocket_, static_cast<std::uint32_t>(IpcMessage::GetOutputs), {})) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

HeadlessSway::~HeadlessSway()
{
    End();
}

// Nothing is kept between calls, and after End there is no one to connect to, so it throws.
std::string HeadlessSway::Ipc(IpcMessage message, const std::string& payload) const
{
    auto reply = IpcExchange(ipcSocket_, static_cast<std::uint32_t>(message), payload);
    if (!reply) throw std::runtime_error("sway's IPC did not answer");
    return *reply;
}

// Reads the file afresh each time; the text is empty if the file cannot be opened.
std::string HeadlessSway::Log() const
{
    std::ifstream file(dir_.path() + "/sway.log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A test may call this early and the destructor calls it again, so Stop must accept a process that
// is already stopped.
void HeadlessSway::End()
{
    sway_.Stop();
}

}  // namespace mouseover::wayland_testing
