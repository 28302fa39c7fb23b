// Win32HoverWatcher on a window of the test's own, told of each change and
// polling, with the pointer moved (under Wine, the X pointer) along a
// timeline run from the thread's message loop: the events it calls back,
// those StartPolling raises on the same window for the same timeline,
// callbacks that stop or destroy it, the window destroyed while watched,
// controls changing under a resting pointer, a sweep faster than the loop,
// no pass at rest, a menu's and a modal dialog's loops, and a modal common
// dialog watched from its hook. Needs a display (Wine on Xvfb).
#include "mouseover/platform/win32/watcher.h"

#include <windows.h>

#include <commdlg.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mouseover/detector/clsMouseOver.h"
#include "support/narrow.h"

namespace mouseover {
namespace {

using platform::win32::Win32HoverWatcher;
using testing_support::Narrow;
using Events = std::vector<std::string>;

enum Id { kButton1 = 101, kButton2, kEdit, kGroup, kCheck, kLabel, kDisabled, kCombo };

// The label and the disabled button are named too: they must still never be
// reported.
const std::map<int, std::u16string> kNames = {
    {kButton1, u"button1"}, {kButton2, u"button2"}, {kEdit, u"edit1"},         {kGroup, u"group1"},
    {kCheck, u"check1"},    {kLabel, u"label1"},    {kDisabled, u"disabled1"}, {kCombo, u"combo1"}};

HWND Place(HWND parent, const wchar_t* kind, int id, DWORD style, int x, int y, int w, int h)
{
    return CreateWindowExW(0, kind, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// A window of plain controls; the check box is a child of the group box.
HWND BuildWindow()
{
    HWND window =
        CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"watched", WS_POPUP | WS_VISIBLE | WS_BORDER,
                        100, 100, 360, 240, nullptr, nullptr, nullptr, nullptr);
    Place(window, L"BUTTON", kButton1, BS_PUSHBUTTON, 10, 10, 140, 30);
    Place(window, L"BUTTON", kButton2, BS_PUSHBUTTON, 10, 50, 140, 30);
    Place(window, L"EDIT", kEdit, WS_BORDER, 10, 90, 140, 30);
    Place(window, L"STATIC", kLabel, 0, 10, 130, 140, 30);
    HWND group = Place(window, L"BUTTON", kGroup, BS_GROUPBOX, 180, 10, 160, 150);
    Place(group, L"BUTTON", kCheck, BS_AUTOCHECKBOX, 10, 30, 120, 30);
    Place(window, L"BUTTON", kDisabled, BS_PUSHBUTTON | WS_DISABLED, 10, 170, 140, 30);
    Place(window, L"COMBOBOX", kCombo, CBS_DROPDOWN, 180, 170, 160, 200);
    UpdateWindow(window);
    return window;
}

POINT CentreOf(HWND window, int id)
{
    HWND control = GetDlgItem(window, id);
    if (control == nullptr) control = GetDlgItem(GetDlgItem(window, kGroup), id);
    RECT r;
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Steps run one every 300 ms (several passes at 50 ms) from thread timers,
// which StartPolling's pump and a plain message loop both dispatch.
struct Timeline {
    std::vector<std::function<void()>> steps;
    std::size_t next = 0;
    bool done() const { return next >= steps.size(); }
};
Timeline* running = nullptr;

void CALLBACK Step(HWND, UINT, UINT_PTR id, DWORD)
{
    if (running == nullptr || running->done()) {
        KillTimer(nullptr, id);
        return;
    }
    running->steps[running->next++]();
}

void Play(Timeline& timeline, const std::function<void()>& loop)
{
    running = &timeline;
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, &Step);
    loop();
    KillTimer(nullptr, timer);
    running = nullptr;
}

// Dispatches messages until the timeline has run out, or ten seconds.
void MessageLoop(const Timeline& timeline)
{
    const DWORD end = GetTickCount() + 10000;
    while (!timeline.done() && GetTickCount() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

// The pointer set aside, and the messages that came before handled: a window
// made under the pointer may get a mouse message of the place it was at, and
// a told watcher started later would take it for a move.
void SetPointerAside()
{
    SetCursorPos(2, 2);
    DWORD quietSince = GetTickCount();
    const DWORD end = quietSince + 2000;
    while (GetTickCount() - quietSince < 100 && GetTickCount() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
            quietSince = GetTickCount();
        }
    }
}

enum class Passes { kTold, kPolled };

std::string NameOf(const testing::TestParamInfo<Passes>& info)
{
    return info.param == Passes::kTold ? "Told" : "Polled";
}

bool StartWatching(Win32HoverWatcher& watcher, Passes passes)
{
    return passes == Passes::kTold ? watcher.Start() : watcher.Start(50);
}

// Starts the watcher, polling at 50 ms or told, and plays the timeline from
// a plain message loop.
void WatchAlong(Win32HoverWatcher& watcher, Passes passes, Timeline timeline)
{
    ASSERT_TRUE(StartWatching(watcher, passes));
    Play(timeline, [&] { MessageLoop(timeline); });
}

void Record(Win32HoverWatcher& watcher, Events& events)
{
    watcher.OnStarted([&] { events.push_back("started"); });
    watcher.OnEntered(
        [&](const std::u16string& name) { events.push_back("entered " + Narrow(name)); });
    watcher.OnLeft([&](const std::u16string& name) { events.push_back("left " + Narrow(name)); });
    watcher.OnStopped([&] { events.push_back("stopped"); });
}

class Listener final : public detector::clsMouseOverEvents {
public:
    explicit Listener(Events& events) : events_(events) {}
    void MouseOver(std::u16string& name) override { events_.push_back("entered " + Narrow(name)); }
    void MouseExit(std::u16string& name) override { events_.push_back("left " + Narrow(name)); }
    void PollingStarted() override { events_.push_back("started"); }
    void PollingStopped() override { events_.push_back("stopped"); }

private:
    Events& events_;
};

class Win32Watcher : public ::testing::TestWithParam<Passes> {
protected:
    void SetUp() override
    {
        window = BuildWindow();
        ASSERT_NE(window, nullptr);
        SetPointerAside();
    }
    void TearDown() override
    {
        if (IsWindow(window)) DestroyWindow(window);
    }
    std::function<void()> MoveTo(int id)
    {
        return [this, id] {
            const POINT p = CentreOf(window, id);
            SetCursorPos(p.x, p.y);
        };
    }
    std::function<void()> MoveToPoint(POINT p)
    {
        return [p] { SetCursorPos(p.x, p.y); };
    }

    // A popup menu beside the controls, run until it ends, its opening and
    // its end among the events.
    void RunMenu(HMENU menu, Events& events)
    {
        const POINT group = CentreOf(window, kGroup);
        SetForegroundWindow(window);
        events.push_back("menu opens");
        TrackPopupMenu(menu, TPM_LEFTALIGN, group.x, group.y + 150, 0, window, nullptr);
        events.push_back("menu closed");
    }

    HWND window = nullptr;
};

struct PopupMenu {
    PopupMenu() { AppendMenuW(handle, MF_STRING, 1, L"an item"); }
    ~PopupMenu() { DestroyMenu(handle); }
    HMENU handle = CreatePopupMenu();
};

TEST_P(Win32Watcher, CallsBackWhatStartPollingRaisesForTheSamePath)
{
    RECT group;
    GetWindowRect(GetDlgItem(window, kGroup), &group);
    RECT combo;
    GetWindowRect(GetDlgItem(window, kCombo), &combo);
    const int comboMiddle = (combo.top + combo.bottom) / 2;
    // Static controls and group boxes answer the hit test as transparent, and
    // it skips disabled windows: over each of them is over the window. A
    // combo box's edit is a child window of its own, which no id names.
    const auto path = [&](std::function<void()> stop) {
        return Timeline{{MoveTo(kButton1), MoveTo(kLabel), MoveTo(kEdit), MoveTo(kDisabled),
                         MoveTo(kCheck),
                         MoveToPoint({(group.left + group.right) / 2, group.bottom - 20}),
                         MoveToPoint({combo.left + 20, comboMiddle}),
                         MoveToPoint({combo.right - 6, comboMiddle}), MoveToPoint({2, 2}),
                         MoveTo(kButton2), std::move(stop)}};
    };
    const Events expected{"started",     "entered button1", "left button1", "entered edit1",
                          "left edit1",  "entered check1",  "left check1",  "entered combo1",
                          "left combo1", "entered button2", "stopped"};

    Events watched;
    {
        Win32HoverWatcher watcher(window, kNames);
        Record(watcher, watched);
        WatchAlong(watcher, GetParam(), path([&] { watcher.Stop(); }));
    }
    EXPECT_EQ(watched, expected);

    SetCursorPos(2, 2);
    Events polled;
    platform::win32::Win32WindowSystem system;
    platform::win32::Win32Form form(window, kNames);
    const auto detector = detector::clsMouseOver::Create(system);
    Listener listener(polled);
    detector->Connect(&listener);
    Timeline timeline = path([&] { detector->StopTimer(); });
    Play(timeline, [&] { detector->StartPolling(form, 50); });
    EXPECT_EQ(polled, expected);
}

TEST_P(Win32Watcher, StoppedFromACallbackEndsThePassAndCallsNothingMore)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    watcher.OnLeft([&](const std::u16string& name) {
        events.push_back("left " + Narrow(name));
        watcher.Stop();
    });
    WatchAlong(watcher, GetParam(),
               Timeline{{MoveTo(kButton1), MoveTo(kButton2), MoveTo(kEdit), [] {}}});
    EXPECT_EQ(events,
              (Events{"started", "entered button1", "left button1", "entered button2", "stopped"}));
    EXPECT_FALSE(watcher.Active());
}

TEST_P(Win32Watcher, DestroyedFromACallbackCallsNothingMore)
{
    Events events;
    auto watcher = std::make_unique<Win32HoverWatcher>(window, kNames);
    Record(*watcher, events);
    watcher->OnLeft([&](const std::u16string& name) {
        events.push_back("left " + Narrow(name));
        watcher.reset();
    });
    WatchAlong(*watcher, GetParam(),
               Timeline{{MoveTo(kButton1), MoveTo(kButton2), MoveTo(kEdit), [] {}}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1"}));
    EXPECT_EQ(watcher, nullptr);
}

TEST_P(Win32Watcher, TheWindowDestroyedWhileWatchedReportsNoControl)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    WatchAlong(watcher, GetParam(),
               Timeline{{MoveTo(kButton1), [this] { DestroyWindow(window); },
                         MoveToPoint({150, 180}), [] {}}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1"}));
    EXPECT_TRUE(watcher.Active()) << "it goes on until stopped";
    watcher.Stop();
    EXPECT_EQ(events.back(), "stopped");
}

TEST_P(Win32Watcher, TheWindowDestroyedFromACallbackReportsNoControlAfter)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    watcher.OnEntered([&](const std::u16string& name) {
        events.push_back("entered " + Narrow(name));
        if (name == u"button2") DestroyWindow(window);
    });
    WatchAlong(watcher, GetParam(),
               Timeline{{MoveTo(kButton1), MoveTo(kButton2), MoveToPoint({150, 180}), [] {}}});
    // The next pass finds what lay under the window.
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1", "entered button2",
                              "left button2"}));
    watcher.Stop();
    EXPECT_EQ(events.back(), "stopped");
}

// A menu runs a loop of its own, as a modal dialog does; the watcher's timer
// runs in it, where StartPolling's loop would wait for the menu to close.
TEST_P(Win32Watcher, GoesOnWhileAMenuRunsItsOwnLoop)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    const PopupMenu menu;
    WatchAlong(watcher, GetParam(),
               Timeline{{MoveTo(kButton1), [&] { RunMenu(menu.handle, events); }, MoveTo(kButton2),
                         [] { EndMenu(); }, [] {}}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "menu opens", "left button1",
                              "entered button2", "menu closed"}));
}

// Opened from a callback, as a program would: posted, so that it runs once
// the callback has returned.
std::function<void()> later;

void CALLBACK RunLater(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    const std::function<void()> run = std::move(later);
    later = nullptr;
    if (run) run();
}

void Later(std::function<void()> action)
{
    later = std::move(action);
    SetTimer(nullptr, 0, 0, &RunLater);
}

// A menu opened from a callback: the watcher goes on over our window beside it.
TEST_P(Win32Watcher, GoesOnWhileAMenuOpenedFromACallbackRunsItsOwnLoop)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    const PopupMenu menu;
    watcher.OnEntered([&](const std::u16string& name) {
        events.push_back("entered " + Narrow(name));
        if (name != u"button1") return;
        Later([&] { RunMenu(menu.handle, events); });
    });
    WatchAlong(
        watcher, GetParam(),
        Timeline{{MoveTo(kButton1), [] {}, MoveTo(kButton2), [] {}, [] { EndMenu(); }, [] {}}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "menu opens", "left button1",
                              "entered button2", "menu closed"}));
}

// A modal message box opened from a callback, owned by the watched window:
// the watcher goes on in the box's loop. The box disables our window, whose
// controls WindowFromPoint then skips, even where the box is moved off them,
// until it closes.
TEST_P(Win32Watcher, GoesOnWhileAModalDialogOpenedFromACallbackRunsItsOwnLoop)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    watcher.OnEntered([&](const std::u16string& name) {
        events.push_back("entered " + Narrow(name));
        if (name != u"button1") return;
        Later([&] {
            events.push_back("box opens");
            MessageBoxW(window, L"a message", L"box", MB_OK);
            events.push_back("box closed");
        });
    });
    const auto box = [](std::function<void(HWND)> action) {
        return [action] {
            if (HWND box = FindWindowW(L"#32770", L"box")) action(box);
        };
    };
    WatchAlong(watcher, GetParam(),
               Timeline{{MoveTo(kButton1), [] {}, box([](HWND b) {
                             SetWindowPos(b, nullptr, 600, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                         }),
                         MoveTo(kButton2), [] {},
                         box([](HWND b) { PostMessageW(b, WM_COMMAND, IDOK, 0); }), [] {}}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "box opens", "left button1",
                              "box closed", "entered button2"}));
}

// The windows change while the pointer rests on button1: what it is over
// then is raised, told as soon as polled.
TEST_P(Win32Watcher, SeesControlsChangeUnderTheRestingPointer)
{
    struct Case {
        const char* what;
        std::function<void(HWND window)> change;
        Events after;
    };
    const auto button = [](HWND window, int id) { return GetDlgItem(window, id); };
    const std::vector<Case> cases = {
        {"hidden", [&](HWND w) { ShowWindow(button(w, kButton1), SW_HIDE); }, {"left button1"}},
        {"moved away",
         [&](HWND w) {
             SetWindowPos(button(w, kButton1), nullptr, 10, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         },
         {"left button1"}},
        {"destroyed", [&](HWND w) { DestroyWindow(button(w, kButton1)); }, {"left button1"}},
        {"another moved over it",
         [&](HWND w) { SetWindowPos(button(w, kButton2), HWND_TOP, 10, 10, 0, 0, SWP_NOSIZE); },
         {"left button1", "entered button2"}},
        {"another made over it",
         [&](HWND w) {
             HWND made = Place(w, L"BUTTON", kCheck, BS_PUSHBUTTON, 10, 10, 140, 30);
             SetWindowPos(made, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
         },
         {"left button1", "entered check1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (IsWindow(window)) DestroyWindow(window);
        window = BuildWindow();
        Events events;
        Win32HoverWatcher watcher(window, kNames);
        Record(watcher, events);
        WatchAlong(watcher, GetParam(),
                   Timeline{{MoveTo(kButton1), [&] { c.change(window); }, [] {}}});
        Events expected{"started", "entered button1"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(events, expected);
    }
}

// A static label answers the hit test as transparent: its messages, and its
// parent's here, go to whatever lies beneath, no window of ours. Leaving a
// control for it, or for another program's window, is seen at once, before
// the next step.
TEST_P(Win32Watcher, SeesThePointerLeaveForNoWindowOfOurs)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    const auto mark = [&] { events.push_back("mark"); };
    WatchAlong(watcher, GetParam(),
               Timeline{{MoveTo(kButton1), MoveTo(kLabel), mark, MoveTo(kButton2),
                         MoveToPoint({2, 2}), mark}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1", "mark",
                              "entered button2", "left button2", "mark"}));
}

// A window of another thread's, as another program's would be, made over
// the resting pointer and destroyed again: no control while it covers ours.
class Cover {
public:
    explicit Cover(RECT over)
    {
        thread_ = std::thread([this, over] {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
            threadId_ = GetCurrentThreadId();
            ready_ = true;
            HWND window = nullptr;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (message.message == kMake && window == nullptr) {
                    window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"STATIC", L"cover",
                                             WS_POPUP | WS_BORDER | WS_VISIBLE, over.left, over.top,
                                             over.right - over.left, over.bottom - over.top,
                                             nullptr, nullptr, nullptr, nullptr);
                } else if (message.message == kDestroy && window != nullptr) {
                    DestroyWindow(window);
                    window = nullptr;
                } else {
                    DispatchMessageW(&message);
                }
            }
            if (window != nullptr) DestroyWindow(window);
        });
        while (!ready_) Sleep(1);
    }
    ~Cover()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    void Make() { PostThreadMessageW(threadId_, kMake, 0, 0); }
    void Destroy() { PostThreadMessageW(threadId_, kDestroy, 0, 0); }

private:
    static constexpr UINT kMake = WM_APP + 1;
    static constexpr UINT kDestroy = WM_APP + 2;
    std::thread thread_;
    std::atomic<bool> ready_{false};
    DWORD threadId_ = 0;
};

TEST_P(Win32Watcher, AnotherWindowOverTheRestingPointerIsNoControl)
{
    if (GetParam() == Passes::kTold) {
        GTEST_SKIP() << "Wine tells of such a window only as it is made, before it shows, and "
                        "of none shown or raised: a told watcher may miss it until the pointer "
                        "moves";
    }
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    RECT button;
    GetWindowRect(GetDlgItem(window, kButton1), &button);
    Cover cover(button);
    const auto mark = [&] { events.push_back("mark"); };
    WatchAlong(watcher, GetParam(),
               Timeline{{MoveTo(kButton1), mark, [&] { cover.Make(); }, [] {}, mark,
                         [&] { cover.Destroy(); }, [] {}, mark}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "mark", "left button1", "mark",
                              "entered button1", "mark"}));
}

// Switching while active changes only how passes are made.
TEST_P(Win32Watcher, SwitchedWhileActiveGoesOnTheOtherWay)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    const Passes other = GetParam() == Passes::kTold ? Passes::kPolled : Passes::kTold;
    WatchAlong(watcher, GetParam(),
               Timeline{{MoveTo(kButton1), [&] { ASSERT_TRUE(StartWatching(watcher, other)); },
                         MoveTo(kButton2), MoveToPoint({2, 2}), [&] { watcher.Stop(); }}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1", "entered button2",
                              "left button2", "stopped"}));
}

INSTANTIATE_TEST_SUITE_P(Passes, Win32Watcher, testing::Values(Passes::kTold, Passes::kPolled),
                         NameOf);

// Counts the hit tests the detector asks for.
class CountingWindowSystem final : public platform::win32::Win32WindowSystem {
public:
    std::optional<platform::Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override
    {
        ++hitTests;
        return Win32WindowSystem::WindowFromPoint(x, y);
    }
    int hitTests = 0;
};

// Dispatches the thread's messages for `milliseconds`.
void Pump(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    for (DWORD now = GetTickCount(); now < end; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
}

class Win32ToldWatcher : public Win32Watcher {};

// A second of rest on a control after the start: told, no pass at all;
// polling at 50 ms, one at each tick.
TEST_F(Win32ToldWatcher, MakesNoPassWhileThePointerRests)
{
    for (const Passes passes : {Passes::kTold, Passes::kPolled}) {
        SCOPED_TRACE(passes == Passes::kTold ? "told" : "polled");
        MoveTo(kButton1)();
        CountingWindowSystem system;
        Events events;
        Win32HoverWatcher watcher(system, window, kNames);
        Record(watcher, events);
        ASSERT_TRUE(StartWatching(watcher, passes));
        Pump(300);
        ASSERT_EQ(events, (Events{"started", "entered button1"}));
        const int before = system.hitTests;
        Pump(1000);
        if (passes == Passes::kTold) {
            EXPECT_EQ(system.hitTests, before);
        } else {
            EXPECT_GE(system.hitTests - before, 10);
        }
        watcher.Stop();
    }
}

// The pointer put on each control in turn, each move taken from the queue
// (the mouse hook sees it) but no pass made until the sweep is over: every
// control crossed is raised, in order, from one wake-up.
TEST_F(Win32ToldWatcher, RaisesEveryControlOfASweepFasterThanItsPasses)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    ASSERT_TRUE(watcher.Start());
    Pump(200);
    for (const int id : {kButton1, kButton2, kEdit, kCheck}) {
        const POINT p = CentreOf(window, id);
        SetCursorPos(p.x, p.y);
        const DWORD end = GetTickCount() + 2000;
        bool seen = false;
        while (!seen && GetTickCount() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_MOUSEMOVE);
            MSG message;
            while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
                seen = seen || (message.pt.x == p.x && message.pt.y == p.y);
                DispatchMessageW(&message);
            }
        }
        ASSERT_TRUE(seen) << "no mouse message came for control " << id;
    }
    EXPECT_EQ(events, (Events{"started"})) << "a pass was made during the sweep";
    Pump(300);
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1", "entered button2",
                              "left button2", "entered edit1", "left edit1", "entered check1"}));
}

// Two windows of one thread, each watched: each hears of its own.
TEST_F(Win32ToldWatcher, WatchesTwoWindowsOfOneThread)
{
    HWND second = BuildWindow();
    SetWindowPos(second, HWND_TOPMOST, 500, 100, 0, 0, SWP_NOSIZE);
    Events first;
    Events other;
    {
        Win32HoverWatcher a(window, kNames);
        Win32HoverWatcher b(second, kNames);
        Record(a, first);
        Record(b, other);
        Timeline timeline{{MoveTo(kButton1),
                           [&] {
                               const POINT p = CentreOf(second, kEdit);
                               SetCursorPos(p.x, p.y);
                           },
                           [&] { a.Stop(); }, MoveTo(kButton2), [&] { b.Stop(); }}};
        ASSERT_TRUE(a.Start());
        ASSERT_TRUE(b.Start());
        Play(timeline, [&] { MessageLoop(timeline); });
    }
    DestroyWindow(second);
    EXPECT_EQ(first, (Events{"started", "entered button1", "left button1", "stopped"}));
    EXPECT_EQ(other, (Events{"started", "entered edit1", "left edit1", "stopped"}));
}

// A modal common dialog, which the program does not create, watched from its
// hook: from WM_INITDIALOG to WM_DESTROY. The dialog manager's own loop runs
// the watcher's timer, so the dialog shows, and Escape ends it.
struct WatchedDialog {
    HWND dialog = nullptr;
    std::unique_ptr<Win32HoverWatcher> watcher;
    Events events;
};
WatchedDialog* watchedDialog = nullptr;

UINT_PTR CALLBACK ColorHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto& watched = *reinterpret_cast<WatchedDialog*>(
            reinterpret_cast<const CHOOSECOLORW*>(lParam)->lCustData);
        watched.dialog = dialog;
        watched.watcher = std::make_unique<Win32HoverWatcher>(
            dialog, std::map<int, std::u16string>{{IDOK, u"ok"}, {IDCANCEL, u"cancel"}});
        Record(*watched.watcher, watched.events);
        watched.watcher->Start();
        watchedDialog = &watched;
    } else if (message == WM_DESTROY && watchedDialog != nullptr) {
        watchedDialog->watcher->Stop();
        watchedDialog->watcher.reset();
    }
    return 0;
}

POINT CentreOfItem(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(Win32WatcherInADialog, AModalCommonDialogShowsIsWatchedAndEndsWithItsWatcher)
{
    SetCursorPos(2, 2);
    WatchedDialog watched;
    COLORREF custom[16] = {};
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.lpCustColors = custom;
    choose.Flags = CC_ENABLEHOOK;
    choose.lpfnHook = &ColorHook;
    choose.lCustData = reinterpret_cast<LPARAM>(&watched);

    bool shown = false;
    bool ended = true;
    const auto move = [&](int id) {
        return [&, id] {
            const POINT p = CentreOfItem(watched.dialog, id);
            SetCursorPos(p.x, p.y);
        };
    };
    Timeline timeline{{[&] { shown = IsWindowVisible(watched.dialog) != FALSE; }, move(IDOK),
                       move(IDCANCEL),
                       [&] {
                           SetForegroundWindow(watched.dialog);
                           keybd_event(VK_ESCAPE, 0, 0, 0);
                           keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
                       },
                       [&] {
                           // Still here: Escape did not end it. End it, so that the test does.
                           if (IsWindow(watched.dialog)) {
                               ended = false;
                               EndDialog(watched.dialog, IDABORT);
                           }
                       }}};
    BOOL chosen = TRUE;
    Play(timeline, [&] { chosen = ChooseColorW(&choose); });
    watchedDialog = nullptr;

    EXPECT_TRUE(shown) << "the dialog never showed";
    EXPECT_TRUE(ended) << "Escape did not end the dialog";
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(IsWindow(watched.dialog));
    EXPECT_EQ(watched.watcher, nullptr) << "the watcher outlived its dialog";
    EXPECT_EQ(watched.events,
              (Events{"started", "entered ok", "left ok", "entered cancel", "stopped"}));
}

}  // namespace
}  // namespace mouseover
