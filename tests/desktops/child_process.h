// A program the tests or the desktops start as a child of this process:
// started from a thread of many, ended however the test ends, never left
// behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mouseover::desktops {

// The child could not be made to run the program: the step that failed
// ("files", "user", "prepare" or "exec") and its errno.
struct StartFailure : std::runtime_error {
    StartFailure(const std::string& program, std::string step, int error);
    std::string step;
    int error;
};

class ChildProcess {
public:
    struct Options {
        // argv[0] is looked up on PATH.
        std::vector<std::string> argv;
        // The whole environment; this process's where none is given.
        std::optional<std::vector<std::string>> environment;
        // Files for the standard streams, opened before the fork: empty
        // inherits the stream; the same file for both outputs is opened once.
        std::string input;
        std::string output;
        std::string errors;
        mode_t fileMode = 0644;
        // Sent to the child when this process ends, so that it never outlives
        // a test that crashed; none leaves it running.
        std::optional<int> deathSignal;
        // Another account to run as (under root).
        std::optional<uid_t> uid;
        std::optional<gid_t> gid;
        // Run in the child after the switch of account and before exec: only
        // what is safe after a fork. False fails the start ("prepare"), with
        // errno as it left it.
        std::function<bool()> prepare;
    };

    ChildProcess() = default;
    // Returns once the program runs; throws StartFailure if it could not be
    // run (and leaves no child).
    explicit ChildProcess(const Options& options);
    // Stopped as Stop() does.
    ~ChildProcess();

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // This process's environment with `changes` applied; an empty value
    // removes the variable.
    static std::vector<std::string> EnvironmentWith(
        const std::map<std::string, std::string>& changes);

    // -1 once it has ended and been waited for.
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }

    // Its exit code, 128 + the signal if one ended it; nullopt if it still
    // runs at the deadline (zero: only asks).
    std::optional<int> Wait(std::chrono::milliseconds deadline);
    // Until it ends, however long that takes.
    int Wait();
    // Asks it to end (SIGTERM), as a session ends its services, so that it
    // can clean up after itself; killed if it has not ended within `grace`.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
    // Ends it now, with no chance to clean up.
    void Kill();

private:
    pid_t pid_ = -1;
};

}  // namespace mouseover::desktops
