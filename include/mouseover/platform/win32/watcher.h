// The detector as a Win32 user meets it: a timer of its own on the thread's
// message loop, and a callback for each event; nothing blocks.
//
//   mouseover::platform::win32::Win32HoverWatcher watcher(dialog, {{IDC_GREET, u"greetButton"}});
//   watcher.OnEntered([](const std::u16string& name) { ... });
//   watcher.Start(100);  // then the program's own message loop runs
//
// It raises the events StartPolling raises for the same pointer path, in the
// same order and with the same names: OnStarted's on Start, one pass per
// WM_TIMER, OnStopped's on Stop. A stop from a callback lets the pass in
// progress end first, as StartPolling's does; once stopped or destroyed (from
// a callback too), nothing more is called. The timer is set on a
// message-only window of the watcher's, so the watched window's own messages
// are left alone; a watched window destroyed meanwhile reports no control,
// and the watcher goes on until stopped. To watch a dialog, a common one too,
// make it in WM_INITDIALOG and destroy it in WM_DESTROY.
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
    // The controls are Win32Form's: `window`'s child windows named by id.
    Win32HoverWatcher(HWND window, std::map<int, std::u16string> names);
    // `windowSystem` must outlive the watcher.
    Win32HoverWatcher(Win32WindowSystem& windowSystem, HWND window,
                      std::map<int, std::u16string> names);
    ~Win32HoverWatcher();

    Win32HoverWatcher(const Win32HoverWatcher&) = delete;
    Win32HoverWatcher& operator=(const Win32HoverWatcher&) = delete;

    void OnStarted(std::function<void()> callback);
    void OnEntered(std::function<void(const std::u16string& name)> callback);
    void OnLeft(std::function<void(const std::u16string& name)> callback);
    void OnStopped(std::function<void()> callback);

    // False if the timer could not be set. While active, it only changes
    // the interval.
    bool Start(UINT intervalMs = 100);
    void Stop();
    bool Active() const;
    Win32Form& form();

private:
    struct Private;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Tick();

    std::unique_ptr<Private> d_;
};

}  // namespace mouseover::platform::win32
