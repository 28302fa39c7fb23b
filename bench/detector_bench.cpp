// The detector's own costs, on the scripted window system: the lookup per
// visited control for small and large windows, and one polling pass.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "mouseover/platform/scripted/scripted.h"
#include "support/peer.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// GCC cannot see that the replaced new above is malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace mouseover {
namespace {

namespace ms = platform::scripted;

// A window of `count` controls, every fourth a label, the last one named
// "WantedControl".
struct Window {
    explicit Window(int count)
    {
        for (int i = 0; i + 1 < count; ++i) {
            if (i % 4 == 0) {
                form.AddLabel(u"Label", {});
            } else {
                form.AddControl(u"Control", {});
            }
        }
        wanted = *form.AddControl(u"WantedControl", {}).handle;
    }
    ms::ScriptedWindowSystem system;
    ms::ScriptedForm form{system, {0, 0, 100, 100}};
    platform::Handle wanted;
};

// Every lookup visits all controls: with no match (the pointer resting on an
// unrecognised window, looked up on every pass) or a match at the end.
void BM_FindControlName(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const bool match = state.range(1) != 0;
    const Window window(count);
    const platform::Handle hWnd = match ? window.wanted : window.form.handle();

    const long before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector::clsMouseOverPeer::FindControlName(&window.form, hWnd));
    }
    const auto lookups = static_cast<double>(state.iterations());
    state.counters["ns_per_control"] = benchmark::Counter(
        lookups * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_lookup"] =
        static_cast<double>(allocations.load() - before) / lookups;
}
BENCHMARK(BM_FindControlName)
    ->ArgNames({"controls", "match"})
    ->ArgsProduct({{8, 1000, 30000}, {0, 1}});

// Passes of a real polling loop; the pointer either rests on one control or
// moves to the other one before every hit test.
void BM_PollingPass(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    constexpr int kPasses = 1000;
    ms::ScriptedWindowSystem system;
    ms::ScriptedForm form(system, {0, 0, 400, 300});
    for (int i = 0; i < 6; ++i) form.AddLabel(u"Label", {});
    const platform::Point first = form.AddControl(u"Command1", {20, 40, 100, 30}).rect.Centre();
    const platform::Point second = form.AddControl(u"Command2", {20, 80, 100, 30}).rect.Centre();
    system.MovePointer(0, first);

    const auto detector = detector::clsMouseOver::Create(system);
    struct : detector::clsMouseOverEvents {
    } listener;
    detector->Connect(&listener);
    int passes = 0;
    system.beforeHitTest = [&](platform::Point) {
        if (++passes % kPasses == 0) detector->StopTimer();
        if (changing) system.MovePointer(0, passes % 2 ? second : first);
    };
    for (auto _ : state) detector->StartPolling(form, 100);
    state.SetItemsProcessed(state.iterations() * kPasses);
}
BENCHMARK(BM_PollingPass)->ArgName("changing")->Arg(0)->Arg(1);

}  // namespace
}  // namespace mouseover

BENCHMARK_MAIN();
