// The Win32 backend on real windows, in process: the demo window's
// description turned into controls, the hit test, text, dialog keys, clicks,
// closing, the pump and the clock. Needs a display (Wine on Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "form_window.h"
#include "frmMouseOverTest.h"
#include "late_bound.h"
#include "mouseover/platform/platform.h"
#include "mouseover/platform/win32/watcher.h"
#include "mouseover/platform/win32/win32.h"
#include "support/narrow.h"

namespace mouseover {
namespace {

using app::ControlKind;
using platform::Handle;

using platform::win32::ToHwnd;

using testing_support::Narrow;

// The buffer starts zeroed, so if GetClassNameW fails the result is an empty string and the
// comparison with the expected class fails, instead of reading garbage. A name longer than 63
// characters would come back cut short but still terminated.
std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Runs actions from the message loop once it is running, through thread
// timers, which need no window of their own.
std::map<UINT_PTR, std::function<void()>>& PendingActions()
{
    // Keyed by timer id, because the id is all that a thread timer's callback is given to find its
    // action by. Later fills the map and RunPendingAction empties it, both on the thread that runs
    // the message loop, so it needs no lock.
    static std::map<UINT_PTR, std::function<void()>> actions;
    return actions;
}

void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR id, DWORD)
{
    // SetTimer makes a repeating timer, so it is killed before anything else to make the action
    // run once. A WM_TIMER already on its way can still arrive after that; its id is then no
    // longer in the map and the call returns without doing anything.
    KillTimer(nullptr, id);
    const auto found = PendingActions().find(id);
    if (found == PendingActions().end()) return;
    // The action is moved out and its entry erased before it is called. It may pump messages or
    // call Later, and either can change the map while it runs, which would leave the iterator
    // unsafe to use afterwards.
    const auto action = std::move(found->second);
    PendingActions().erase(found);
    action();
}

void Later(std::function<void()> action)
{
    // With no window, SetTimer ignores the id passed in and returns a fresh one, which becomes the
    // key. The callback runs only when this thread dispatches messages, so the action is stored
    // before its timer can fire.
    PendingActions()[SetTimer(nullptr, 0, 1, &RunPendingAction)] = std::move(action);
}

// Logs the form's events in the order they arrive and then hands them to the test's optional
// hooks. The window pointer stays set after Unload, because tests still question the window once
// Run has returned.
struct Events final : app::FormEvents {
    std::function<void(app::Window&)> onLoad;
    std::function<void(std::u16string_view)> onClick;
    std::vector<std::string> log;

    void Load(app::Window& self) override
    {
        // Stored before onLoad is called: the hooks look controls up through Hwnd, which goes
        // through this pointer.
        window = &self;
        log.push_back("Load");
        if (onLoad) onLoad(self);
    }
    void Unload() override
    {
        // Polled by the nested-handler test, whose pumping loops end as soon as the window has
        // unloaded.
        unloaded = true;
        log.push_back("Unload");
    }
    void Click(std::u16string_view control) override
    {
        // Logged before the hook runs, so that a click handled inside another click's pump appears
        // after the outer one in the log.
        log.push_back("Click " + Narrow(control));
        if (onClick) onClick(control);
    }

    app::Window* window = nullptr;
    bool unloaded = false;
};

const app::FormDescription& Form()
{
    return app::frmMouseOverTest::Description();
}

// A misspelt name throws and so fails the test at once, rather than handing back some other
// control's description.
const app::ControlDescription& DescriptionOf(std::u16string_view name)
{
    for (const auto& c : Form().controls) {
        if (c.name == name) return c;
    }
    throw std::out_of_range("no such control");
}

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime = app::OpenRuntime(0, nullptr);
        ASSERT_NE(runtime, nullptr);
        // The DPI comes from the screen's device context, so the expected pixel positions follow
        // the display the tests run on and the 96 set in the fixture is just a starting value.
        HDC screen = GetDC(nullptr);
        dpiX = GetDeviceCaps(screen, LOGPIXELSX);
        dpiY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }

    // Runs the window; `shown` runs from its message loop once it is shown,
    // and the window is closed after it unless it closed it itself.
    int RunWith(std::function<void()> shown)
    {
        // Load comes before the message loop runs, so the body is put off with Later. The
        // interface gives no handle for the form itself, which is why it is taken as the parent of
        // Command1. A failed ASSERT in the body returns from that lambda alone, so the close is
        // still posted and Run still ends.
        events.onLoad = [this, shown](app::Window&) {
            form = GetParent(Hwnd(u"Command1"));
            Later([this, shown] {
                shown();
                if (IsWindow(form)) PostMessageW(form, WM_CLOSE, 0, 0);
            });
        };
        return runtime->Run(Form(), events);
    }

    // Looks the control up by name among the form's controls and gives null for an unknown name.
    // It must not be asked for a label, which has no window: value() would throw on the empty
    // hWnd. It also needs the window open, since Controls() is null once the form has closed.
    HWND Hwnd(std::u16string_view name) const
    {
        const platform::ControlCollection* controls = events.window->Controls();
        for (std::int16_t i = 0; i < *controls->Count(); ++i) {
            if (controls->Item(i)->Name() == name) return ToHwnd(controls->Item(i)->hWnd().value());
        }
        return nullptr;
    }

    // The control's rectangle in the form's client area, as described,
    // worked out here again rather than taken from the backend, which these
    // tests check.
    RECT Described(const app::ControlDescription& c) const
    {
        // A twip is 1/1440 inch. The edges are converted, not the width and height, so neighbours
        // that share an edge in twips share it in pixels. At 96 DPI a left of 100 and a width of
        // 100 give edges 7 and 13, six pixels apart, while converting the width by itself would
        // give 7.
        return {MulDiv(c.left, dpiX, 1440), MulDiv(c.top, dpiY, 1440),
                MulDiv(c.left + c.width, dpiX, 1440), MulDiv(c.top + c.height, dpiY, 1440)};
    }
    POINT ScreenCentre(const app::ControlDescription& c) const
    {
        const RECT r = Described(c);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The description is relative to the client area and the cursor functions take screen
        // coordinates. This needs form to be set, so it works only from Load onwards.
        ClientToScreen(form, &p);
        return p;
    }

    std::unique_ptr<app::Runtime> runtime;
    Events events;
    HWND form = nullptr;
    int dpiX = 96;
    int dpiY = 96;
};

TEST_F(Win32Window, BuildsEachDescribedControlAsAChildWindowInStoredOrder)
{
    RunWith([this] {
        const platform::ControlCollection* controls = events.window->Controls();
        // An ASSERT, since the loop below indexes the descriptions with the collection's own
        // positions and would run past their end if there were more controls than descriptions.
        ASSERT_EQ(controls->Count(), static_cast<std::int32_t>(Form().controls.size()));
        std::vector<HWND> seen;
        for (std::int16_t i = 0; i < *controls->Count(); ++i) {
            const app::ControlDescription& c = Form().controls[static_cast<std::size_t>(i)];
            SCOPED_TRACE(Narrow(c.name));
            const platform::Control* control = controls->Item(i);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->Name(), c.name);
            if (c.kind == ControlKind::Label) {
                // A label is painted by the form and has no window of its own, so the handle is
                // empty and the window checks below do not apply to it.
                EXPECT_EQ(control->hWnd(), std::nullopt);
                continue;
            }
            const HWND window = ToHwnd(control->hWnd().value());
            ASSERT_TRUE(IsWindow(window));
            EXPECT_EQ(GetParent(window), form);
            // Compared with the handles found so far, so that two names leading to one window
            // would be caught.
            for (const HWND other : seen) EXPECT_NE(window, other);
            seen.push_back(window);

            RECT r;
            GetWindowRect(window, &r);
            // GetWindowRect answers in screen coordinates. Passing the RECT as two points maps
            // both corners into the form's client area, which is what Described works in.
            MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
            const RECT expected = Described(c);
            EXPECT_EQ(r.left, expected.left);
            EXPECT_EQ(r.top, expected.top);
            EXPECT_EQ(r.right, expected.right);
            EXPECT_EQ(r.bottom, expected.bottom);
        }
        // One past the last index and a negative index both give null, so callers may probe
        // outside the range without a crash.
        EXPECT_EQ(controls->Item(static_cast<std::int16_t>(Form().controls.size())), nullptr);
        EXPECT_EQ(controls->Item(-1), nullptr);
    });
}

// All the bits of styleSet must be present in the window's style and none of those in styleClear.
struct KindCase {
    const char* control;
    const wchar_t* windowClass;
    LONG styleSet;
    LONG styleClear;
};

TEST_F(Win32Window, EachKindIsTheMatchingStandardControl)
{
    // BS_PUSHBUTTON is zero, so requiring it proves nothing by itself. The cleared BS_CHECKBOX bit
    // is what tells the command buttons from check boxes: it is 2, and BS_AUTOCHECKBOX, being 3,
    // contains it as well.
    const KindCase cases[] = {
        {"Command1", L"Button", BS_PUSHBUTTON | WS_TABSTOP, BS_CHECKBOX},
        {"Command2", L"Button", BS_PUSHBUTTON | WS_TABSTOP, BS_CHECKBOX},
        {"Check1", L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 0},
        {"Text1", L"Edit", ES_AUTOHSCROLL | WS_TABSTOP, ES_MULTILINE | WS_HSCROLL | WS_VSCROLL},
        // No vertical bar, and no wrapping: lines scroll sideways. Without
        // ES_AUTOVSCROLL the log would take only as many lines as it shows.
        {"txtEventLog", L"Edit",
         ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_TABSTOP,
         WS_VSCROLL | ES_READONLY},
        {"Picture1", app::win32::kPictureBoxClassName, WS_TABSTOP, 0},
    };
    RunWith([&] {
        for (const KindCase& k : cases) {
            SCOPED_TRACE(k.control);
            const std::u16string name(k.control, k.control + std::strlen(k.control));
            const HWND window = Hwnd(name);
            // Window class names are not case-sensitive, so the comparison ignores case too.
            EXPECT_EQ(_wcsicmp(ClassOf(window).c_str(), k.windowClass), 0);
            const LONG style = GetWindowLongW(window, GWL_STYLE);
            EXPECT_EQ(style & k.styleSet, k.styleSet);
            EXPECT_EQ(style & k.styleClear, 0);
        }
        EXPECT_EQ(SendMessageW(Hwnd(u"Check1"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    });
}

TEST_F(Win32Window, OpensCentredWithItsCaptionClientSizeAndIcons)
{
    RunWith([this] {
        EXPECT_TRUE(IsWindowVisible(form));
        RECT client;
        GetClientRect(form, &client);
        // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
        EXPECT_EQ(client.right, MulDiv(Form().clientWidth, dpiX, 1440));
        EXPECT_EQ(client.bottom, MulDiv(Form().clientHeight, dpiY, 1440));
        RECT frame;
        GetWindowRect(form, &frame);
        // Halving whole pixels drops a remainder on either side, so the two centres may differ by
        // one without the window being off centre.
        EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
        EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
        wchar_t caption[128] = {};
        GetWindowTextW(form, caption, 128);
        EXPECT_EQ(Narrow(std::u16string(caption, caption + wcslen(caption))),
                  Narrow(Form().caption));
        EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_BIG, 0), 0);
        EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_SMALL, 0), 0);
    });
}

TEST_F(Win32Window, HitTestFindsControlsButNeverLabels)
{
    RunWith([this] {
        for (const app::ControlDescription& c : Form().controls) {
            SCOPED_TRACE(Narrow(c.name));
            const POINT centre = ScreenCentre(c);
            // The real pointer is moved and then read back through the window system, so the
            // coordinates given to the hit test are those a poll would get. Over a label the
            // answer is the form, because no child window lies there.
            ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
            platform::Point pointer;
            ASSERT_TRUE(runtime->windowSystem().GetCursorPos(pointer));
            EXPECT_EQ(pointer.x, centre.x);
            EXPECT_EQ(pointer.y, centre.y);
            const HWND expected = c.kind == ControlKind::Label ? form : Hwnd(c.name);
            EXPECT_EQ(runtime->windowSystem().WindowFromPoint(pointer.x, pointer.y),
                      static_cast<Handle>(reinterpret_cast<std::uintptr_t>(expected)));
        }
    });
}

// The watcher as a Win32 developer would put it on this window, its controls
// named by their ids, on a path over every control in stored order.
TEST_F(Win32Window, AWatcherOnTheWindowNamesEachControlButNoLabel)
{
    std::vector<std::string> events;
    RunWith([this, &events] {
        std::map<int, std::u16string> names;
        for (const app::ControlDescription& c : Form().controls) {
            // The ids are read from the windows themselves rather than assumed. Labels are left
            // out because they have no window to ask, and moving from a control onto a label then
            // shows as a "left" with no "entered" after it.
            if (c.kind != ControlKind::Label) names[GetDlgCtrlID(Hwnd(c.name))] = c.name;
        }
        // The watcher is local to this body, so it is gone before RunWith posts the close and
        // never sees the form being destroyed.
        platform::win32::Win32HoverWatcher watcher(form, names);
        watcher.OnEntered(
            [&](const std::u16string& name) { events.push_back("entered " + Narrow(name)); });
        watcher.OnLeft(
            [&](const std::u16string& name) { events.push_back("left " + Narrow(name)); });
        ASSERT_TRUE(watcher.Start(50));
        for (const app::ControlDescription& c : Form().controls) {
            const POINT centre = ScreenCentre(c);
            SetCursorPos(centre.x, centre.y);
            // Several passes, from the window's own messages.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            // PumpPendingEvents can return early when a message arrives, so the loop asks again
            // with the time that remains until 300 ms have passed. At 50 ms a pass that leaves
            // room for about six passes over each control, enough to notice the move.
            for (auto now = std::chrono::steady_clock::now(); now < end;
                 now = std::chrono::steady_clock::now()) {
                runtime->windowSystem().PumpPendingEvents(
                    std::chrono::duration_cast<std::chrono::microseconds>(end - now));
            }
        }
    });
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "entered Picture1", "left Picture1", "entered Check1", "left Check1",
                  "entered Text1", "left Text1", "entered txtEventLog", "left txtEventLog",
                  "entered Command2", "left Command2", "entered Command1", "left Command1"}));
}

TEST_F(Win32Window, TextBoxesReadBackWithCrLfAndAppendAtTheEnd)
{
    RunWith([this] {
        app::Window& w = *events.window;
        EXPECT_EQ(w.Text(u"Text1"), u"Text1");
        EXPECT_EQ(w.Text(u"txtEventLog"), u"");
        // A label's text can be read through the same call although it has no window to hold it.
        EXPECT_EQ(w.Text(u"Label1"), DescriptionOf(u"Label1").text);

        w.AppendText(u"txtEventLog", u"MouseOver: Command1\r\n");
        w.AppendText(u"txtEventLog", u"MouseExit: Command1\r\n");
        EXPECT_EQ(w.Text(u"txtEventLog"), u"MouseOver: Command1\r\nMouseExit: Command1\r\n");

        // Typed text stays, and the next line follows it on the same line.
        w.SetText(u"txtEventLog", u"typed");
        // Puts the caret at the very start, so that an append which merely inserted at the caret
        // would give the new line before "typed" and fail.
        SendMessageW(Hwnd(u"txtEventLog"), EM_SETSEL, 0, 0);
        w.AppendText(u"txtEventLog", u"MouseOver: Text1\r\n");
        EXPECT_EQ(w.Text(u"txtEventLog"), u"typedMouseOver: Text1\r\n");

        w.SetText(u"Text1", u"changed");
        EXPECT_EQ(w.Text(u"Text1"), u"changed");
    });
}

struct CaretCase {
    const char* what;
    int lines;  // of the log before the user's text
    std::u16string_view typed;
    int start;  // the user's selection; -1 for the end
    int end;
    bool follows;  // the caret moves on to the new end
};

// The line goes to the end wherever the caret is. A caret at the end moves on
// with it and the new line is in view; any other caret or selection stays
// where the user left it, and in view.
TEST_F(Win32Window, AppendingKeepsTheUsersCaretAndSelection)
{
    const CaretCase cases[] = {
        {"empty log", 0, u"", -1, -1, true},
        {"caret after typed text", 0, u"typed", -1, -1, true},
        {"caret before typed text", 0, u"typed", 0, 0, false},
        {"selection inside", 0, u"typed", 1, 3, false},
        {"selection up to the end", 0, u"typed", 2, -1, false},
        {"long log, caret at the end", 200, u"", -1, -1, true},
        {"long log, caret at the top", 200, u"", 0, 0, false},
        {"long log, selection at the top", 200, u"", 3, 9, false},
    };
    RunWith([&] {
        app::Window& w = *events.window;
        const HWND log = Hwnd(u"txtEventLog");
        // EM_POSFROMCHAR packs the position into one value with y in the high word. It has to be
        // read as signed, because a line scrolled off the top has a negative y that would
        // otherwise look like a large positive one. The result is -1 for a position past the text,
        // which counts as not in view.
        const auto inView = [log](int position) {
            const LRESULT at = SendMessageW(log, EM_POSFROMCHAR, static_cast<WPARAM>(position), 0);
            RECT client;
            GetClientRect(log, &client);
            const int y = static_cast<short>(HIWORD(at));
            return at != -1 && y >= 0 && y < client.bottom;
        };
        const std::u16string line = u"MouseOver: Command1\r\n";
        for (const CaretCase& c : cases) {
            SCOPED_TRACE(c.what);
            std::u16string before;
            for (int i = 0; i < c.lines; ++i) before += u"MouseExit: txtEventLog\r\n";
            before += c.typed;
            const int length = static_cast<int>(before.size());
            w.SetText(u"txtEventLog", before);
            // A -1 stands for the length of the text before the append. For "selection up to the
            // end" with "typed" that gives 2 to 5: it touches the end but is a selection, not a
            // caret, so it must stay where it is.
            const int start = c.start < 0 ? length : c.start;
            const int end = c.end < 0 ? length : c.end;
            SendMessageW(log, EM_SETSEL, static_cast<WPARAM>(start), end);
            // Setting the selection does not scroll by itself. Bringing the caret into view first
            // gives the long-log cases a known starting view, so the check afterwards shows what
            // the append did to it.
            SendMessageW(log, EM_SCROLLCARET, 0, 0);

            w.AppendText(u"txtEventLog", line);
            EXPECT_EQ(w.Text(u"txtEventLog"), before + line);
            DWORD after[2] = {};
            SendMessageW(log, EM_GETSEL, reinterpret_cast<WPARAM>(&after[0]),
                         reinterpret_cast<LPARAM>(&after[1]));
            // With "typed" and the 21 characters of the appended line the new end is 5 + 21 = 26.
            // A caret that follows must be there, with both ends of the selection equal.
            const int newEnd = length + static_cast<int>(line.size());
            if (c.follows) {
                EXPECT_EQ(after[0], static_cast<DWORD>(newEnd));
                EXPECT_EQ(after[1], static_cast<DWORD>(newEnd));
                // The old length is the position of the new line's first character, so this asks
                // whether the appended line itself can be seen.
                EXPECT_TRUE(inView(length));
            } else {
                EXPECT_EQ(after[0], static_cast<DWORD>(start));
                EXPECT_EQ(after[1], static_cast<DWORD>(end));
                EXPECT_TRUE(inView(start));
            }
        }
    });
}

// Appending with the user's caret elsewhere holds the log's drawing back;
// what was waiting to be drawn, and the new line where it shows, must still
// be drawn.
TEST_F(Win32Window, AppendingWithTheCaretElsewhereStillDrawsTheNewLineAndWhatWasPending)
{
    RunWith([&] {
        app::Window& w = *events.window;
        const HWND log = Hwnd(u"txtEventLog");
        const std::u16string before = u"MouseExit: txtEventLog\r\ntyped";
        w.SetText(u"txtEventLog", before);
        SendMessageW(log, EM_SETSEL, 0, 0);
        UpdateWindow(log);
        const RECT pending{0, 0, 4, 4};
        InvalidateRect(log, &pending, TRUE);

        w.AppendText(u"txtEventLog", u"MouseOver: Command1\r\n");
        const LRESULT at = SendMessageW(log, EM_POSFROMCHAR, before.size(), 0);
        ASSERT_NE(at, -1) << "the new line is not in view";
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(log, update, FALSE);
        EXPECT_TRUE(PtInRegion(update, 1, 1)) << "what was pending is no longer";
        EXPECT_TRUE(PtInRegion(update, LOWORD(at) + 1, static_cast<short>(HIWORD(at)) + 1))
            << "the new line is not drawn";
        DeleteObject(update);
    });
}

TEST_F(Win32Window, EventLogNeverStopsGrowing)
{
    RunWith([this] {
        app::Window& w = *events.window;
        // Long lines keep it quick; past the 30000 characters that an edit
        // control takes by default.
        const std::u16string line = std::u16string(2000, u'x') + u"\r\n";
        // A line is 2002 characters with its line break, so 40000 / 2002 + 1 gives 20 lines and
        // 40040 characters, well over the default limit.
        const std::size_t lines = 40000 / line.size() + 1;
        for (std::size_t i = 0; i < lines; ++i) w.AppendText(u"txtEventLog", line);
        const std::u16string text = w.Text(u"txtEventLog");
        // An edit control that is full drops text without an error, so the whole length is
        // compared, and then the last line to show that the newest text is what was kept.
        EXPECT_EQ(text.size(), lines * line.size());
        EXPECT_EQ(text.substr(text.size() - line.size()), line);
    });
}

struct TabCase {
    std::u16string_view from;
    bool shift;
    std::u16string_view to;
};

// Around the whole ring each way; the event log, which takes every other key,
// lets Tab go like the rest.
TEST_F(Win32Window, TabAndShiftTabMoveTheFocusInTabOrder)
{
    // The first six rows follow the ring forwards and the last six backwards, each row starting
    // where the one before it ended, so both wrap-arounds are covered.
    const TabCase cases[] = {
        {u"Command1", false, u"Command2"},   {u"Command2", false, u"txtEventLog"},
        {u"txtEventLog", false, u"Text1"},   {u"Text1", false, u"Check1"},
        {u"Check1", false, u"Picture1"},     {u"Picture1", false, u"Command1"},
        {u"Command1", true, u"Picture1"},    {u"Picture1", true, u"Check1"},
        {u"Check1", true, u"Text1"},         {u"Text1", true, u"txtEventLog"},
        {u"txtEventLog", true, u"Command2"}, {u"Command2", true, u"Command1"},
    };
    RunWith([&] {
        SetForegroundWindow(form);
        for (const TabCase& c : cases) {
            SCOPED_TRACE(Narrow(c.from) + (c.shift ? " Shift+Tab" : " Tab"));
            SetFocus(Hwnd(c.from));
            // An ASSERT, because without the focus on the starting control the Tab that follows
            // would say nothing about the order.
            ASSERT_EQ(GetFocus(), Hwnd(c.from));
            // The dialog manager reads Shift from the thread's key state.
            BYTE keys[256];
            GetKeyboardState(keys);
            // The high bit of a key's byte means that it is down. It is cleared again after the
            // pump, so Shift does not stay down for the messages that follow.
            keys[VK_SHIFT] = c.shift ? 0x80 : 0;
            SetKeyboardState(keys);
            // Posted, not sent: a sent message would go straight to the control's window procedure
            // and never pass through the pump, where the dialog keys are handled.
            PostMessageW(Hwnd(c.from), WM_KEYDOWN, VK_TAB, 0);
            runtime->windowSystem().PumpPendingEvents(std::chrono::microseconds(0));
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
            EXPECT_EQ(GetFocus(), Hwnd(c.to)) << Narrow(c.to);
            // The log still being empty shows that Tab moved the focus and was not typed into it
            // as a character.
            EXPECT_EQ(events.window->Text(u"txtEventLog"), u"");
        }
    });
}

TEST_F(Win32Window, OnlyTheCommandButtonsReportClicks)
{
    RunWith([this] {
        for (const auto* name : {u"Command1", u"Check1", u"Text1", u"Command2"}) {
            // BM_CLICK goes to all four alike. The check box does change, as its checked state
            // shows below, yet the log has no Click for it, and the text box has no use for the
            // message.
            SendMessageW(Hwnd(name), BM_CLICK, 0, 0);
        }
        EXPECT_EQ(SendMessageW(Hwnd(u"Check1"), BM_GETCHECK, 0, 0), BST_CHECKED);
    });
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"Load", "Click Command1", "Click Command2", "Unload"}));
}

TEST_F(Win32Window, PictureBoxShowsTheImage)
{
    RunWith([this] {
        const HWND picture = Hwnd(u"Picture1");
        // Forces the picture to be painted now, since a pending WM_PAINT would leave the pixels
        // read below out of date.
        RedrawWindow(picture, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(picture);
        const COLORREF background = GetSysColor(COLOR_BTNFACE);
        int differing = 0;
        for (int y = 5; y < 100; y += 10) {
            // Samples a 10 by 10 grid from 5 to 95 each way and counts the points that differ from
            // the button face colour. More than 10 of the 100 must differ, so an empty box fails
            // while the image may still have areas of that colour.
            for (int x = 5; x < 100; x += 10) differing += GetPixel(dc, x, y) != background;
        }
        ReleaseDC(picture, dc);
        EXPECT_GT(differing, 10);
    });
}

TEST_F(Win32Window, ClosingUnloadsOnceDestroysTheWindowAndEndsRun)
{
    // This is the command that the close box sends, so the test takes the user's way out instead
    // of destroying the window directly. RunWith then finds the window gone and posts no close of
    // its own.
    EXPECT_EQ(RunWith([this] { SendMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0); }), 0);
    EXPECT_EQ(events.log, (std::vector<std::string>{"Load", "Unload"}));
    EXPECT_FALSE(IsWindow(form));
    // A poll that is still finishing its pass finds no controls and writes nowhere.
    EXPECT_EQ(events.window->Controls(), nullptr);
    events.window->AppendText(u"txtEventLog", u"MouseExit: Command1\r\n");
    EXPECT_EQ(events.window->Text(u"txtEventLog"), u"");
}

// As when Stop, Start again and the close box are pressed while polling: each
// click runs nested in the pump of the one before, and Run ends only once the
// outermost handler has returned.
TEST_F(Win32Window, HandlersRunNestedInAPumpingHandlerAndCloseEndsRunAfterIt)
{
    int depth = 0;
    bool outermostReturned = false;
    events.onClick = [&](std::u16string_view control) {
        if (control != u"Command1") return;
        // Each call keeps its own level. The first posts another click and pumps; that click runs
        // as level 2 inside the pump and posts the close, so the window goes away while both
        // handlers are still on the stack.
        const int mine = ++depth;
        events.log.push_back("pumping " + std::to_string(mine));
        if (mine == 1) {
            PostMessageW(Hwnd(u"Command1"), BM_CLICK, 0, 0);
        } else {
            PostMessageW(form, WM_CLOSE, 0, 0);
        }
        // Ends when the form unloads, or after 200 turns of at most 20 ms, about four seconds, so
        // a close that never arrives fails the test instead of hanging it.
        for (int i = 0; i < 200 && !events.unloaded; ++i) {
            runtime->windowSystem().PumpPendingEvents(std::chrono::milliseconds(20));
        }
        // The pass in progress still finishes after the window is gone.
        runtime->windowSystem().PumpPendingEvents(std::chrono::milliseconds(20));
        events.log.push_back("returned " + std::to_string(mine));
        // Overwritten on every return: level 2 leaves it false and level 1 then makes it true.
        // Being true after Run shows that the outermost handler returned, and did so last.
        outermostReturned = mine == 1;
    };
    // Run is called directly here because RunWith would replace onLoad and close the window
    // itself, while this test needs the close to come from the nested handler.
    events.onLoad = [&](app::Window&) {
        form = GetParent(Hwnd(u"Command1"));
        PostMessageW(Hwnd(u"Command1"), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(runtime->Run(Form(), events), 0);
    EXPECT_TRUE(outermostReturned);
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"Load", "Click Command1", "pumping 1", "Click Command1",
                                        "pumping 2", "Unload", "returned 2", "returned 1"}));
}

// Each label's text, wrapped as the window draws it, in the window's font at
// the given DPI, against the label's box in pixels at that DPI.
class LabelsFit : public ::testing::TestWithParam<int> {};

TEST_P(LabelsFit, EveryLabelsWholeTextFitsItsBox)
{
    const int dpi = GetParam();
    const HFONT font = app::win32::CreateFormFont(dpi);
    ASSERT_NE(font, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    // Measuring a substitute would say nothing about the font asked for.
    LOGFONTW asked{};
    GetObjectW(font, sizeof asked, &asked);
    wchar_t face[LF_FACESIZE] = {};
    // Windows quietly picks another font when the one asked for is missing. GetTextFaceW names the
    // font really selected, which the next line compares with the face that was requested.
    GetTextFaceW(dc, LF_FACESIZE, face);
    EXPECT_STREQ(face, asked.lfFaceName) << "the font is missing; Wine's fonts are fonts-wine";

    const auto pixels = [dpi](int twips) { return MulDiv(twips, dpi, 1440); };
    for (const app::ControlDescription& c : Form().controls) {
        if (c.kind != ControlKind::Label) continue;
        SCOPED_TRACE(Narrow(c.name));
        // The size is the distance between the converted edges, the same rounding that Described
        // uses, so the box measured is the one a control gets on screen.
        const int width = pixels(c.left + c.width) - pixels(c.left);
        const int height = pixels(c.top + c.height) - pixels(c.top);
        const std::wstring text(c.text.begin(), c.text.end());
        // DT_CALCRECT draws nothing and writes the needed size back: the bottom grows with the
        // wrapped lines, and the right edge grows past the width when a single word is too long to
        // break. That is why both are checked.
        RECT needed{0, 0, width, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                  DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
        EXPECT_LE(needed.bottom, height);
        EXPECT_LE(needed.right, width);
    }
    // A font that is still selected into a device context must not be deleted, so the old one goes
    // back first.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
}

// These are 100, 150 and 200 per cent scaling. Rounding and font metrics do not grow evenly, so
// text that fits at one DPI can still overflow at another.
INSTANTIATE_TEST_SUITE_P(Win32, LabelsFit, ::testing::Values(96, 144, 192),
                         [](const auto& info) { return std::to_string(info.param) + "dpi"; });

// A window of its own for the pump's messages.
class Win32Pump : public ::testing::Test {
protected:
    // WM_APP starts the range that Windows leaves to applications, so no system message can be
    // mistaken for a note.
    static constexpr UINT kNote = WM_APP + 1;

    void SetUp() override
    {
        runtime = app::OpenRuntime(0, nullptr);
        ASSERT_NE(runtime, nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Win32PumpTest";
        // The class outlives each test's window, so from the second test on this call finds it
        // already registered. The window creation below is what has to succeed. HWND_MESSAGE makes
        // a window that is never shown and just receives messages.
        RegisterClassW(&windowClass);
        window = CreateWindowW(L"Win32PumpTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    void TearDown() override { DestroyWindow(window); }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Messages sent during creation come before SetUp stores the fixture in the window's user
        // data. The pointer is null for those, and they go on to the default procedure.
        auto* self = reinterpret_cast<Win32Pump*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && message == kNote) {
            // Recorded before the hook runs, so notes from a nested pump come after the one that
            // started it.
            self->notes.push_back(static_cast<int>(wParam));
            if (self->onNote) self->onNote(static_cast<int>(wParam));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::unique_ptr<app::Runtime> runtime;
    HWND window = nullptr;
    std::vector<int> notes;
    std::function<void(int)> onNote;
};

TEST_F(Win32Pump, RunsEveryPendingMessageThenReturns)
{
    for (int i = 1; i <= 3; ++i) PostMessageW(window, kNote, static_cast<WPARAM>(i), 0);
    // A wait of zero means that the pump runs what is queued and does not sleep for more.
    runtime->windowSystem().PumpPendingEvents(std::chrono::microseconds(0));
    EXPECT_EQ(notes, (std::vector<int>{1, 2, 3}));
}

TEST_F(Win32Pump, AHandlerMayPumpAgain)
{
    onNote = [this](int note) {
        // Pumps again for the first note alone, otherwise each note would post another without
        // end. The -1 is added once the inner pump has returned, so 1, 2, -1 proves that the
        // second note ran inside the first one's handler.
        if (note != 1) return;
        PostMessageW(window, kNote, 2, 0);
        runtime->windowSystem().PumpPendingEvents(std::chrono::microseconds(0));
        notes.push_back(-1);
    };
    PostMessageW(window, kNote, 1, 0);
    runtime->windowSystem().PumpPendingEvents(std::chrono::microseconds(0));
    EXPECT_EQ(notes, (std::vector<int>{1, 2, -1}));
}

TEST_F(Win32Pump, AMessageFromAnotherThreadEndsTheSleepEarly)
{
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageW(window, kNote, 7, 0);
    });
    const auto start = std::chrono::steady_clock::now();
    // The pump may sleep for 20 seconds, but the note is posted after about 50 ms. The 10 second
    // limit below is far from both, so a slow machine passes and a pump that sleeps its full time
    // does not.
    runtime->windowSystem().PumpPendingEvents(std::chrono::seconds(20));
    const auto slept = std::chrono::steady_clock::now() - start;
    poster.join();
    EXPECT_EQ(notes, std::vector<int>{7});
    EXPECT_LT(slept, std::chrono::seconds(10));
}

TEST_F(Win32Pump, AQuitIsLeftForTheProgramsOwnLoop)
{
    PostMessageW(window, kNote, 1, 0);
    PostQuitMessage(3);
    runtime->windowSystem().PumpPendingEvents(std::chrono::milliseconds(20));
    EXPECT_EQ(notes, std::vector<int>{1});
    MSG message;
    // Checks that the quit is still queued and also removes it. Left in place, it would end the
    // next message loop on this thread, which belongs to another test.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

// A window of the program's own, watched through Win32Form: a button, a
// group box with a check box inside it, a label and a text box, the label
// left out of the names.
class Win32FormOverAWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Win32FormTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, L"Win32FormTest", L"watched", WS_POPUP | WS_VISIBLE, 100, 100,
                                 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        // The ids 1 to 5 are what the names map goes by. The check box is a child of the group
        // box, not of the window, so finding it takes a search below the first level.
        button = Child(window, L"BUTTON", 1, 10, 10);
        group = Child(window, L"BUTTON", 2, 10, 50, BS_GROUPBOX, 120, 80);
        nested = Child(group, L"BUTTON", 3, 10, 20, BS_AUTOCHECKBOX);
        label = Child(window, L"STATIC", 4, 150, 10);
        edit = Child(window, L"EDIT", 5, 150, 50);
    }
    void TearDown() override
    {
        if (IsWindow(window)) DestroyWindow(window);
    }

    static HWND Child(HWND parent, const wchar_t* windowClass, int id, int x, int y,
                      DWORD style = 0, int width = 100, int height = 25)
    {
        return CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style, x, y, width,
                               height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
    }

    // The children in z-order, top first, each followed by its own: found by
    // walking the window tree, not by the enumeration Win32Form uses.
    static void ZOrder(HWND parent, std::vector<HWND>& out)
    {
        // Each child is added before its own children are walked, so the group box comes right
        // before the check box inside it.
        for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
            out.push_back(c);
            ZOrder(c, out);
        }
    }

    // Id 4, the label, has no entry and so must not become a control. Id 6 is named before any
    // window has it, for the test that creates one later.
    const std::map<int, std::u16string> names{
        {1, u"button"}, {2, u"group"}, {3, u"nested"}, {5, u"edit"}, {6, u"later"}};
    HWND window = nullptr, button = nullptr, group = nullptr, nested = nullptr, label = nullptr,
         edit = nullptr;
};

TEST_F(Win32FormOverAWindow, HasTheNamedChildWindowsInZOrderAtEveryDepth)
{
    const platform::win32::Win32Form form(window, names);
    std::vector<HWND> order;
    ZOrder(window, order);
    std::vector<std::pair<HWND, std::string>> expected;
    for (const HWND child : order) {
        // Filters the walk by the same names the form was given: five child windows, of which the
        // label drops out, leaving four.
        const auto named = names.find(GetDlgCtrlID(child));
        if (named != names.end()) expected.emplace_back(child, Narrow(named->second));
    }
    ASSERT_EQ(expected.size(), 4u) << "the label has no name";

    const platform::ControlCollection* controls = form.Controls();
    ASSERT_NE(controls, nullptr);
    ASSERT_EQ(controls->Count(), 4);
    for (std::int16_t i = 0; i < 4; ++i) {
        const platform::Control* control = controls->Item(i);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(ToHwnd(control->hWnd().value()), expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(Narrow(control->Name().value()), expected[static_cast<std::size_t>(i)].second);
    }
    // The index just past the last control gives null, as in the demo window's collection.
    EXPECT_EQ(controls->Item(4), nullptr);
}

// Windows' hit test sees through static labels and group boxes to the window
// behind them, as it does for the demo window's labels.
TEST_F(Win32FormOverAWindow, TheHitTestFindsTheNestedControlAndSeesThroughLabelsAndGroups)
{
    platform::win32::Win32WindowSystem windowSystem;
    const platform::win32::Win32Form form(window, names);
    const auto at = [&](HWND child, int dx, int dy) {
        RECT r;
        GetWindowRect(child, &r);
        return windowSystem.WindowFromPoint(r.left + dx, r.top + dy);
    };
    EXPECT_EQ(at(nested, 10, 10), platform::win32::ToHandle(nested));
    EXPECT_EQ(at(label, 10, 10), platform::win32::ToHandle(window));
    // The check box covers 10 to 110 across and 20 to 45 down inside the group box, so 110, 70
    // lies in the box but outside its child, where the answer has to be the window behind.
    EXPECT_EQ(at(group, 110, 70), platform::win32::ToHandle(window));
}

TEST_F(Win32FormOverAWindow, SeesWindowsCreatedLaterAndNoneOnceDestroyed)
{
    platform::win32::Win32Form form(window, names);
    EXPECT_EQ(form.Controls()->Count(), 4);
    const HWND later = Child(window, L"BUTTON", 6, 10, 150);
    ASSERT_EQ(form.Controls()->Count(), 5);
    bool found = false;
    for (std::int16_t i = 0; i < 5; ++i) {
        found = found || ToHwnd(form.Controls()->Item(i)->hWnd().value()) == later;
    }
    EXPECT_TRUE(found);
    DestroyWindow(later);
    EXPECT_EQ(form.Controls()->Count(), 4);
    DestroyWindow(window);
    EXPECT_EQ(form.Controls(), nullptr);
}

TEST(Win32Handles, AWindowsHandleNamesItAgain)
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    const Handle handle = platform::win32::ToHandle(window);
    EXPECT_NE(handle, platform::kNoWindow);
    // Going to a handle and back must give the same HWND, since the controls and the hit test
    // exchange windows as handles and compare them.
    EXPECT_EQ(ToHwnd(handle), window);
    EXPECT_TRUE(IsWindow(ToHwnd(handle)));
    DestroyWindow(window);
}

TEST(Win32Clock, CountsSecondsSinceLocalMidnightWithAFraction)
{
    const auto runtime = app::OpenRuntime(0, nullptr);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Whole seconds only, so the clock may rightly be almost one second ahead of this, and 1.5
    // leaves a little over for the time between the two readings.
    const double expected = now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond;
    const float first = runtime->windowSystem().SecondsSinceMidnight();
    // A day has 86400 seconds. In its last ten the count could start again from zero between
    // readings and make the differences below meaningless, so the test is skipped.
    if (expected > 86'390.0) GTEST_SKIP() << "too close to midnight";
    EXPECT_NEAR(first, expected, 1.5);
    Sleep(60);
    const float second = runtime->windowSystem().SecondsSinceMidnight();
    // A clock without a fraction would usually show no change after 60 ms. A float near 86400
    // still has steps of 1/128 second, about 0.008, so a gain of more than 0.02 can be seen at any
    // time of day.
    EXPECT_GT(second - first, 0.02f);
    EXPECT_LT(second - first, 1.0f);
}

using DllFunction = int WINAPI();

TEST(LateBinding, LoadsNothingBeforeTheFirstCall)
{
    // A system DLL that nothing else here loads.
    platform::win32::LateBound<DllFunction> function(L"dciman32.dll", "DCIOpenProvider");
    // Constructing the binding must not load the module. The first get() does, and the module
    // stays loaded afterwards, as the last check shows.
    EXPECT_EQ(GetModuleHandleW(L"dciman32.dll"), nullptr);
    EXPECT_NE(function.get(), nullptr);
    EXPECT_NE(GetModuleHandleW(L"dciman32.dll"), nullptr);
}

struct BindCase {
    const char* what;
    const wchar_t* module;
    const char* name;
    bool binds;
};

class LateBindingByName : public ::testing::TestWithParam<BindCase> {};

TEST_P(LateBindingByName, BindsOnlyANameTheModuleExports)
{
    const BindCase& c = GetParam();
    platform::win32::LateBound<DllFunction> function(c.module, c.name);
    // A module or name that cannot be found gives a null pointer, not an exception, so callers
    // test the result before calling through it.
    EXPECT_EQ(function.get() != nullptr, c.binds);
    // The first answer holds.
    EXPECT_EQ(function.get() != nullptr, c.binds);
}

// The two failing rows differ in where they fail: one module loads but lacks the export, the other
// cannot be loaded at all. The text in what becomes the test's name, so it has to stay free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Win32, LateBindingByName,
    ::testing::Values(BindCase{"KnownName", L"user32.dll", "GetCursorPos", true},
                      BindCase{"UnknownName", L"user32.dll", "GetCursorPosition", false},
                      BindCase{"UnknownModule", L"no-such-module.dll", "GetCursorPos", false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace mouseover
