// The Windows program's end-to-end tests, played from Linux: the program and
// the probe (tests/win32/probe.cpp) run under Wine, in the prefix and on the
// X display that the environment names, and the pointer and the keys go
// through XTest, as a user's would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktops/child_process.h"
#include "desktops/own_folder.h"
#include "desktops/x_client.h"
#include "support/scenario.h"

namespace mouseover::wine_testing {

namespace fs = std::filesystem;
using x11_testing::ScreenPoint;

// A test's failure, saying what went wrong.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A program running in the background, its input empty and its output in a
// file; ended, if it still runs, with the object.
class Process {
public:
    Process(const std::vector<std::string>& argv, const fs::path& output);

    // Its exit status, 128 + the signal if one ended it; nullopt if it still
    // runs at the deadline.
    std::optional<int> WaitForExit(std::chrono::seconds deadline);

private:
    desktops::ChildProcess process_;
};

struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end, its input empty, its output kept.
Output RunToEnd(const std::vector<std::string>& argv, const fs::path& work);

class Wine {
public:
    // `build` is the Windows build's folder, with the probe; `program` the
    // program under test.
    Wine(fs::path build, fs::path program);

    Wine(const Wine&) = delete;
    Wine& operator=(const Wine&) = delete;

    const fs::path& build() const { return build_; }
    const fs::path& program() const { return program_; }
    // A folder of this run's own, removed at its end.
    const fs::path& work() const { return work_; }
    x11_testing::XClient& hand() { return hand_; }

    // A Windows program, started under Wine.
    std::unique_ptr<Process> Start(const fs::path& exe, const std::string& outputName);
    // What the probe prints for `arguments`, carriage returns taken out
    // unless `raw`; a Failure if it fails.
    std::string Probe(const std::vector<std::string>& arguments, bool raw = false);

private:
    fs::path build_;
    fs::path program_;
    desktops::OwnFolder workFolder_;
    fs::path work_;
    x11_testing::XClient hand_;
};

// The demo program, started afresh and shown, its places on screen read from
// the probe.
class DemoProgram {
public:
    explicit DemoProgram(Wine& wine);

    ScreenPoint At(const std::string& place) const;
    void Move(const std::string& place) { wine_.hand().MovePointer(At(place)); }
    void Click(const std::string& place) { wine_.hand().Click(At(place)); }
    // A Failure unless the log's text, once it has as many line ends as
    // `expected` or `seconds` are up, is exactly `expected`.
    void CheckLog(const std::string& after, const std::string& expected, int seconds);
    // The same, the log given a line more to gain, and kQuiet to gain it in.
    void CheckQuietLog(const std::string& after, const std::string& expected);
    // A Failure unless the focus, within `seconds`, is on `control`.
    void CheckFocus(const std::string& after, const std::string& control, int seconds);
    // The close box; a Failure unless the program then ends, with status 0.
    void Close();

private:
    void CheckLog(const std::string& after, const std::string& expected, std::size_t lines,
                  int seconds);

    Wine& wine_;
    std::unique_ptr<Process> process_;
    std::map<std::string, ScreenPoint> places_;
};

// The program must end within this once its window closes.
inline constexpr std::chrono::seconds kExitDeadline{30};
// Long enough for several polling passes, so that a stray event would show.
inline constexpr std::chrono::seconds kQuiet{1};

// A text as a failure shows it: each line indented, its CR and LF spelled out.
std::string Shown(const std::string& text);

// The tests, each a Failure if it fails.
void PlayHover(Wine& wine, const testing_support::Scenario& scenario);
void PlayKeyboard(Wine& wine);
void CheckWindowFacts(Wine& wine);
void CheckAccessibleNames(Wine& wine);
void CheckInstalledExample(Wine& wine);

}  // namespace mouseover::wine_testing
