/// \file
/// The detector in a Win32 program (MouseOver::win32).
///
/// ```cpp
/// mouseover::platform::win32::Win32WindowSystem windowSystem(dialog);
/// mouseover::platform::win32::Win32Form form(dialog, {{IDC_GREET, u"greetButton"}});
/// auto detector = mouseover::detector::clsMouseOver::Create(windowSystem);
/// detector->Connect(&listener);
/// detector->StartPolling(form, 100);  // from a message handler; returns after StopTimer
/// ```
///
/// Implemented:
/// - [x] GetCursorPos and WindowFromPoint of User32, bound by name at their
///   first call, in 32- and 64-bit programs.
/// - [x] The controls: the window's child windows, at every depth, whose
///   control id the table names, as they are at each lookup.
/// - [x] A static label counted as what lies beneath it, as WindowFromPoint
///   passes over it.
/// - [x] The given window's dialog keys while the pump runs.
/// - [x] A watcher on the thread's own message loop (watcher.h).
///
/// Not implemented:
/// - [ ] Controls without a window of their own (a list view's items, a
///   toolbar's buttons): the window that draws them is the control.
/// - [ ] Names from the windows themselves: the table gives each name.
///
/// Win32WindowSystem calls GetCursorPos and WindowFromPoint, bound from
/// user32.dll by name at their first call, and reads the local clock. Its
/// pump dispatches the thread's messages, through IsDialogMessage for the
/// window it is given so that the window's dialog keys work, and sleeps until
/// a message arrives or the time is up. A WM_QUIT it meets is posted again for
/// the program's own message loop, and it stops sleeping until polling ends:
/// stop polling when you post one.
///
/// Handles are HWNDs as 32-bit values, which Windows keeps them to for user
/// windows also in 64-bit programs.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "mouseover/platform/platform.h"
#include "mouseover/platform/win32/export.h"

namespace mouseover::platform::win32 {

MOUSEOVER_WIN32_EXPORT Handle ToHandle(HWND window);
MOUSEOVER_WIN32_EXPORT HWND ToHwnd(Handle handle);

/// Not final: a program may count or log what the detector asks.
class MOUSEOVER_WIN32_EXPORT Win32WindowSystem : public WindowSystem {
public:
    /// `dialog`: a window whose dialog keys (Tab, arrows, Enter) the pump
    /// handles, as a dialog box's own loop would; none if nullptr.
    explicit Win32WindowSystem(HWND dialog = nullptr);
    ~Win32WindowSystem() override;

    Win32WindowSystem(const Win32WindowSystem&) = delete;
    Win32WindowSystem& operator=(const Win32WindowSystem&) = delete;

    void SetDialog(HWND dialog) { dialog_ = dialog; }
    /// Dispatches one message as the pump does.
    void Dispatch(MSG& message);

    bool GetCursorPos(Point& point) override;
    std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override;
    float SecondsSinceMidnight() override;
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override;

private:
    struct User32;
    /// False once a WM_QUIT came: it was posted again and must not be waited on.
    bool DispatchPending();

    HWND dialog_;
    std::unique_ptr<User32> user32_;
};

/// A window of the program's, as the detector sees it: its controls are its
/// child windows at every depth, in the order EnumChildWindows visits them
/// (top of the z-order first, a child's own children after it), that have a
/// control id the table names; each control's Name comes from the table. A
/// child window without a name in the table is no control: a static label,
/// say, counts as the window's background. The children are read as they are
/// at each lookup, so windows created or destroyed later are seen; once the
/// window is destroyed its collection can no longer be fetched.
class MOUSEOVER_WIN32_EXPORT Win32Form final : public Form {
public:
    Win32Form(HWND window, std::map<int, std::u16string> names);
    ~Win32Form() override;

    Win32Form(const Win32Form&) = delete;
    Win32Form& operator=(const Win32Form&) = delete;

    /// Not needed: the children are always read as they are. Kept for the
    /// programs that call it; it does nothing.
    void Refresh();
    const ControlCollection* Controls() const override;

private:
    friend class Win32HoverWatcher;
    // For an event-driven watcher, told of every change of the window's
    // children: they are kept from one lookup to the next, and read again
    // only after ForgetChildren. Names still follow the ids at each lookup.
    void KeepChildren(bool on);
    void ForgetChildren();
    void ReadChildren() const;

    class Collection;
    std::unique_ptr<Collection> controls_;
};

}  // namespace mouseover::platform::win32
