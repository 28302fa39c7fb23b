// The demo program's runtime on the scripted window system, for tests: the
// start-up window is a scripted form centred on a 1280 x 1024 screen, each
// control a native window of its own but the labels, its text boxes' text
// kept with their controls; the user's clicks, typing and closing of the
// window are scripted actions like any other.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mouseover/platform/scripted/scripted.h"
#include "runtime.h"

namespace mouseover::app::scripted {

class ScriptedRuntime final : public Runtime {
public:
    explicit ScriptedRuntime(platform::scripted::ScriptedWindowSystem& system);
    ~ScriptedRuntime() override;

    ScriptedRuntime(const ScriptedRuntime&) = delete;
    ScriptedRuntime& operator=(const ScriptedRuntime&) = delete;

    platform::WindowSystem& windowSystem() override { return system_; }
    // Returns 0 once the window is unloaded; 3 if the script ran out first.
    int Run(const FormDescription& form, FormEvents& events) override;

    // The start-up window that Run created, and the form behind it.
    Window* startupWindow();
    platform::scripted::ScriptedForm* startupForm();

    // The user's actions on it.
    void Click(std::u16string_view control);
    void Type(std::u16string_view control, std::u16string_view text);
    void Close();
    bool unloaded() const { return unloaded_; }

private:
    class StartupWindow;

    platform::scripted::ScriptedWindowSystem& system_;
    std::unique_ptr<StartupWindow> startup_;
    FormEvents* events_ = nullptr;
    bool unloaded_ = false;
};

}  // namespace mouseover::app::scripted
