// Runs the Windows program's end-to-end tests under Wine; see runner.h.
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner.h"

namespace {

using namespace mouseover;
using namespace mouseover::wine_testing;

constexpr const char* kUsage =
    "usage: mouseover_wine_runner [--program EXE] BUILD TEST...\n"
    "  BUILD  the Windows build's folder, with the probe and the package it installs\n"
    "  EXE    the program to test; BUILD/app/MouseOverTest.exe by default\n"
    "  TEST   hover (every scenario of hover.txt) or one scenario's name, keyboard,\n"
    "         facts (the window and the program's resources), names (what a screen\n"
    "         reader says for the window and its controls), example (the Win32\n"
    "         example built against the installed package)\n";

// A test passes by returning from `run` and fails by throwing; `name` is what its result line
// shows.
struct Test {
    std::string name;
    std::function<void(Wine&)> run;
};

// The tests that `name` stands for; none if it names none.
std::vector<Test> Named(const std::string& name)
{
    std::vector<Test> tests;
    // "hover" takes all the scenarios in their listed order, a scenario's own name just that one.
    for (const testing_support::Scenario& s : testing_support::HoverScenarios()) {
        if (name == "hover" || name == s.name) {
            // The lambda holds a reference to the scenario, not a copy, so the list must outlive
            // the run of the tests.
            tests.push_back({s.name, [&s](Wine& wine) { PlayHover(wine, s); }});
        }
    }
    if (name == "keyboard") tests.push_back({name, &PlayKeyboard});
    if (name == "facts") tests.push_back({name, &CheckWindowFacts});
    if (name == "names") tests.push_back({name, &CheckAccessibleNames});
    if (name == "example") tests.push_back({name, &CheckInstalledExample});
    return tests;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    fs::path program;
    // The option counts only in first place. Once it and its value are erased, "--program a.exe
    // build facts" leaves "build" at args[0] and "facts" at args[1].
    if (args.size() >= 2 && args[0] == "--program") {
        program = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path build = args[0];
    if (program.empty()) program = build / "app/MouseOverTest.exe";

    // Every name is resolved before Wine is opened, so a misspelt one ends with status 2 and no
    // test run. Repeats are kept: "facts facts" runs it twice.
    std::vector<Test> tests;
    try {
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::vector<Test> named = Named(args[i]);
            if (named.empty()) {
                std::fprintf(stderr, "no test called '%s'\n%s", args[i].c_str(), kUsage);
                return 2;
            }
            tests.insert(tests.end(), named.begin(), named.end());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }

    // Held by pointer so that a failure to open is caught here, yet the object outlives the try
    // block.
    std::unique_ptr<Wine> opened;
    try {
        opened = std::make_unique<Wine>(build, program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mouseover_wine_runner: %s\n", e.what());
        return 1;
    }
    Wine& wine = *opened;
    int failed = 0;
    // The tests share one Wine, in the order given, and a failure does not keep the later ones
    // from running.
    for (const Test& test : tests) {
        const auto start = std::chrono::steady_clock::now();
        const auto seconds = [&start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        try {
            test.run(wine);
            std::printf("ok   [%s] %.1f s\n", test.name.c_str(), seconds());
        } catch (const std::exception& e) {
            std::printf("FAIL [%s] after %.1f s: %s\n", test.name.c_str(), seconds(), e.what());
            ++failed;
        }
        // Into a pipe or file stdout is block-buffered; this shows each result as it comes.
        std::fflush(stdout);
    }
    // Not the count itself: Linux keeps eight bits of an exit status, so 256 failures would read
    // as 0.
    return failed == 0 ? 0 : 1;
}
