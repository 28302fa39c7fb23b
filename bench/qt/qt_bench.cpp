// The Qt program's costs, measured on the real window on a desktop of the
// benchmark's own (an X server; sway where MOUSEOVER_TEST_DESKTOP=sway): CPU while polling with the
// pointer at rest (and the same with a pump that never sleeps), one hit test, one log append on a
// short and on a long log, and the delay from the pointer entering a control to its MouseOver.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktops/desktop.h"
#include "frmMouseOverTest.h"
#include "mouseover/platform/platform.h"

namespace mouseover {
namespace {

using x11_testing::ScreenPoint;
using Clock = std::chrono::steady_clock;

app::Runtime* runtime = nullptr;

// The demo window's Window, noting when each MouseOver line arrives.
class TimedWindow final : public app::Window {
public:
    void Attach(app::Window& real) { real_ = &real; }
    app::Window& real() { return *real_; }

    const platform::ControlCollection* Controls() const override { return real_->Controls(); }
    std::u16string Text(std::u16string_view control) const override { return real_->Text(control); }
    void SetText(std::u16string_view control, std::u16string_view text) override
    {
        real_->SetText(control, text);
    }
    void AppendText(std::u16string_view control, std::u16string_view text) override
    {
        real_->AppendText(control, text);
        if (text.substr(0, 11) == u"MouseOver: ") {
            lastMouseOver = Clock::now().time_since_epoch().count();
            ++mouseOvers;
        }
    }

    std::atomic<Clock::rep> lastMouseOver{0};
    std::atomic<int> mouseOvers{0};

private:
    app::Window* real_ = nullptr;
};

// The same window system with a pump that never sleeps.
class SpinningWindowSystem final : public platform::WindowSystem {
public:
    explicit SpinningWindowSystem(platform::WindowSystem& real) : real_(real) {}
    bool GetCursorPos(platform::Point& point) override { return real_.GetCursorPos(point); }
    std::optional<platform::Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override
    {
        return real_.WindowFromPoint(x, y);
    }
    float SecondsSinceMidnight() override { return real_.SecondsSinceMidnight(); }
    void PumpPendingEvents(std::chrono::microseconds) override
    {
        real_.PumpPendingEvents(std::chrono::microseconds(0));
    }

private:
    platform::WindowSystem& real_;
};

TimedWindow window;
bool failed = false;

QWidget* FormWidget()
{
    const auto& caption = app::frmMouseOverTest::Description().caption;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle().toStdU16String() == caption) return widget;
    }
    return nullptr;
}

std::optional<x11_testing::ScreenRect> content;

ScreenPoint CentreOf(const char* control)
{
    QWidget* form = FormWidget();
    const QWidget* widget = form->findChild<QWidget*>(QString::fromLatin1(control));
    const QPoint centre = widget->mapTo(form, widget->rect().center());
    const double scale = qt_testing::TheDesktop().PointsPerPixel(form->devicePixelRatioF());
    return {content->left + static_cast<int>(centre.x() * scale),
            content->top + static_cast<int>(centre.y() * scale)};
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The window system as it is, counting what a pass asks of it: the pump's
// wake-ups, and how much later than the time it was given each sleeping pump
// returns (the timer's slack).
class CountingWindowSystem final : public platform::WindowSystem {
public:
    explicit CountingWindowSystem(platform::WindowSystem& real) : real_(real) {}
    bool GetCursorPos(platform::Point& point) override { return real_.GetCursorPos(point); }
    std::optional<platform::Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override
    {
        ++passes;
        return real_.WindowFromPoint(x, y);
    }
    float SecondsSinceMidnight() override { return real_.SecondsSinceMidnight(); }
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override
    {
        const auto start = Clock::now();
        real_.PumpPendingEvents(timeLeft);
        ++pumps;
        if (timeLeft.count() > 0) {
            slack.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count() -
                static_cast<double>(timeLeft.count()));
        }
    }

    long passes = 0;
    long pumps = 0;
    // Of each sleeping pump, in microseconds; negative where a message woke it.
    std::vector<double> slack;

private:
    platform::WindowSystem& real_;
};

struct PollingRun {
    double cpuPercent;  // of one core
    double pumpsPerPass;
    double medianSlackMicroseconds;
};

// Polls for `seconds` with the pointer at rest.
PollingRun PollAtRest(platform::WindowSystem& windowSystem, double seconds)
{
    CountingWindowSystem counting(windowSystem);
    app::frmMouseOverTest form(counting);
    form.Load(window);
    QTimer::singleShot(static_cast<int>(seconds * 1000), [&form] { form.Click(u"Command2"); });
    const auto wallStart = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    form.Click(u"Command1");
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    std::sort(counting.slack.begin(), counting.slack.end());
    return {100.0 * cpu / wall, static_cast<double>(counting.pumps) / counting.passes,
            counting.slack.empty() ? 0.0 : counting.slack[counting.slack.size() / 2]};
}

void BM_PollingCpuAtRest(benchmark::State& state)
{
    qt_testing::TheDesktop().MovePointer(CentreOf("Picture1"));
    SpinningWindowSystem spinning(runtime->windowSystem());
    // The window's first paint, its fonts and Qt's threads are done with by then.
    PollAtRest(runtime->windowSystem(), 1.0);
    PollingRun sleeping{};
    PollingRun spinningRun{};
    for (auto _ : state) {
        sleeping = PollAtRest(runtime->windowSystem(), 5.0);
        spinningRun = PollAtRest(spinning, 5.0);
    }
    state.counters["cpu_pct_sleeping_pump"] = sleeping.cpuPercent;
    state.counters["cpu_pct_spinning_pump"] = spinningRun.cpuPercent;
    state.counters["spinning_over_sleeping"] = spinningRun.cpuPercent / sleeping.cpuPercent;
    state.counters["pumps_per_pass"] = sleeping.pumpsPerPass;
    state.counters["timer_slack_us_median"] = sleeping.medianSlackMicroseconds;
}
BENCHMARK(BM_PollingCpuAtRest)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HitTest(benchmark::State& state)
{
    qt_testing::TheDesktop().MovePointer(CentreOf("txtEventLog"));
    platform::Point p;
    for (auto _ : state) {
        runtime->windowSystem().GetCursorPos(p);
        benchmark::DoNotOptimize(runtime->windowSystem().WindowFromPoint(p.x, p.y));
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

// One log line appended to a log of state.range(0) lines; with
// state.range(1), the window also handles what the append left it to do
// (layout, repaint). The log is put back every so often, so that it stays
// within 50 lines of its size.
void BM_LogAppend(benchmark::State& state)
{
    std::u16string log;
    for (std::int64_t i = 0; i < state.range(0); ++i) log += u"MouseExit: txtEventLog\r\n";
    const auto reset = [&log] {
        window.SetText(u"txtEventLog", log);
        QCoreApplication::processEvents();
    };
    reset();
    const bool repaint = state.range(1) != 0;
    int appended = 0;
    for (auto _ : state) {
        window.AppendText(u"txtEventLog", u"MouseOver: Command1\r\n");
        if (repaint) QCoreApplication::processEvents();
        if (++appended == 50) {
            state.PauseTiming();
            reset();
            appended = 0;
            state.ResumeTiming();
        }
    }
    window.SetText(u"txtEventLog", u"");
}
BENCHMARK(BM_LogAppend)
    ->ArgNames({"lines", "repaint"})
    ->ArgsProduct({{100, 100'000}, {0, 1}})
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

// From the pointer entering a control to its MouseOver, at the program's
// 100 ms interval; entries fall at every phase of the pass.
void BM_MouseOverDelay(benchmark::State& state)
{
    const ScreenPoint targets[] = {CentreOf("Text1"), CentreOf("Check1")};
    app::frmMouseOverTest form(runtime->windowSystem());
    form.Load(window);
    std::vector<double> delays;
    for (auto _ : state) {
        qt_testing::TheDesktop().MovePointer(targets[1]);
        std::thread player([&] {
            const int entries = static_cast<int>(state.range(0));
            for (int i = 0; i < entries; ++i) {
                const int before = window.mouseOvers;
                qt_testing::TheDesktop().MovePointer(targets[i % 2]);
                const auto entered = Clock::now();
                while (window.mouseOvers == before) std::this_thread::yield();
                delays.push_back(
                    std::chrono::duration<double, std::milli>(
                        Clock::duration(window.lastMouseOver.load()) - entered.time_since_epoch())
                        .count());
                std::this_thread::sleep_for(std::chrono::milliseconds(10 + (i * 37) % 100));
            }
            QMetaObject::invokeMethod(qApp, [&form] { form.Click(u"Command2"); });
        });
        form.Click(u"Command1");
        player.join();
    }
    std::sort(delays.begin(), delays.end());
    state.counters["delay_ms_mean"] =
        std::accumulate(delays.begin(), delays.end(), 0.0) / static_cast<double>(delays.size());
    state.counters["delay_ms_median"] = delays[delays.size() / 2];
    state.counters["delay_ms_max"] = delays.back();
}
BENCHMARK(BM_MouseOverDelay)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond);

// Once the window system shows the window where it says, and the hit test
// finds Command1 under the pointer there: on Wayland the window takes the
// pointer only some time after it shows.
bool WaitUntilShown()
{
    const auto end = Clock::now() + std::chrono::seconds(10);
    std::optional<platform::Handle> command1;
    const platform::ControlCollection* controls = window.Controls();
    for (std::int16_t i = 0; i < *controls->Count(); ++i) {
        if (controls->Item(i)->Name() == u"Command1") command1 = controls->Item(i)->hWnd();
    }
    while (Clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        content = qt_testing::TheDesktop().ContentOf(qt_testing::IdOf(*FormWidget()));
        if (!content) continue;
        qt_testing::TheDesktop().MovePointer(CentreOf("Command1"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        platform::Point p;
        platform::WindowSystem& system = runtime->windowSystem();
        if (system.GetCursorPos(p) && system.WindowFromPoint(p.x, p.y) == command1) return true;
    }
    return false;
}

class Harness final : public app::FormEvents {
public:
    void Load(app::Window& self) override
    {
        window.Attach(self);
        QTimer::singleShot(0, [] {
            if (WaitUntilShown()) {
                benchmark::RunSpecifiedBenchmarks();
            } else {
                std::fputs("the window did not come on screen\n", stderr);
                failed = true;
            }
            FormWidget()->close();
        });
    }
    void Unload() override {}
    void Click(std::u16string_view) override {}
};

// Runs the benchmarks from the demo window's event loop.
int RunOnTheWindow(int argc, char** argv)
{
    x11_testing::XClient::InitThreads();
    const auto desktop = qt_testing::Desktop::Open();
    const std::unique_ptr<app::Runtime> opened = app::OpenRuntime(argc, argv);
    if (!opened) return 1;
    runtime = opened.get();
    Harness harness;
    const int status = opened->Run(app::frmMouseOverTest::Description(), harness);
    return failed ? 1 : status;
}

}  // namespace
}  // namespace mouseover

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const int result = mouseover::RunOnTheWindow(argc, argv);
    benchmark::Shutdown();
    return result;
}
