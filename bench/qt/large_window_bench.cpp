// A window of many named widgets, at 8, 1,000 and 10,000 of them: what the
// controls cost to set up, a pass at rest, the lookup when the control
// changes, and on X the X server's CPU while polling at rest. On a desktop of
// the benchmark's own: an X server, or sway where MOUSEOVER_TEST_DESKTOP=sway.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "desktops/desktop.h"
#include "mouseover/detector/clsMouseOver.h"
#include "mouseover/platform/qt/qt.h"
#include "mouseover/platform/qt/watcher.h"
#include "support/peer.h"

namespace mouseover {
namespace {

using detector::clsMouseOver;
using detector::clsMouseOverPeer;
using platform::Handle;
using platform::qt::QtForm;
using qt_testing::ScreenPoint;
using qt_testing::TheDesktop;
using Clock = std::chrono::steady_clock;

platform::qt::QtWindowSystem* windowSystem = nullptr;
// What the hit test finds where no window of ours is.
std::optional<Handle> background;

// 125 to a row, 8 px apart: 10,000 of them fit on a 1024 x 768 screen.
constexpr int kColumns = 125;
constexpr int kCell = 8;

QString FrameName(int index)
{
    return QStringLiteral("frame%1").arg(index);
}

// Lets the event loop run for a while, sleeping when it has nothing to do.
void Settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        Settle(10);
    }
    return true;
}

std::optional<Handle> HitUnderPointer()
{
    platform::Point p;
    if (!windowSystem->GetCursorPos(p)) return std::nullopt;
    return windowSystem->WindowFromPoint(p.x, p.y);
}

// A process's CPU time so far, in seconds: utime + stime from its stat, in
// clock ticks, and its threads' run time from their schedstat, in ns.
struct ProcessCpu {
    double stat = 0;
    double run = 0;
};

ProcessCpu CpuOf(pid_t pid)
{
    ProcessCpu cpu;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc + "/stat");
    std::string line;
    std::getline(stat, line);
    // After the name in parentheses, the state is field 3; utime and stime 14 and 15.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i) fields >> field;
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    cpu.stat = (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        double ns = 0;
        if (schedstat >> ns) cpu.run += ns / 1e9;
    }
    return cpu;
}

double OwnCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Until neither this process nor the display server (Xvfb, sway) is busy any
// more, at under 5 % of a core each over half a second: thousands of windows
// made native are exposed and painted long after the hit test finds them.
// Answers when that quiet half second began.
std::optional<Clock::time_point> WaitUntilQuiet()
{
    const pid_t server = TheDesktop().ServerPid();
    const auto end = Clock::now() + std::chrono::seconds(300);
    while (Clock::now() < end) {
        const auto start = Clock::now();
        const double own = OwnCpuSeconds();
        const double serverCpu = CpuOf(server).run;
        Settle(500);
        if (OwnCpuSeconds() - own < 0.025 && CpuOf(server).run - serverCpu < 0.025) return start;
    }
    return std::nullopt;
}

struct Shown {
    std::unique_ptr<QWidget> window;
    ScreenPoint lastFrame;  // its centre, where the pointer rests
};

// `frames` named frames in a grid directly in the window, all of one parent:
// the worst case for a walk of the widget tree. Shown, with the pointer on
// the last frame, once the hit test finds the window there; before a QtForm
// the frames themselves may be nothing to the hit test.
std::optional<Shown> ShowWindow(int frames)
{
    static int windows = 0;
    Shown result{std::make_unique<QWidget>(), {}};
    QWidget& window = *result.window;
    window.setWindowTitle(QStringLiteral("large window %1").arg(++windows));
    window.setGeometry(20, 40, kColumns * kCell, 640);
    QFrame* last = nullptr;
    for (int i = 0; i < frames; ++i) {
        last = new QFrame(&window);
        last->setObjectName(FrameName(i));
        last->setFrameShape(QFrame::Box);
        last->setGeometry(kCell * (i % kColumns) + 1, kCell * (i / kColumns) + 1, kCell - 2,
                          kCell - 2);
    }
    window.show();
    const bool onScreen = WaitFor(
        [&] {
            const auto content = TheDesktop().ContentOf(qt_testing::IdOf(window));
            if (!content) return false;
            const QPoint centre = last->mapTo(&window, last->rect().center());
            const double scale = TheDesktop().PointsPerPixel(window.devicePixelRatioF());
            result.lastFrame = {content->left + static_cast<int>(centre.x() * scale),
                                content->top + static_cast<int>(centre.y() * scale)};
            TheDesktop().MovePointer(result.lastFrame);
            const std::optional<Handle> hit = HitUnderPointer();
            return hit && *hit != platform::kNoWindow && hit != background;
        },
        std::chrono::seconds(30));
    if (!onScreen || !WaitUntilQuiet()) return std::nullopt;
    return result;
}

// A compositor may show a window before input finds it there, or place it
// after the pointer's first news of it, and tells no more until the pointer
// moves: now and then, off the window and back, the leave let through
// first, as Qt folds a leave and an enter of one window that reach it
// together.
void MoveOffAndBack(ScreenPoint where)
{
    TheDesktop().MovePointer(TheDesktop().Away());
    Settle(50);
    TheDesktop().MovePointer(where);
    Settle(50);
}

// The handle the hit test gives under the pointer, at `where`, once the
// lookup names it `name`.
std::optional<Handle> WaitForFrame(const QtForm& form, const std::u16string& name,
                                   ScreenPoint where)
{
    std::optional<Handle> found;
    int tries = 0;
    WaitFor(
        [&] {
            if (qt_testing::Desktop::Wayland() && ++tries % 20 == 0) MoveOffAndBack(where);
            const std::optional<Handle> hit = HitUnderPointer();
            if (hit && clsMouseOverPeer::FindControlName(&form, *hit) == name) found = hit;
            return found.has_value();
        },
        std::chrono::seconds(300));
    return found;
}

// A window with its QtForm, the pointer resting on the last frame, kept for
// the benchmarks of one size.
struct Prepared {
    int frames = 0;
    Shown shown;
    std::unique_ptr<QtForm> form;
    Handle lastFrame = platform::kNoWindow;  // as the hit test gives it
    std::u16string lastName;
};
std::unique_ptr<Prepared> prepared;

Prepared* PreparedFor(int frames)
{
    if (prepared && prepared->frames == frames) {
        return WaitUntilQuiet() ? prepared.get() : nullptr;
    }
    prepared.reset();
    std::optional<Shown> shown = ShowWindow(frames);
    if (!shown) return nullptr;
    auto fresh = std::make_unique<Prepared>();
    fresh->frames = frames;
    fresh->shown = std::move(*shown);
    fresh->form = std::make_unique<QtForm>(*fresh->shown.window);
    fresh->lastName = FrameName(frames - 1).toStdU16String();
    const std::optional<Handle> found =
        WaitForFrame(*fresh->form, fresh->lastName, fresh->shown.lastFrame);
    if (!found || !WaitUntilQuiet()) return nullptr;
    fresh->lastFrame = *found;
    prepared = std::move(fresh);
    return prepared.get();
}

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Each iteration on a window of its own, built and shown untimed; the time is
// the constructor's, the CPU the process's meanwhile. From the same start,
// until_found_ms runs to the hit test finding the last frame (for the
// watcher, to its first `entered`, ticking at its default interval on an
// event loop that has what the construction queued to get through), and
// until_quiet_ms to the program and the display server having done with what
// the construction set off.
struct SetUpTimes {
    double untilFound = 0;
    double untilQuiet = 0;

    void Report(benchmark::State& state) const
    {
        state.counters["until_found_ms"] =
            benchmark::Counter(untilFound, benchmark::Counter::kAvgIterations);
        state.counters["until_quiet_ms"] =
            benchmark::Counter(untilQuiet, benchmark::Counter::kAvgIterations);
    }
};

void BM_FormSetUp(benchmark::State& state)
{
    const auto frames = static_cast<int>(state.range(0));
    const std::u16string last = FrameName(frames - 1).toStdU16String();
    prepared.reset();
    SetUpTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Shown> shown = ShowWindow(frames);
        if (!shown) {
            state.SkipWithError("the window did not come on screen, or never settled");
            return;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        std::optional<QtForm> form(std::in_place, *shown->window);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        if (!WaitForFrame(*form, last, shown->lastFrame)) {
            state.SkipWithError("the hit test never found the last frame");
            return;
        }
        times.untilFound += Milliseconds(Clock::now() - start);
        const std::optional<Clock::time_point> quiet = WaitUntilQuiet();
        if (!quiet) {
            state.SkipWithError("the window never settled");
            return;
        }
        times.untilQuiet += Milliseconds(*quiet - start);
        form.reset();
        shown.reset();
        state.ResumeTiming();
    }
    times.Report(state);
}

void BM_WatcherSetUp(benchmark::State& state)
{
    const auto frames = static_cast<int>(state.range(0));
    const QString last = FrameName(frames - 1);
    prepared.reset();
    SetUpTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Shown> shown = ShowWindow(frames);
        if (!shown) {
            state.SkipWithError("the window did not come on screen, or never settled");
            return;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        // As a program writes it: with a window system of its own.
        std::optional<platform::qt::QtHoverWatcher> watcher(std::in_place, *shown->window);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        // The event loop as a program runs it, until the entry or a time-out.
        QEventLoop loop;
        bool entered = false;
        QObject::connect(&*watcher, &platform::qt::QtHoverWatcher::entered,
                         [&](const QString& name) {
                             entered = entered || name == last;
                             if (entered) loop.quit();
                         });
        QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
        QTimer offAndBack;
        if (qt_testing::Desktop::Wayland()) {
            QObject::connect(&offAndBack, &QTimer::timeout,
                             [&] { MoveOffAndBack(shown->lastFrame); });
            offAndBack.start(200);
        }
        watcher->start();
        loop.exec();
        watcher->stop();
        if (!entered) {
            state.SkipWithError("the watcher never entered the last frame");
            return;
        }
        times.untilFound += Milliseconds(Clock::now() - start);
        const std::optional<Clock::time_point> quiet = WaitUntilQuiet();
        if (!quiet) {
            state.SkipWithError("the window never settled");
            return;
        }
        times.untilQuiet += Milliseconds(*quiet - start);
        watcher.reset();
        shown.reset();
        state.ResumeTiming();
    }
    times.Report(state);
}

class Listener final : public detector::clsMouseOverEvents {
public:
    void MouseOver(std::u16string& name) override
    {
        ++overs;
        last = name;
    }
    void MouseExit(std::u16string&) override { ++exits; }
    long overs = 0;
    long exits = 0;
    std::u16string last;
};

// Once the first pass has announced the frame, a pass finds the same handle
// and looks nothing up.
void BM_PassAtRest(benchmark::State& state)
{
    const Prepared* p = PreparedFor(static_cast<int>(state.range(0)));
    if (p == nullptr) {
        state.SkipWithError("the hit test never found the last frame, or the window never settled");
        return;
    }
    const auto detector = clsMouseOver::Create(*windowSystem);
    Listener listener;
    detector->Connect(&listener);
    clsMouseOver::PassState pass;
    detector->BeginPasses();
    detector->Pass(*p->form, pass);
    if (listener.overs != 1 || listener.last != p->lastName) {
        state.SkipWithError("the first pass did not announce the last frame");
        return;
    }
    for (auto _ : state) detector->Pass(*p->form, pass);
    detector->EndPasses();
    if (listener.overs != 1 || listener.exits != 0) state.SkipWithError("the pointer did not rest");
}

void BM_Lookup(benchmark::State& state)
{
    const Prepared* p = PreparedFor(static_cast<int>(state.range(0)));
    if (p == nullptr) {
        state.SkipWithError("the hit test never found the last frame, or the window never settled");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(clsMouseOverPeer::FindControlName(p->form.get(), p->lastFrame));
    }
    state.counters["ns_per_control"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * p->frames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A pass in which the control changes: BeginPasses, timed too and next to
// free, forgets the last handle, so each pass makes its hit test, looks the
// frame up at the end of the collection and raises MouseOver (to a listener
// that counts it). No MouseExit: nothing was entered before.
void BM_PassOnChange(benchmark::State& state)
{
    const Prepared* p = PreparedFor(static_cast<int>(state.range(0)));
    if (p == nullptr) {
        state.SkipWithError("the hit test never found the last frame, or the window never settled");
        return;
    }
    const auto detector = clsMouseOver::Create(*windowSystem);
    Listener listener;
    detector->Connect(&listener);
    clsMouseOver::PassState pass;
    for (auto _ : state) {
        detector->BeginPasses();
        detector->Pass(*p->form, pass);
    }
    detector->EndPasses();
    if (listener.overs != static_cast<long>(state.iterations()) || listener.last != p->lastName) {
        state.SkipWithError("a pass did not announce the last frame");
    }
}

// A plain X client on a connection of its own, doing what any X hit test
// does: the pointer's position on the root, then the window under it a level
// at a time, from the root down to the deepest.
class BarePoll {
public:
    BarePoll() : connection_(xcb_connect(nullptr, &screen_))
    {
        auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen_ && it.rem > 0; ++i) xcb_screen_next(&it);
        root_ = it.rem > 0 ? it.data->root : XCB_NONE;
    }
    ~BarePoll() { xcb_disconnect(connection_); }
    BarePoll(const BarePoll&) = delete;
    BarePoll& operator=(const BarePoll&) = delete;

    bool ok() const { return xcb_connection_has_error(connection_) == 0 && root_ != XCB_NONE; }

    // Every `interval` until `length` is over.
    void Run(std::chrono::milliseconds interval, std::chrono::milliseconds length)
    {
        const auto end = Clock::now() + length;
        for (auto next = Clock::now() + interval; next <= end; next += interval) {
            std::this_thread::sleep_until(next);
            xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
                connection_, xcb_query_pointer(connection_, root_), nullptr);
            if (pointer == nullptr) return;
            xcb_window_t at = root_;
            int below = 0;
            while (true) {
                xcb_translate_coordinates_reply_t* step = xcb_translate_coordinates_reply(
                    connection_,
                    xcb_translate_coordinates(connection_, root_, at, pointer->root_x,
                                              pointer->root_y),
                    nullptr);
                const xcb_window_t child = step != nullptr ? step->child : XCB_NONE;
                std::free(step);
                if (child == XCB_NONE) break;
                at = child;
                ++below;
            }
            std::free(pointer);
            depth = below;
        }
    }

    int depth = 0;  // windows below the root at the pointer, at the last pass

private:
    int screen_ = 0;
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
};

struct Load {
    double statPercent = 0;  // of one core
    double runPercent = 0;
};

template <typename Run>
Load LoadWhile(pid_t pid, Run run)
{
    const auto wallStart = Clock::now();
    const ProcessCpu before = CpuOf(pid);
    run();
    const ProcessCpu after = CpuOf(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    return {100.0 * (after.stat - before.stat) / wall, 100.0 * (after.run - before.run) / wall};
}

// The X server's CPU over 10 s each, the pointer resting on the last frame:
// with nothing polling, with the bare poll, and with StartPolling at 100 ms.
// The _run figures are the same from the kernel's run time, finer than the
// stat's clock ticks.
void BM_ServerCpuAtRest(benchmark::State& state)
{
    if (qt_testing::Desktop::Wayland()) {
        state.SkipWithError("X only: on Wayland no X server hit-tests");
        return;
    }
    const Prepared* p = PreparedFor(static_cast<int>(state.range(0)));
    if (p == nullptr) {
        state.SkipWithError("the hit test never found the last frame, or the window never settled");
        return;
    }
    const pid_t server = TheDesktop().ServerPid();
    constexpr int kSeconds = 10;
    Load idle, bare, polling;
    BarePoll bareClient;
    if (!bareClient.ok()) {
        state.SkipWithError("the bare poll could not connect");
        return;
    }
    Listener listener;
    for (auto _ : state) {
        idle = LoadWhile(server, [] { Settle(kSeconds * 1000); });
        bare = LoadWhile(server, [&] {
            std::thread poll([&] {
                bareClient.Run(std::chrono::milliseconds(100), std::chrono::seconds(kSeconds));
            });
            Settle(kSeconds * 1000);
            poll.join();
        });
        const auto detector = clsMouseOver::Create(*windowSystem);
        detector->Connect(&listener);
        polling = LoadWhile(server, [&] {
            QTimer::singleShot(kSeconds * 1000, [&] { detector->StopTimer(); });
            detector->StartPolling(*p->form, 100);
        });
    }
    if (listener.overs != 1 || listener.exits != 0 || listener.last != p->lastName) {
        state.SkipWithError("the pointer did not rest on the last frame");
        return;
    }
    state.counters["idle_pct"] = idle.statPercent;
    state.counters["bare_poll_pct"] = bare.statPercent;
    state.counters["polling_pct"] = polling.statPercent;
    state.counters["polling_over_bare"] = polling.statPercent / bare.statPercent;
    state.counters["idle_pct_run"] = idle.runPercent;
    state.counters["bare_poll_pct_run"] = bare.runPercent;
    state.counters["polling_pct_run"] = polling.runPercent;
    state.counters["polling_over_bare_run"] = polling.runPercent / bare.runPercent;
    state.counters["bare_poll_depth"] = bareClient.depth;
}

// One size after the other, so that the benchmarks at rest share a window.
void Register()
{
    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;
    for (const int frames : {8, 1000, 10'000}) {
        // CPU is the process's, all threads.
        const auto add = [frames](const char* name, void (*function)(benchmark::State&)) {
            return benchmark::RegisterBenchmark(name, function)
                ->ArgName("frames")
                ->Arg(frames)
                ->MeasureProcessCPUTime();
        };
        const int setUps = frames <= 8 ? 10 : frames <= 1000 ? 3 : 1;
        add("BM_FormSetUp", BM_FormSetUp)->Iterations(setUps)->UseManualTime()->Unit(kMillisecond);
        add("BM_WatcherSetUp", BM_WatcherSetUp)
            ->Iterations(setUps)
            ->UseManualTime()
            ->Unit(kMillisecond);
        add("BM_PassAtRest", BM_PassAtRest)->UseRealTime()->Unit(kMicrosecond);
        add("BM_Lookup", BM_Lookup)->UseRealTime()->Unit(kMicrosecond);
        add("BM_PassOnChange", BM_PassOnChange)->UseRealTime()->Unit(kMicrosecond);
        add("BM_ServerCpuAtRest", BM_ServerCpuAtRest)->Iterations(1)->Unit(benchmark::kSecond);
    }
}

int Run(int argc, char** argv)
{
    const auto desktop = qt_testing::Desktop::Open();
    QApplication application(argc, argv);
    platform::qt::QtWindowSystem system;
    windowSystem = &system;
    Register();
    QTimer::singleShot(0, [&] {
        TheDesktop().MovePointer(TheDesktop().Away());
        Settle(100);
        background = HitUnderPointer();
        benchmark::RunSpecifiedBenchmarks();
        prepared.reset();
        application.quit();
    });
    return application.exec();
}

}  // namespace
}  // namespace mouseover

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const int result = mouseover::Run(argc, argv);
    benchmark::Shutdown();
    return result;
}
