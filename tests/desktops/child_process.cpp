#include "desktops/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace mouseover::desktops {

namespace {

using Clock = std::chrono::steady_clock;

// The child's report of what failed, on a pipe that exec closes.
struct Report {
    int step;
    int error;
};
constexpr const char* kSteps[] = {"files", "user", "prepare", "exec"};
enum Step { kFiles, kUser, kPrepare, kExec };

[[noreturn]] void Fail(int reportFd, Step step)
{
    const Report report{step, errno};
    // Nothing more can be done if the parent does not hear it.
    [[maybe_unused]] const ssize_t written = write(reportFd, &report, sizeof report);
    _exit(127);
}

int OpenFor(const std::string& path, int flags, mode_t mode)
{
    if (path.empty()) return -1;
    const int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    return fd;
}

int Status(int raw)
{
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace

StartFailure::StartFailure(const std::string& program, std::string failedStep, int errorNumber)
    : std::runtime_error("cannot run " + program + " (" + failedStep +
                         "): " + std::strerror(errorNumber)),
      step(std::move(failedStep)),
      error(errorNumber)
{
}

ChildProcess::ChildProcess(const Options& options)
{
    if (options.argv.empty()) throw std::invalid_argument("no program to run");
    // Everything the child needs is made before the fork: it may be a thread
    // of many, and may do only what is safe after one.
    std::vector<char*> argv;
    for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (options.environment) {
        for (const std::string& e : *options.environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    char* const* const env = options.environment ? envp.data() : environ;

    // The parent's copies, closed once the child has its own.
    struct Files {
        int input = -1;
        int output = -1;
        int errors = -1;
        ~Files()
        {
            if (input >= 0) close(input);
            if (output >= 0) close(output);
            if (errors >= 0 && errors != output) close(errors);
        }
    } files;
    files.input = OpenFor(options.input, O_RDONLY, 0);
    files.output = OpenFor(options.output, O_WRONLY | O_CREAT | O_TRUNC, options.fileMode);
    files.errors = options.errors == options.output
                       ? files.output
                       : OpenFor(options.errors, O_WRONLY | O_CREAT | O_TRUNC, options.fileMode);
    const int input = files.input;
    const int output = files.output;
    const int errors = files.errors;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const uid_t uid = options.uid.value_or(geteuid());
    const gid_t gid = options.gid.value_or(getegid());
    const bool switchUser = uid != geteuid() || gid != getegid();
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ < 0) {
        close(report[0]);
        close(report[1]);
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        if ((input >= 0 && dup2(input, STDIN_FILENO) < 0) ||
            (output >= 0 && dup2(output, STDOUT_FILENO) < 0) ||
            (errors >= 0 && dup2(errors, STDERR_FILENO) < 0)) {
            Fail(report[1], kFiles);
        }
        if (switchUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            Fail(report[1], kUser);
        }
        if (options.deathSignal) {
            // Set after the switch of account, which clears it; the parent
            // may be gone already.
            prctl(PR_SET_PDEATHSIG, *options.deathSignal);
            if (getppid() != parent) _exit(0);
        }
        if (options.prepare && !options.prepare()) Fail(report[1], kPrepare);
        execvpe(argv[0], argv.data(), env);
        Fail(report[1], kExec);
    }
    close(report[1]);
    Report failure{};
    ssize_t got;
    while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        Wait();
        throw StartFailure(options.argv[0], kSteps[failure.step], failure.error);
    }
}

ChildProcess::~ChildProcess()
{
    Stop();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        Stop();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

std::vector<std::string> ChildProcess::EnvironmentWith(
    const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (changes.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) env.push_back(name + "=" + value);
    }
    return env;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds deadline)
{
    if (pid_ <= 0) return std::nullopt;
    const auto end = Clock::now() + deadline;
    while (true) {
        int raw = 0;
        const pid_t ended = waitpid(pid_, &raw, WNOHANG);
        if (ended == pid_) {
            pid_ = -1;
            return Status(raw);
        }
        if (ended < 0 && errno != EINTR) {
            // Waited for elsewhere: it is gone all the same.
            pid_ = -1;
            return -1;
        }
        if (Clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::Wait()
{
    if (pid_ <= 0) return -1;
    int raw = 0;
    pid_t ended;
    while ((ended = waitpid(pid_, &raw, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return ended < 0 ? -1 : Status(raw);
}

void ChildProcess::Stop(std::chrono::milliseconds grace)
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!Wait(grace)) Kill();
}

void ChildProcess::Kill()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Wait();
}

}  // namespace mouseover::desktops
