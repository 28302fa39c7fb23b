#include "support/program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/gui_session.h"

extern char** environ;

namespace mouseover::qt_testing {

namespace fs = std::filesystem;

namespace {

fs::path OutputPath(const char* stream)
{
    static int counter = 0;
    return fs::temp_directory_path() / ("mouseover-" + std::string(stream) + "-" +
                                        std::to_string(getpid()) + "-" + std::to_string(counter++));
}

}  // namespace

Program::Program(const std::string& path, const std::map<std::string, std::string>& changes,
                 std::vector<std::string> arguments)
    : stdoutPath_(OutputPath("stdout")), stderrPath_(OutputPath("stderr"))
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (changes.count(entry.substr(0, entry.find('='))) == 0) env.push_back(entry);
    }
    for (const auto& [name, value] : changes) {
        if (!value.empty()) env.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = path;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

Program::~Program()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    fs::remove(stdoutPath_);
    fs::remove(stderrPath_);
}

std::optional<int> Program::WaitForExit(std::chrono::milliseconds deadline)
{
    std::optional<int> code;
    WaitUntil(
        [&] {
            int status = 0;
            if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
            pid_ = -1;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        deadline);
    return code;
}

void Program::Terminate(std::chrono::milliseconds deadline)
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!WaitForExit(deadline)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::vector<std::string> Program::Lines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace mouseover::qt_testing
