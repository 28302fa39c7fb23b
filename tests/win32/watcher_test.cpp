// Win32HoverWatcher on a window of the test's own, with the pointer moved
// (under Wine, the X pointer) along a timeline run from the thread's message
// loop: the events it calls back, those StartPolling raises on the same
// window for the same timeline, and callbacks that stop or destroy it, the
// window destroyed while watched, a menu's loop, and a modal common dialog
// watched from its hook. Needs a display (Wine on Xvfb).
#include "mouseover/platform/win32/watcher.h"

#include <windows.h>

#include <commdlg.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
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

// Starts the watcher at 50 ms and plays the timeline from a plain message loop.
void WatchAlong(Win32HoverWatcher& watcher, Timeline timeline)
{
    ASSERT_TRUE(watcher.Start(50));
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

class Win32Watcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = BuildWindow();
        ASSERT_NE(window, nullptr);
        SetCursorPos(2, 2);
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

    HWND window = nullptr;
};

TEST_F(Win32Watcher, CallsBackWhatStartPollingRaisesForTheSamePath)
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
        WatchAlong(watcher, path([&] { watcher.Stop(); }));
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

TEST_F(Win32Watcher, StoppedFromACallbackEndsThePassAndCallsNothingMore)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    watcher.OnLeft([&](const std::u16string& name) {
        events.push_back("left " + Narrow(name));
        watcher.Stop();
    });
    WatchAlong(watcher, Timeline{{MoveTo(kButton1), MoveTo(kButton2), MoveTo(kEdit), [] {}}});
    EXPECT_EQ(events,
              (Events{"started", "entered button1", "left button1", "entered button2", "stopped"}));
    EXPECT_FALSE(watcher.Active());
}

TEST_F(Win32Watcher, DestroyedFromACallbackCallsNothingMore)
{
    Events events;
    auto watcher = std::make_unique<Win32HoverWatcher>(window, kNames);
    Record(*watcher, events);
    watcher->OnLeft([&](const std::u16string& name) {
        events.push_back("left " + Narrow(name));
        watcher.reset();
    });
    WatchAlong(*watcher, Timeline{{MoveTo(kButton1), MoveTo(kButton2), MoveTo(kEdit), [] {}}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1"}));
    EXPECT_EQ(watcher, nullptr);
}

TEST_F(Win32Watcher, TheWindowDestroyedWhileWatchedReportsNoControl)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    WatchAlong(watcher, Timeline{{MoveTo(kButton1), [this] { DestroyWindow(window); },
                                  MoveToPoint({150, 180}), [] {}}});
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1"}));
    EXPECT_TRUE(watcher.Active()) << "it goes on until stopped";
    watcher.Stop();
    EXPECT_EQ(events.back(), "stopped");
}

TEST_F(Win32Watcher, TheWindowDestroyedFromACallbackReportsNoControlAfter)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    watcher.OnEntered([&](const std::u16string& name) {
        events.push_back("entered " + Narrow(name));
        if (name == u"button2") DestroyWindow(window);
    });
    WatchAlong(watcher,
               Timeline{{MoveTo(kButton1), MoveTo(kButton2), MoveToPoint({150, 180}), [] {}}});
    // The next pass finds what lay under the window.
    EXPECT_EQ(events, (Events{"started", "entered button1", "left button1", "entered button2",
                              "left button2"}));
    watcher.Stop();
    EXPECT_EQ(events.back(), "stopped");
}

// A menu runs a loop of its own, as a modal dialog does; the watcher's timer
// runs in it, where StartPolling's loop would wait for the menu to close.
TEST_F(Win32Watcher, GoesOnWhileAMenuRunsItsOwnLoop)
{
    Events events;
    Win32HoverWatcher watcher(window, kNames);
    Record(watcher, events);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"an item");
    const POINT beside = {CentreOf(window, kGroup).x, CentreOf(window, kGroup).y + 150};
    WatchAlong(watcher, Timeline{{MoveTo(kButton1),
                                  [&] {
                                      SetForegroundWindow(window);
                                      events.push_back("menu opens");
                                      TrackPopupMenu(menu, TPM_LEFTALIGN, beside.x, beside.y, 0,
                                                     window, nullptr);
                                      events.push_back("menu closed");
                                  },
                                  MoveTo(kButton2), [] { EndMenu(); }, [] {}}});
    DestroyMenu(menu);
    EXPECT_EQ(events, (Events{"started", "entered button1", "menu opens", "left button1",
                              "entered button2", "menu closed"}));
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
        watched.watcher->Start(50);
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
