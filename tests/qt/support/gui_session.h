// The real demo window on the Qt backend, in this process, watched from
// outside: a script on a thread of its own plays the user on the test's
// desktop (desktops/desktop.h), while the window runs on the main thread
// exactly as the program runs it. The script reads the window's state on the
// GUI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktops/desktop.h"
#include "mouseover/platform/platform.h"
#include "runtime.h"

namespace mouseover::qt_testing {

using x11_testing::ScreenPoint;
using x11_testing::ScreenRect;
using x11_testing::XClient;
using x11_testing::XWindow;

// The one runtime of this process, opened on first use and closed by
// CloseRuntime while its X server still runs.
app::Runtime& TheRuntime();
void CloseRuntime();

// Waits until `condition` holds; false if the deadline passed first.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

class GuiSession {
public:
    using Script = std::function<void(GuiSession&)>;

    struct Outcome {
        int exitCode = -1;
        int unloads = 0;
        int startsReturned = 0;
    };

    // Runs the window until it is unloaded. The script starts once the window
    // is on screen; if it leaves the window open, the window is closed.
    static Outcome Run(const Script& script);

    // Everything below is for the script's thread. The X client, on X only.
    XClient& user() { return *TheDesktop().x(); }
    // Runs `f` on the GUI thread, which only does so from its message pump.
    void OnGui(const std::function<void()>& f);

    std::string Log();
    bool WaitForLog(const std::vector<std::string>& lines);
    static std::string Joined(const std::vector<std::string>& lines);

    // Where the window system shows a control, or "background" for a point
    // of the window's own, clear of every control.
    ScreenRect RectOf(const std::string& control);
    // Where the window system shows the window's content.
    ScreenRect ContentRect();
    // The handle the hit test gives for the window's own background.
    platform::Handle FormHandle();

    void MoveTo(const std::string& control) { TheDesktop().MovePointer(RectOf(control).Centre()); }
    void Click(const std::string& control) { TheDesktop().Click(RectOf(control).Centre()); }
    void Close();
    // Clicks `control`, or the window's background, as a user does before
    // typing, and waits until the window has the keyboard.
    bool TakeKeyboard(const std::string& control = "background");
    // The control that has the focus within the window, as the toolkit says.
    std::string FocusedControl();
    bool WaitForFocus(const std::string& control);
    // Two more hit tests: at least one whole pass after what came before.
    bool WaitForPasses(int passes = 2);
    int hitTests() const { return hitTests_; }

    // Clicks on "Start Polling" still in their handler, and those returned.
    int startsRunning() const { return startsRunning_; }
    int startsReturned() const { return startsReturned_; }
    int stopsReturned() const { return stopsReturned_; }
    app::Window& window() { return *window_; }
    // The handle that the window's collection gives for `control`.
    std::optional<platform::Handle> HandleOf(const std::string& control);

private:
    class Observer;
    friend class Observer;

    app::Window* window_ = nullptr;
    WindowId formWindow_;
    bool closeRequested_ = false;
    std::atomic<int> hitTests_{0};
    std::atomic<int> startsRunning_{0};
    std::atomic<int> startsReturned_{0};
    std::atomic<int> stopsReturned_{0};
    std::atomic<int> unloads_{0};
};

}  // namespace mouseover::qt_testing
