// CPU with the pointer at rest over a control, on an X server of the
// benchmark's own: StartPolling's blocking loop, and QtHoverWatcher's timer
// on the program's event loop, in the same run on the same window.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "desktops/private_xvfb.h"
#include "desktops/x_client.h"
#include "mouseover/detector/clsMouseOver.h"
#include "mouseover/platform/qt/qt.h"
#include "mouseover/platform/qt/watcher.h"

namespace mouseover {
namespace {

using Clock = std::chrono::steady_clock;

QWidget* window = nullptr;
x11_testing::XClient* user = nullptr;

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Percent of one core while `run` runs.
template <typename Run>
double CpuPercent(Run run)
{
    const auto wallStart = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    run();
    const double cpu = ProcessCpuSeconds() - cpuStart;
    return 100.0 * cpu / std::chrono::duration<double>(Clock::now() - wallStart).count();
}

class Counter final : public detector::clsMouseOverEvents {
public:
    void MouseOver(std::u16string&) override { ++events; }
    int events = 0;
};

double StartPollingAtRest(platform::qt::QtWindowSystem& system, int milliseconds)
{
    platform::qt::QtForm form(*window);
    const auto detector = detector::clsMouseOver::Create(system);
    Counter counter;
    detector->Connect(&counter);
    QTimer::singleShot(milliseconds, [&] { detector->StopTimer(); });
    return CpuPercent([&] { detector->StartPolling(form, 100); });
}

double WatcherAtRest(platform::qt::QtWindowSystem& system, int milliseconds)
{
    platform::qt::QtHoverWatcher watcher(system, *window);
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    return CpuPercent([&] {
        watcher.start(100);
        loop.exec();
        watcher.stop();
    });
}

void BM_CpuAtRest(benchmark::State& state)
{
    const QWidget* button = window->findChild<QWidget*>(QStringLiteral("button"));
    const QPoint centre = button->mapToGlobal(button->rect().center());
    user->MovePointer({centre.x(), centre.y()});
    platform::qt::QtWindowSystem system;
    // The window's first paint and Qt's threads are done with by then.
    StartPollingAtRest(system, 1000);
    double polling = 0, watching = 0;
    for (auto _ : state) {
        polling = StartPollingAtRest(system, 5000);
        watching = WatcherAtRest(system, 5000);
    }
    state.counters["cpu_pct_start_polling"] = polling;
    state.counters["cpu_pct_watcher"] = watching;
    state.counters["watcher_over_start_polling"] = watching / polling;
}
BENCHMARK(BM_CpuAtRest)->Iterations(1)->Unit(benchmark::kSecond);

int Run(int argc, char** argv)
{
    x11_testing::XClient::InitThreads();
    const x11_testing::PrivateDisplay display;
    QApplication application(argc, argv);
    x11_testing::XClient client;
    user = &client;
    QWidget watched;
    watched.setGeometry(100, 100, 300, 200);
    auto* button = new QPushButton(QStringLiteral("Button"), &watched);
    button->setObjectName(QStringLiteral("button"));
    button->setGeometry(10, 10, 140, 30);
    auto* edit = new QLineEdit(&watched);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setGeometry(10, 50, 140, 30);
    watched.show();
    window = &watched;
    QTimer::singleShot(0, [&] {
        // Until the window is on screen and painted.
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
        benchmark::RunSpecifiedBenchmarks();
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
