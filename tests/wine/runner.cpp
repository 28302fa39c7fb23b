/*
 * Runs programs under Wine and turns what they do into results or a Failure. A run either stays in
 * the background as a Process or goes through RunToEnd, which waits and hands back status and both
 * outputs. Wine::Probe builds on the latter, and DemoProgram asks all its questions about the
 * window through it: places first, in the constructor, then log, focus and close. The program
 * itself stays alive in process_ meanwhile, so Close comes last.
 */
#include "runner.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mouseover::wine_testing {

namespace {

// A file that cannot be opened reads as empty text, not as an error. Binary mode keeps the bytes
// as they were written.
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

// Its input empty; ended, if it still runs, as a session ends its services.
desktops::ChildProcess Spawn(const std::vector<std::string>& argv, const fs::path& out,
                             const fs::path& err)
{
    desktops::ChildProcess::Options options;
    options.argv = argv;
    options.input = "/dev/null";
    options.output = out.string();
    options.errors = err.string();
    try {
        return desktops::ChildProcess(options);
    } catch (const std::runtime_error&) {
        // Every failed start becomes a Failure naming argv[0], so `argv` must not be empty.
        throw Failure("cannot run " + argv[0]);
    }
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const fs::path& output)
    : process_(Spawn(argv, output, output))
{
}

std::optional<int> Process::WaitForExit(std::chrono::seconds deadline)
{
    return process_.Wait(deadline);
}

Output RunToEnd(const std::vector<std::string>& argv, const fs::path& work)
{
    // The names are fixed, so two runs at the same time in one `work` folder would overwrite each
    // other's output.
    const fs::path out = work / "run.out";
    const fs::path err = work / "run.err";
    const int status = Spawn(argv, out, err).Wait();
    Output output{status, Read(out), Read(err)};
    fs::remove(out);
    fs::remove(err);
    return output;
}

// work_ is copied from workFolder_, which must therefore stay declared before it in the class.
Wine::Wine(fs::path build, fs::path program)
    : build_(std::move(build)),
      program_(std::move(program)),
      workFolder_("mouseover-wine-runner"),
      work_(workFolder_.path()),
      hand_({}, x11_testing::kWinePace)
{
}

std::unique_ptr<Process> Wine::Start(const fs::path& exe, const std::string& outputName)
{
    return std::make_unique<Process>(std::vector<std::string>{"wine", exe.string()},
                                     work_ / outputName);
}

// `arguments` must hold at least the probe's command, as the failure message names it.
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

DemoProgram::DemoProgram(Wine& wine)
    : wine_(wine), process_(wine.Start(wine.program(), "program.out"))
{
    std::string places;
    try {
        places = wine_.Probe({"places"});
    } catch (const Failure& e) {
        // What the program itself has printed so far is added, since it may say why no window
        // came.
        throw Failure(std::string("the window did not open: ") + e.what() +
                      Read(wine_.work() / "program.out"));
    }
    // Each entry is a name and two numbers, split at white space: "ok 120 80" puts {120, 80} under
    // "ok". A name can hold no space, and a repeated name keeps its last point.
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

// Counts CR LF pairs only: "a\r\nb\r\n" gives 2, "a\r\nb" gives 1, and a lone LF counts for
// nothing.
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
    // Asking for one line more than expected keeps the probe waiting: with two lines expected it
    // looks for a third until kQuiet is up, and a stray one then breaks the comparison.
    CheckLog(after, expected, Lines(expected) + 1, static_cast<int>(kQuiet.count()));
}

void DemoProgram::CheckLog(const std::string& after, const std::string& expected, std::size_t lines,
                           int seconds)
{
    // Raw, because `expected` has its carriage returns and the comparison is exact.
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
    // The probe's answer may end in a newline, which `control` does not have.
    if (!focused.empty() && focused.back() == '\n') focused.pop_back();
    if (focused != control) {
        throw Failure("after '" + after + "' the focus is on " + focused + ", not on " + control);
    }
}

void DemoProgram::Close()
{
    wine_.Probe({"close"});
    const std::optional<int> status = process_->WaitForExit(kExitDeadline);
    if (!status) throw Failure("the program did not end after the window was closed");
    if (*status != 0) throw Failure("the program ended with status " + std::to_string(*status));
}

// "a\r\nb" comes out as two indented lines, a\r\n and b. The indent after a line feed is added
// only if more text follows.
std::string Shown(const std::string& text)
{
    std::string shown = "    ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            shown += "\\r";
        } else if (text[i] == '\n') {
            shown += "\\n\n";
            if (i + 1 < text.size()) shown += "    ";
        } else {
            shown += text[i];
        }
    }
    if (shown.empty() || shown.back() != '\n') shown += "\n";
    return shown;
}

}  // namespace mouseover::wine_testing
