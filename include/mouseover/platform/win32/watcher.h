/// \file
/// The detector as a Win32 user meets it: passes on the thread's own message
/// loop, and a callback for each event; nothing blocks.
///
/// ```cpp
/// mouseover::platform::win32::Win32HoverWatcher watcher(dialog, {{IDC_GREET, u"greetButton"}});
/// watcher.OnEntered([](const std::u16string& name) { ... });
/// watcher.Start();  // then the program's own message loop runs
/// ```
///
/// Start() makes a pass for each thing that can change the control under the
/// pointer, and none otherwise: each mouse message of the thread (a menu's or
/// a modal dialog's loop too), the pointer leaving for another program's
/// window, a window of ours or a top-level one of another program's shown,
/// hidden, moved, created, destroyed or renamed. The passes of a batch run in
/// order on one posted message, so every control crossed is raised, however
/// fast. Start(ms) polls instead, one pass per WM_TIMER.
///
/// It raises the events StartPolling raises for the same pointer path, in the
/// same order and with the same names (told, for a path that rests at least
/// an interval at each place): OnStarted's on Start, OnStopped's on Stop. A
/// stop from a callback lets the pass in progress end first, as
/// StartPolling's does; once stopped or destroyed (from a callback too),
/// nothing more is called. A nested loop run inside a callback holds the told
/// passes until the callback returns; post to open a menu or a dialog. The
/// timer and the posted message go to a message-only window of the
/// watcher's, so the watched window's own messages are left alone; a watched
/// window destroyed meanwhile reports no control, and the watcher goes on
/// until stopped. To watch a dialog, a common one too, make it in
/// WM_INITDIALOG and destroy it in WM_DESTROY.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "mouseover/platform/win32/export.h"
#include "mouseover/platform/win32/win32.h"

namespace mouseover::platform::win32 {

class MOUSEOVER_WIN32_EXPORT Win32HoverWatcher {
public:
    /// The controls are Win32Form's: `window`'s child windows named by id.
    Win32HoverWatcher(HWND window, std::map<int, std::u16string> names);
    /// `windowSystem` must outlive the watcher.
    Win32HoverWatcher(Win32WindowSystem& windowSystem, HWND window,
                      std::map<int, std::u16string> names);
    ~Win32HoverWatcher();

    Win32HoverWatcher(const Win32HoverWatcher&) = delete;
    Win32HoverWatcher& operator=(const Win32HoverWatcher&) = delete;

    void OnStarted(std::function<void()> callback);
    void OnEntered(std::function<void(const std::u16string& name)> callback);
    void OnLeft(std::function<void(const std::u16string& name)> callback);
    void OnStopped(std::function<void()> callback);

    /// Told of each change. False if its message window could not be made.
    /// While active, either one switches to its way of passing and does not
    /// raise OnStarted again.
    bool Start();
    /// Polling. False if the timer could not be set.
    bool Start(UINT intervalMs);
    void Stop();
    bool Active() const;
    Win32Form& form();

private:
    struct Private;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool MakeWindow();
    void Tick();

    std::unique_ptr<Private> d_;
};

}  // namespace mouseover::platform::win32
