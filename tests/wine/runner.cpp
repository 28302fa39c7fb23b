/*
 * Runs programs under Wine, asks a separate probe program what the tested window shows, and turns
 * each mismatch into a Failure. Spawn starts every child: Process keeps one in the background,
 * while RunToEnd waits for one and gathers its output, which is how Wine::Probe gets its answers.
 * DemoProgram joins the two, with the tested program as its Process and a probe run for each
 * check. Its constructor reads the places first, since Move and Click look up their coordinates
 * there. Close comes last, as it waits for the program to exit.
 */
#include "runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace mouseover::wine_testing {

namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as empty text, not as an error.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// Returns as soon as the child is started; the caller must wait for the pid, or the ended child
// stays as a zombie. Both output files are emptied first.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Opened twice, one file would have two write positions, and the two streams would overwrite
    // each other. The duplicate shares a single position.
    if (out == err) {
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<char*> args;
    // The pointers go into the strings of `argv`, which outlive the call; the null pointer after
    // them marks the list's end.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error and gives no usable pid then, so this must come before anyone
    // waits for it.
    if (error != 0) throw Failure("cannot run " + argv[0]);
    return pid;
}

// An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int Status(int raw)
{
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

fs::path MakeWorkFolder()
{
    // mkdtemp writes the name it chose over the six X's, so it needs a string of its own to
    // change.
    std::string dir = (fs::temp_directory_path() / "mouseover-wine-runner-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("cannot make a work folder");
    return dir;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const fs::path& output)
    : pid_(Spawn(argv, output, output))
{
}

Process::~Process()
{
    // WaitForExit sets pid_ to -1 once it has collected the child, and then there is nothing left
    // to signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // SIGTERM may be ignored, SIGKILL cannot be, so the wait after it needs no deadline.
    if (!WaitForExit(std::chrono::seconds(5))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Looks every 100 ms. The child is asked about before the clock is, so even a deadline of zero
// seconds notices one that has already ended.
std::optional<int> Process::WaitForExit(std::chrono::seconds deadline)
{
    const auto end = Clock::now() + deadline;
    for (;;) {
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            // The system may give a collected pid to another process; forgetting it keeps the
            // destructor from signalling a stranger.
            pid_ = -1;
            return Status(raw);
        }
        if (Clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Blocks with no deadline of its own. The two file names are fixed, so calls that share a work
// folder must not overlap.
Output RunToEnd(const std::vector<std::string>& argv, const fs::path& work)
{
    const fs::path out = work / "run.out";
    const fs::path err = work / "run.err";
    const pid_t pid = Spawn(argv, out, err);
    int raw = 0;
    // A signal to this process can break the wait off early; only then is it taken up again.
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    Output output{Status(raw), Read(out), Read(err)};
    fs::remove(out);
    fs::remove(err);
    return output;
}

Wine::Wine(fs::path build, fs::path program)
    : build_(std::move(build)),
      program_(std::move(program)),
      work_(MakeWorkFolder()),
      hand_({}, x11_testing::kWinePace)
{
}

Wine::~Wine()
{
    // With an error_code the removal reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(work_, ignored);
}

std::unique_ptr<Process> Wine::Start(const fs::path& exe, const std::string& outputName)
{
    return std::make_unique<Process>(std::vector<std::string>{"wine", exe.string()},
                                     work_ / outputName);
}

// `arguments` must not be empty, as a failure is named after the first. `raw` matters where the
// line ends are themselves under test, as in CheckLog.
std::string Wine::Probe(const std::vector<std::string>& arguments, bool raw)
{
    std::vector<std::string> argv{"wine",
                                  (build_ / "tests/win32/mouseover_win32_probe.exe").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const Output output = RunToEnd(argv, work_);
    if (output.status != 0) {
        throw Failure("the probe failed (" + arguments.at(0) + "): " + output.err);
    }
    return raw ? output.out : WithoutCarriageReturns(output.out);
}

// The program is started before the probe asks for its places. If the probe fails, what the
// program itself has printed is added to the Failure, as the cause may show only there.
DemoProgram::DemoProgram(Wine& wine)
    : wine_(wine), process_(wine.Start(wine.program(), "program.out"))
{
    std::string places;
    try {
        places = wine_.Probe({"places"});
    } catch (const Failure& e) {
        throw Failure(std::string("the window did not open: ") + e.what() +
                      Read(wine_.work() / "program.out"));
    }
    // Each place is a name and two numbers parted by white space, so a name cannot hold a blank.
    std::istringstream lines(places);
    std::string name;
    ScreenPoint p;
    while (lines >> name >> p.x >> p.y) places_[name] = p;
}

ScreenPoint DemoProgram::At(const std::string& place) const
{
    const auto found = places_.find(place);
    if (found == places_.end()) throw Failure("no place called '" + place + "'");
    return found->second;
}

namespace {

// Counts finished lines only: "hi\r\nok" has one, its last line having no line end yet.
std::size_t Lines(const std::string& text)
{
    std::size_t lines = 0;
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

}  // namespace

void DemoProgram::CheckLog(const std::string& after, const std::string& expected, int seconds)
{
    CheckLog(after, expected, Lines(expected), seconds);
}

void DemoProgram::CheckQuietLog(const std::string& after, const std::string& expected)
{
    // One line more than expected keeps the probe waiting the whole quiet time unless a stray line
    // comes. For "hi\r\n" it asks for 2 lines within 1 second.
    CheckLog(after, expected, Lines(expected) + 1, static_cast<int>(kQuiet.count()));
}

void DemoProgram::CheckLog(const std::string& after, const std::string& expected, std::size_t lines,
                           int seconds)
{
    const std::string actual =
        wine_.Probe({"log", std::to_string(lines), std::to_string(seconds)}, true);
    if (actual != expected) {
        throw Failure("after '" + after + "' the log is not as expected:\n  expected:\n" +
                      Shown(expected) + "  actual:\n" + Shown(actual));
    }
}

void DemoProgram::CheckFocus(const std::string& after, const std::string& control, int seconds)
{
    std::string focused = wine_.Probe({"focus", control, std::to_string(seconds)});
    // The probe ends its answer with a newline, which would make every comparison with a bare
    // control name fail.
    if (!focused.empty() && focused.back() == '\n') focused.pop_back();
    if (focused != control) {
        throw Failure("after '" + after + "' the focus is on " + focused + ", not on " + control);
    }
}

void DemoProgram::Close()
{
    wine_.Probe({"close"});
    const std::optional<int> status = process_->WaitForExit(kExitDeadline);
    // No status means still running at the deadline. Otherwise the process has been collected, and
    // the destructor of process_ has nothing to end.
    if (!status) throw Failure("the program did not end after the window was closed");
    if (*status != 0) throw Failure("the program ended with status " + std::to_string(*status));
}

// "hi\r\nok" becomes two indented lines, the first ending in a spelled-out \r\n, the second "ok".
// Empty text still gives a line, of the indent alone.
std::string Shown(const std::string& text)
{
    std::string shown = "    ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            shown += "\\r";
        } else if (text[i] == '\n') {
            shown += "\\n\n";
            // Indents only if more text follows, so a text ending in LF leaves no stray indent
            // behind.
            if (i + 1 < text.size()) shown += "    ";
        } else {
            shown += text[i];
        }
    }
    if (shown.empty() || shown.back() != '\n') shown += "\n";
    return shown;
}

}  // namespace mouseover::wine_testing
