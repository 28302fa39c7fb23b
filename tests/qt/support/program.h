// A program run as a process of its own, its output kept for the test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktops/child_process.h"

namespace mouseover::qt_testing {

class Program {
public:
    // The environment is this process's, with `changes` applied; an empty
    // value removes the variable. `arguments` follow the program's path.
    Program(const std::string& path, const std::map<std::string, std::string>& changes,
            std::vector<std::string> arguments = {});
    ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit code, 128 + signal when killed, nullopt while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(10));

    // Asks it to end, as a session ends its services, so that it can end its
    // own children; killed if it has not ended by the deadline.
    void Terminate(std::chrono::milliseconds deadline = std::chrono::seconds(5));

    pid_t pid() const { return process_.pid(); }
    std::vector<std::string> StdoutLines() const { return Lines(stdoutPath_); }
    std::vector<std::string> StderrLines() const { return Lines(stderrPath_); }

private:
    static std::vector<std::string> Lines(const std::filesystem::path& path);

    desktops::ChildProcess process_;
    std::filesystem::path stdoutPath_;
    std::filesystem::path stderrPath_;
};

}  // namespace mouseover::qt_testing
