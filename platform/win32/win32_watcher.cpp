#include <algorithm>
#include <optional>
#include <vector>

#include "mouseover/detector/pass_driver.h"
#include "mouseover/platform/win32/watcher.h"

namespace mouseover::platform::win32 {

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kRunTold = WM_APP;
constexpr wchar_t kClassName[] = L"MouseOverHoverWatcher";

struct Callbacks final : detector::clsMouseOverEvents {
    // Copies are called: a callback may replace or destroy the original.
    void MouseOver(std::u16string& name) override
    {
        onControl = true;
        if (auto call = entered) call(name);
    }
    void MouseExit(std::u16string& name) override
    {
        onControl = false;
        if (auto call = left) call(name);
    }
    void PollingStarted() override
    {
        onControl = false;
        if (auto call = started) call();
    }
    void PollingStopped() override
    {
        onControl = false;
        if (auto call = stopped) call();
    }

    std::function<void()> started;
    std::function<void(const std::u16string&)> entered;
    std::function<void(const std::u16string&)> left;
    std::function<void()> stopped;
    bool onControl = false;
};

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    // The address of a function here finds the module that contains this code, be it the program
    // or a DLL. The reference count is left alone, so no FreeLibrary is owed.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// The program's window system, but in a pass made for a mouse message the
// pointer is where that message says: a sweep faster than the loop is seen
// control by control. The hit test at that point is today's, which is the
// one the message went by unless the windows changed since, and then their
// change is told after it.
class Sampled final : public WindowSystem {
public:
    explicit Sampled(Win32WindowSystem& real) : real_(real) {}

    void Use(std::optional<POINT> point) { point_ = point; }

    bool GetCursorPos(Point& point) override
    {
        if (!point_) return real_.GetCursorPos(point);
        point = {point_->x, point_->y};
        return true;
    }
    std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override
    {
        return real_.WindowFromPoint(x, y);
    }
    float SecondsSinceMidnight() override { return real_.SecondsSinceMidnight(); }
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override
    {
        real_.PumpPendingEvents(timeLeft);
    }

private:
    Win32WindowSystem& real_;
    std::optional<POINT> point_;
};

// What a told watcher hears from the thread's hooks. Each only queues a
// pass and posts one wake-up: no hit test, no callback.
class Told {
public:
    virtual void Moved(POINT point, HWND window, bool client) = 0;
    virtual void Changed(HWND window, DWORD event) = 0;
    virtual void Left() = 0;
    // The hooks were off meanwhile: what they would have told is unknown.
    virtual void Resumed() = 0;
    virtual bool Waking() const = 0;
    virtual bool OnControl() const = 0;

protected:
    ~Told() = default;
};

// One set of hooks per thread, shared by its told watchers: a mouse hook
// sees the thread's mouse messages in any loop that takes them, a menu's
// or a modal dialog's too; a message hook the WM_MOUSELEAVE of the window
// the pointer left for another program's or none; a hook on the messages
// sent to the thread's windows each of them moved, shown, hidden or
// destroyed, which Wine (8.0) tells no WinEvent of; WinEvents the same of
// the process's other threads and of other programs' windows, where the
// system sends them. Names come from ids, which no event tells of.
class ThreadHooks {
public:
    static void Add(Told& told)
    {
        if (current == nullptr) current = new ThreadHooks;
        current->watchers_.push_back(&told);
    }
    static void Remove(Told& told)
    {
        if (current == nullptr) return;
        auto& watchers = current->watchers_;
        watchers.erase(std::remove(watchers.begin(), watchers.end(), &told), watchers.end());
        if (watchers.empty()) {
            delete current;
            current = nullptr;
        } else {
            // The watcher that was to resume them may be gone.
            Settle();
        }
    }
    // At the end of a batch of passes.
    static void Settle()
    {
        if (current == nullptr) return;
        const bool resumed = current->quiet_;
        current->quiet_ = false;
        current->Rehook();
        if (resumed)
            for (Told* told : current->watchers_) told->Resumed();
    }

private:
    ThreadHooks()
    {
        const DWORD thread = GetCurrentThreadId();
        const DWORD process = GetCurrentProcessId();
        mouse_ = SetWindowsHookExW(WH_MOUSE, &MouseProc, nullptr, thread);
        Rehook();
        const auto hook = [&](DWORD first, DWORD last, DWORD ofProcess, DWORD flags) {
            if (HWINEVENTHOOK h = SetWinEventHook(first, last, nullptr, &EventProc, ofProcess, 0,
                                                  WINEVENT_OUTOFCONTEXT | flags))
                events_.push_back(h);
        };
        // Narrow ranges: every event in one is a message to this thread.
        hook(EVENT_OBJECT_CREATE, EVENT_OBJECT_HIDE, process, 0);
        hook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, process, 0);
        hook(EVENT_OBJECT_SHOW, EVENT_OBJECT_HIDE, 0, WINEVENT_SKIPOWNPROCESS);
        hook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, 0, WINEVENT_SKIPOWNPROCESS);
        hook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, 0, 0);
    }
    ~ThreadHooks()
    {
        if (mouse_ != nullptr) UnhookWindowsHookEx(mouse_);
        UnhookQuietOnes();
        for (HWINEVENTHOOK h : events_) UnhookWinEvent(h);
    }

    // Under Wine each hook called costs three wineserver requests, and an
    // arrival calls these five times before its pass (the message taken
    // twice, our window sent its WM_SETCURSOR twice and WM_NCHITTEST):
    // between a move and the end of its batch they are off, and what they
    // would have told is then found by one more pass. A leave matters only
    // from a control: the message hook is on only while one is reported.
    void Rehook()
    {
        const DWORD thread = GetCurrentThreadId();
        if (sent_ == nullptr) sent_ = SetWindowsHookExW(WH_CALLWNDPROC, &SentProc, nullptr, thread);
        const bool leaves = std::any_of(watchers_.begin(), watchers_.end(),
                                        [](const Told* told) { return told->OnControl(); });
        if (leaves && messages_ == nullptr) {
            messages_ = SetWindowsHookExW(WH_GETMESSAGE, &MessageProc, nullptr, thread);
        } else if (!leaves && messages_ != nullptr) {
            UnhookWindowsHookEx(messages_);
            messages_ = nullptr;
        }
    }
    void UnhookQuietOnes()
    {
        if (messages_ != nullptr) UnhookWindowsHookEx(messages_);
        if (sent_ != nullptr) UnhookWindowsHookEx(sent_);
        messages_ = nullptr;
        sent_ = nullptr;
    }
    // Only once a watcher's batch is on its way: its end resumes them.
    void Quiet()
    {
        if (quiet_) return;
        if (std::none_of(watchers_.begin(), watchers_.end(),
                         [](const Told* told) { return told->Waking(); }))
            return;
        quiet_ = true;
        UnhookQuietOnes();
    }

    static LRESULT CALLBACK MouseProc(int code, WPARAM message, LPARAM lParam)
    {
        if (code == HC_ACTION && current != nullptr &&
            (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE)) {
            const auto& mouse = *reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
            for (Told* told : current->watchers_)
                told->Moved(mouse.pt, mouse.hwnd, message == WM_MOUSEMOVE);
            current->Quiet();
        }
        return CallNextHookEx(nullptr, code, message, lParam);
    }
    static LRESULT CALLBACK MessageProc(int code, WPARAM removed, LPARAM lParam)
    {
        if (code == HC_ACTION && removed == PM_REMOVE && current != nullptr) {
            const UINT message = reinterpret_cast<const MSG*>(lParam)->message;
            if (message == WM_MOUSELEAVE || message == WM_NCMOUSELEAVE)
                for (Told* told : current->watchers_) told->Left();
        }
        return CallNextHookEx(nullptr, code, removed, lParam);
    }
    static LRESULT CALLBACK SentProc(int code, WPARAM fromThread, LPARAM lParam)
    {
        if (code == HC_ACTION && current != nullptr) {
            const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
            if (sent.message == WM_WINDOWPOSCHANGED || sent.message == WM_DESTROY)
                for (Told* told : current->watchers_) told->Changed(sent.hwnd, sent.message);
        }
        return CallNextHookEx(nullptr, code, fromThread, lParam);
    }
    static void CALLBACK EventProc(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                                   DWORD, DWORD)
    {
        if (current == nullptr || window == nullptr || object != OBJID_WINDOW ||
            child != CHILDID_SELF)
            return;
        for (Told* told : current->watchers_) told->Changed(window, event);
    }

    static thread_local ThreadHooks* current;
    std::vector<Told*> watchers_;
    HHOOK mouse_ = nullptr;
    HHOOK messages_ = nullptr;
    HHOOK sent_ = nullptr;
    bool quiet_ = false;
    std::vector<HWINEVENTHOOK> events_;
};

thread_local ThreadHooks* ThreadHooks::current = nullptr;

}  // namespace

struct Win32HoverWatcher::Private final : Told {
    Private(std::unique_ptr<Win32WindowSystem> own, Win32WindowSystem& system, HWND window,
            std::map<int, std::u16string> names)
        : ownSystem(std::move(own)),
          sampled(system),
          watched(window),
          form(window, std::move(names)),
          driver(sampled, form, callbacks)
    {
    }
    ~Private() { Hear(false); }

    void Moved(POINT point, HWND window, bool client) override
    {
        driver.Tell([this, point, window, client] {
            sampled.Use(point);
            trackWindow = window;
            trackClient = client;
        });
        Wake();
    }
    // `what`, a WinEvent or a message sent to the window. A destroy's
    // WinEvent comes once the window is gone and can no longer be placed.
    // Only a change of the watched window's own can change its children.
    void Changed(HWND window, DWORD what) override
    {
        const bool ours =
            what == EVENT_OBJECT_DESTROY || window == watched || IsChild(watched, window);
        if (ours) form.ForgetChildren();
        if (ours || (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0) TellNow();
    }
    void Left() override { TellNow(); }
    // Read now, not at the next arrival's lookup.
    void Resumed() override
    {
        form.ForgetChildren();
        form.ReadChildren();
        TellNow();
    }
    bool Waking() const override { return runPosted; }
    bool OnControl() const override { return callbacks.onControl; }

    void TellNow()
    {
        driver.Tell([this] {
            sampled.Use(std::nullopt);
            trackWindow = nullptr;
        });
        Wake();
    }
    void Wake()
    {
        if (runPosted || messageWindow == nullptr) return;
        runPosted = PostMessageW(messageWindow, kRunTold, 0, 0) != FALSE;
    }
    void Hear(bool on)
    {
        if (on == hearing) return;
        hearing = on;
        if (on) {
            ThreadHooks::Add(*this);
        } else {
            ThreadHooks::Remove(*this);
        }
    }
    // The window the pointer was last told over is told to post its
    // WM_MOUSELEAVE when the pointer leaves it for a window of no message
    // of ours: another program's, or a transparent one (a static's area)
    // whose messages go to the window beneath. A window that tracks itself
    // already is left as it is. Under Wine the tracking is polled at the
    // hover time, as for any program that tracks its controls: the price of
    // seeing such a leave at all. From no control, a leave changes nothing.
    void TrackLeaving()
    {
        if (trackWindow == nullptr || !callbacks.onControl) {
            trackWindow = nullptr;
            return;
        }
        const DWORD flags = TME_LEAVE | (trackClient ? 0 : TME_NONCLIENT);
        TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
        if (!TrackMouseEvent(&query) || query.hwndTrack != trackWindow ||
            (query.dwFlags & flags) != flags) {
            TRACKMOUSEEVENT track{sizeof track, flags, trackWindow, HOVER_DEFAULT};
            TrackMouseEvent(&track);
        }
        trackWindow = nullptr;
    }

    std::unique_ptr<Win32WindowSystem> ownSystem;
    Sampled sampled;
    HWND watched;
    Win32Form form;
    Callbacks callbacks;
    detector::PassDriver driver;
    HWND messageWindow = nullptr;
    bool told = false;
    bool hearing = false;
    bool runPosted = false;
    HWND trackWindow = nullptr;
    bool trackClient = true;
};

LRESULT CALLBACK Win32HoverWatcher::Procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    const bool timer = message == WM_TIMER && wParam == kTimerId;
    if (timer || message == kRunTold) {
        if (auto* watcher =
                reinterpret_cast<Win32HoverWatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            if (!timer) watcher->d_->runPosted = false;
            // One left over from before a switch is not for the passes now.
            if (timer != watcher->d_->told) watcher->Tick();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

Win32HoverWatcher::Win32HoverWatcher(HWND window, std::map<int, std::u16string> names)
{
    auto own = std::make_unique<Win32WindowSystem>();
    Win32WindowSystem& system = *own;
    // The reference taken above names the object, not the pointer, so it stays valid when
    // ownership moves into Private.
    d_ = std::make_unique<Private>(std::move(own), system, window, std::move(names));
}

Win32HoverWatcher::Win32HoverWatcher(Win32WindowSystem& windowSystem, HWND window,
                                     std::map<int, std::u16string> names)
    : d_(std::make_unique<Private>(nullptr, windowSystem, window, std::move(names)))
{
}

Win32HoverWatcher::~Win32HoverWatcher()
{
    d_->Hear(false);
    if (d_->messageWindow != nullptr) {
        // Its procedure may be running this very tick: it must find no watcher.
        SetWindowLongPtrW(d_->messageWindow, GWLP_USERDATA, 0);
        DestroyWindow(d_->messageWindow);
    }
}

void Win32HoverWatcher::OnStarted(std::function<void()> callback)
{
    d_->callbacks.started = std::move(callback);
}
void Win32HoverWatcher::OnEntered(std::function<void(const std::u16string&)> callback)
{
    d_->callbacks.entered = std::move(callback);
}
void Win32HoverWatcher::OnLeft(std::function<void(const std::u16string&)> callback)
{
    d_->callbacks.left = std::move(callback);
}
void Win32HoverWatcher::OnStopped(std::function<void()> callback)
{
    d_->callbacks.stopped = std::move(callback);
}

bool Win32HoverWatcher::Active() const
{
    return d_->driver.Running();
}

Win32Form& Win32HoverWatcher::form()
{
    return d_->form;
}

bool Win32HoverWatcher::MakeWindow()
{
    if (d_->messageWindow != nullptr) return true;
    const HINSTANCE module = ThisModule();
    WNDCLASSW windowClass{};
    if (!GetClassInfoW(module, kClassName, &windowClass)) {
        windowClass.lpfnWndProc = &Procedure;
        windowClass.hInstance = module;
        windowClass.lpszClassName = kClassName;
        RegisterClassW(&windowClass);
    }
    d_->messageWindow =
        CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    if (d_->messageWindow == nullptr) return false;
    SetWindowLongPtrW(d_->messageWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

// Set up first: a callback of the event may stop or destroy us.
bool Win32HoverWatcher::Start()
{
    if (!MakeWindow()) return false;
    Private& d = *d_;
    KillTimer(d.messageWindow, kTimerId);
    d.told = true;
    // Each read of the children is a request to the window system a window;
    // told of every change, the watcher reads them only after one.
    d.form.KeepChildren(true);
    d.Hear(true);
    d.driver.Start();
    // The control under the pointer now: the hook tells only of what changes.
    if (Active() && d.told) d.TellNow();
    return true;
}

bool Win32HoverWatcher::Start(UINT intervalMs)
{
    if (!MakeWindow()) return false;
    if (SetTimer(d_->messageWindow, kTimerId, intervalMs, nullptr) == 0) return false;
    d_->told = false;
    d_->form.KeepChildren(false);
    d_->Hear(false);
    d_->sampled.Use(std::nullopt);
    d_->driver.Start();
    return true;
}

void Win32HoverWatcher::Stop()
{
    if (d_->messageWindow != nullptr) KillTimer(d_->messageWindow, kTimerId);
    d_->Hear(false);
    d_->driver.Stop();
}

void Win32HoverWatcher::Tick()
{
    Private& d = *d_;
    if (!d.told) {
        const detector::PassDriver::After after = d.driver.Pass();
        if (after == detector::PassDriver::After::kStopped) KillTimer(d.messageWindow, kTimerId);
        return;
    }
    const detector::PassDriver::After after = d.driver.Run();
    if (after == detector::PassDriver::After::kDestroyed) return;
    if (after == detector::PassDriver::After::kStopped) {
        d.Hear(false);
        return;
    }
    d.sampled.Use(std::nullopt);
    d.TrackLeaving();
    ThreadHooks::Settle();
}

}  // namespace mouseover::platform::win32
