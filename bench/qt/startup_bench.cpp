// From exec to the window being mapped: the program against a minimal Qt
// window built against the same Qt, and against the same eight controls in
// plain Qt, started in turn on an X server of the benchmark's own, so that
// the ratios hold whatever the machine.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktops/child_process.h"
#include "desktops/private_xvfb.h"

namespace mouseover {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from spawning `program` until a window of its is mapped.
double MillisecondsToMappedWindow(Display* display, const char* program)
{
    // Anything left from the last start is old news.
    XSync(display, True);
    desktops::ChildProcess::Options options;
    options.argv = {program};
    options.output = options.errors = "/dev/null";
    const auto start = Clock::now();
    desktops::ChildProcess child;
    try {
        child = desktops::ChildProcess(options);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(std::string("cannot start ") + program);
    }

    double milliseconds = -1;
    const auto deadline = start + std::chrono::seconds(20);
    while (milliseconds < 0 && Clock::now() < deadline) {
        while (milliseconds < 0 && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) {
                milliseconds =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        if (milliseconds < 0) poll(&fd, 1, 100);
    }
    child.Kill();
    if (milliseconds < 0) throw std::runtime_error(std::string(program) + " mapped no window");
    return milliseconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartUpToMappedWindow(benchmark::State& state)
{
    Display* display = XOpenDisplay(nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Fontconfig's caches and the like, warm for both.
    for (int i = 0; i < 2; ++i) {
        MillisecondsToMappedWindow(display, MOUSEOVER_PROGRAM);
        MillisecondsToMappedWindow(display, MOUSEOVER_MINIMAL_WINDOW);
        MillisecondsToMappedWindow(display, MOUSEOVER_PLAIN_CONTROLS_WINDOW);
    }
    std::vector<double> program;
    std::vector<double> minimal;
    std::vector<double> plain;
    for (auto _ : state) {
        program.push_back(MillisecondsToMappedWindow(display, MOUSEOVER_PROGRAM));
        minimal.push_back(MillisecondsToMappedWindow(display, MOUSEOVER_MINIMAL_WINDOW));
        plain.push_back(MillisecondsToMappedWindow(display, MOUSEOVER_PLAIN_CONTROLS_WINDOW));
    }
    XCloseDisplay(display);
    state.counters["program_ms_median"] = Median(program);
    state.counters["minimal_window_ms_median"] = Median(minimal);
    state.counters["plain_controls_ms_median"] = Median(plain);
    state.counters["program_over_minimal"] = Median(program) / Median(minimal);
    state.counters["plain_controls_over_minimal"] = Median(plain) / Median(minimal);
    state.counters["program_over_plain_controls"] = Median(program) / Median(plain);
}
BENCHMARK(BM_StartUpToMappedWindow)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mouseover

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const mouseover::x11_testing::PrivateDisplay display;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
