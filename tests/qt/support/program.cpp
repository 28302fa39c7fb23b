/*
 * Runs a program as a child process whose stdout and stderr go to two files in the temporary
 * directory, which the test reads back as lines. Construction picks the paths and starts the
 * child; destruction kills it before removing the files, so its output can be read only while the
 * object lives.
 */
#include "support/program.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <utility>

namespace mouseover::qt_testing {

namespace fs = std::filesystem;

namespace {

fs::path OutputPath(const char* stream)
{
    // The process id keeps apart tests running side by side, the counter the files of one process:
    // the first Program takes 0 for stdout and 1 for stderr.
    static int counter = 0;
    return fs::temp_directory_path() / ("mouseover-" + std::string(stream) + "-" +
                                        std::to_string(getpid()) + "-" + std::to_string(counter++));
}

}  // namespace

Program::Program(const std::string& path, const std::map<std::string, std::string>& changes,
                 std::vector<std::string> arguments)
    : stdoutPath_(OutputPath("stdout")), stderrPath_(OutputPath("stderr"))
{
    desktops::ChildProcess::Options options;
    options.argv = {path};
    for (std::string& argument : arguments) options.argv.push_back(std::move(argument));
    options.environment = desktops::ChildProcess::EnvironmentWith(changes);
    options.output = stdoutPath_.string();
    options.errors = stderrPath_.string();
    options.fileMode = 0600;
    try {
        process_ = desktops::ChildProcess(options);
    } catch (const std::runtime_error&) {
        // A program that cannot be run never exits: the test's wait says so.
    }
}

Program::~Program()
{
    process_.Kill();
    fs::remove(stdoutPath_);
    fs::remove(stderrPath_);
}

std::optional<int> Program::WaitForExit(std::chrono::milliseconds deadline)
{
    return process_.Wait(deadline);
}

void Program::Terminate(std::chrono::milliseconds deadline)
{
    process_.Stop(deadline);
}

// Reads the file afresh at each call, so a running program may have more lines next time; a file
// that cannot be opened gives an empty list.
std::vector<std::string> Program::Lines(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace mouseover::qt_testing
