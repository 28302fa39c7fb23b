// Win32HoverWatcher under Wine against bare Win32 programs, in one run.
//
// At rest, the pointer on a control for SECONDS each: the messages the
// thread's GetMessage loop returns (its wake-ups) and the process's CPU time,
// for a bare window idle in its loop, the same tracking its control's leave
// (TrackMouseEvent), the told watcher with the pointer off the window and on
// it, and the polling one (100 ms) on the same window.
//
// Arrival: ARRIVALS times the pointer is put (SetCursorPos, from another
// thread) from the window's background onto a button; the time from the move
// to the entered callback, for the told watcher, and to the button's first
// WM_MOUSEMOVE in a bare window that tracks the button itself (its own
// procedure, TrackMouseEvent for the leave).
//
// Sweep: another thread moves the pointer a pixel at a time across the
// button and back, 1,000 moves a second for SWEEP seconds; the process's CPU
// time less that thread's own, for the window with no watcher, the told
// watcher and the polling one, in turn, ROUNDS times.
//
// Usage: mouseover_win32_watcher_bench [SECONDS [ARRIVALS [SWEEP [ROUNDS]]]]
//        (default 20, 100, 5, 3)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mouseover/platform/win32/watcher.h"

namespace {

using mouseover::platform::win32::Win32HoverWatcher;

constexpr int kButton = 101;
constexpr UINT kEnd = WM_APP + 1;

struct Window {
    Window()
    {
        window = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"bench", WS_POPUP | WS_VISIBLE, 100,
                                 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
        button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE, 10, 10, 140, 30, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButton)), nullptr,
                                 nullptr);
        UpdateWindow(window);
    }
    ~Window() { DestroyWindow(window); }
    POINT OnButton() const { return {100 + 80, 100 + 25}; }
    POINT Background() const { return {100 + 200, 100 + 150}; }

    HWND window;
    HWND button;
};

double Now()
{
    static LARGE_INTEGER frequency{};
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](FILETIME t) {
        return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

struct Ender {
    DWORD thread;
    DWORD milliseconds;
};

DWORD WINAPI End(LPVOID context)
{
    const auto& e = *static_cast<const Ender*>(context);
    Sleep(e.milliseconds);
    PostThreadMessageW(e.thread, kEnd, 0, 0);
    return 0;
}

// Dispatches for `milliseconds`, messages counted; a thread of its own ends
// the loop with one message, the same for every case.
long Loop(DWORD milliseconds)
{
    Ender ender{GetCurrentThreadId(), milliseconds};
    HANDLE thread = CreateThread(nullptr, 0, &End, &ender, 0, nullptr);
    long messages = 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        ++messages;
        if (message.message == kEnd && message.hwnd == nullptr) break;
        DispatchMessageW(&message);
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return messages - 1;
}

void Rest(const char* what, DWORD seconds, const std::function<void(Window&)>& start,
          bool onTheWindow = true)
{
    Window w;
    const POINT on = onTheWindow ? w.OnButton() : POINT{700, 700};
    SetCursorPos(on.x, on.y);
    start(w);
    Loop(1000);  // settled
    const double cpu = CpuSeconds();
    const double began = Now();
    const long messages = Loop(seconds * 1000);
    const double elapsed = Now() - began;
    std::printf("rest  %-16s %6.1f s  %6ld messages (%6.2f a second)  CPU %6.3f %% of one core\n",
                what, elapsed, messages, messages / elapsed, 100 * (CpuSeconds() - cpu) / elapsed);
}

// The pointer moved by another thread; `entered` is set by the GUI thread.
struct Arrivals {
    POINT on{};
    POINT off{};
    int count = 0;
    HANDLE entered = nullptr;
    HANDLE left = nullptr;
    double movedAt = 0;
    double enteredAt = 0;
    std::vector<double> latencies;
    volatile bool done = false;
};

DWORD WINAPI Mover(LPVOID context)
{
    auto& a = *static_cast<Arrivals*>(context);
    for (int i = 0; i < a.count; ++i) {
        SetCursorPos(a.off.x, a.off.y);
        if (WaitForSingleObject(a.left, 2000) != WAIT_OBJECT_0 && i > 0) {
            std::printf("no leave seen at arrival %d\n", i);
        }
        Sleep(20);
        ResetEvent(a.entered);
        a.movedAt = Now();
        SetCursorPos(a.on.x, a.on.y);
        if (WaitForSingleObject(a.entered, 2000) == WAIT_OBJECT_0) {
            a.latencies.push_back(a.enteredAt - a.movedAt);
        } else {
            std::printf("no enter seen at arrival %d\n", i);
        }
        Sleep(20);
    }
    a.done = true;
    return 0;
}

void Report(const char* what, std::vector<double> latencies)
{
    if (latencies.empty()) {
        std::printf("arrive %-15s none seen\n", what);
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return 1000 * latencies[static_cast<std::size_t>(q * (latencies.size() - 1))];
    };
    std::printf("arrive %-15s %3zu arrivals  p50 %6.3f ms  p95 %6.3f ms  max %6.3f ms\n", what,
                latencies.size(), at(0.5), at(0.95), 1000 * latencies.back());
}

std::vector<double> Arrive(int count, const std::function<void(Window&, Arrivals&)>& start)
{
    Window w;
    Arrivals a;
    a.on = w.OnButton();
    a.off = w.Background();
    a.count = count;
    a.entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    a.left = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetCursorPos(a.off.x, a.off.y);
    start(w, a);
    Loop(500);
    HANDLE mover = CreateThread(nullptr, 0, &Mover, &a, 0, nullptr);
    while (!a.done) {
        MsgWaitForMultipleObjects(1, &mover, FALSE, INFINITE, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    WaitForSingleObject(mover, INFINITE);
    CloseHandle(mover);
    CloseHandle(a.entered);
    CloseHandle(a.left);
    return a.latencies;
}

// The bare program's button, tracked by its own procedure.
Arrivals* tracked = nullptr;
WNDPROC buttonProcedure = nullptr;
bool inside = false;

LRESULT CALLBACK TrackingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE && !inside) {
        inside = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        tracked->enteredAt = Now();
        SetEvent(tracked->entered);
    } else if (message == WM_MOUSELEAVE) {
        inside = false;
        SetEvent(tracked->left);
    }
    return CallWindowProcW(buttonProcedure, window, message, wParam, lParam);
}

double ThreadCpuSeconds(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(thread, &created, &exited, &kernel, &user);
    const auto seconds = [](FILETIME t) {
        return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

struct Sweep {
    DWORD gui = 0;
    double seconds = 5;
    POINT from{};
    int width = 0;
    long moves = 0;
    double cpu = 0;  // the mover's own
};

// Keeps to the pace by the clock, not by Sleep, whose step is coarser than
// a millisecond; its own CPU is taken off the program's.
DWORD WINAPI Sweeper(LPVOID context)
{
    auto& s = *static_cast<Sweep*>(context);
    const double start = Now();
    int x = 0;
    int step = 1;
    for (long i = 0;; ++i) {
        const double due = start + static_cast<double>(i) / 1000;
        if (due - start >= s.seconds) {
            s.moves = i;
            break;
        }
        while (Now() < due) {
        }
        SetCursorPos(s.from.x + x, s.from.y);
        if (x + step < 0 || x + step > s.width) step = -step;
        x += step;
    }
    s.cpu = ThreadCpuSeconds(GetCurrentThread());
    PostThreadMessageW(s.gui, kEnd, 0, 0);
    return 0;
}

// The program's CPU, % of one core, through one sweep.
double SweepOnce(double seconds, const std::function<void(Window&)>& start)
{
    Window w;
    SetCursorPos(w.Background().x, w.Background().y);
    start(w);
    Loop(500);
    Sweep s;
    s.gui = GetCurrentThreadId();
    s.seconds = seconds;
    s.from = {100 + 2, w.OnButton().y};
    s.width = 296;
    const double cpu = CpuSeconds();
    const double began = Now();
    HANDLE mover = CreateThread(nullptr, 0, &Sweeper, &s, 0, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == kEnd && message.hwnd == nullptr) break;
        DispatchMessageW(&message);
    }
    WaitForSingleObject(mover, INFINITE);
    CloseHandle(mover);
    const double elapsed = Now() - began;
    if (s.moves < static_cast<long>(seconds * 990)) {
        std::printf("sweep kept no pace: %ld moves in %.1f s\n", s.moves, seconds);
    }
    return 100 * (CpuSeconds() - cpu - s.cpu) / elapsed;
}

}  // namespace

int main(int argc, char** argv)
{
    const DWORD seconds = argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) : 20;
    const int arrivals = argc > 2 ? std::atoi(argv[2]) : 100;
    const double sweep = argc > 3 ? std::atof(argv[3]) : 5;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
    const std::map<int, std::u16string> names{{kButton, u"button"}};

    Rest("bare", seconds, [](Window&) {});
    Rest("bare, tracking", seconds, [](Window& w) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, w.button, 0};
        TrackMouseEvent(&track);
    });
    {
        std::unique_ptr<Win32HoverWatcher> watcher;
        Rest(
            "told, elsewhere", seconds,
            [&](Window& w) {
                watcher = std::make_unique<Win32HoverWatcher>(w.window, names);
                watcher->Start();
            },
            false);
    }
    {
        std::unique_ptr<Win32HoverWatcher> watcher;
        Rest("told", seconds, [&](Window& w) {
            watcher = std::make_unique<Win32HoverWatcher>(w.window, names);
            watcher->Start();
        });
    }
    {
        std::unique_ptr<Win32HoverWatcher> watcher;
        Rest("polled", seconds, [&](Window& w) {
            watcher = std::make_unique<Win32HoverWatcher>(w.window, names);
            watcher->Start(100);
        });
    }
    std::fflush(stdout);

    std::unique_ptr<Win32HoverWatcher> watcher;
    Report("told", Arrive(arrivals, [&](Window& w, Arrivals& a) {
               watcher = std::make_unique<Win32HoverWatcher>(w.window, names);
               watcher->OnEntered([&a](const std::u16string&) {
                   a.enteredAt = Now();
                   SetEvent(a.entered);
               });
               watcher->OnLeft([&a](const std::u16string&) { SetEvent(a.left); });
               watcher->Start();
           }));
    watcher.reset();
    Report("bare", Arrive(arrivals, [](Window& w, Arrivals& a) {
               tracked = &a;
               inside = false;
               buttonProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                   w.button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TrackingProcedure)));
           }));
    std::fflush(stdout);

    double none = 0;
    double told = 0;
    double polled = 0;
    for (int round = 0; round < rounds; ++round) {
        none += SweepOnce(sweep, [](Window&) {});
        told += SweepOnce(sweep, [&](Window& w) {
            watcher = std::make_unique<Win32HoverWatcher>(w.window, names);
            watcher->Start();
        });
        watcher.reset();
        polled += SweepOnce(sweep, [&](Window& w) {
            watcher = std::make_unique<Win32HoverWatcher>(w.window, names);
            watcher->Start(100);
        });
        watcher.reset();
    }
    std::printf(
        "sweep  1,000 moves a second, %d rounds of %.0f s: CPU, %% of one core: no watcher "
        "%.3f  told %.3f  polled %.3f  told / none %.2f\n",
        rounds, sweep, none / rounds, told / rounds, polled / rounds, told / none);
    return 0;
}
