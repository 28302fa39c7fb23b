/// \file
/// The hover detector: polls the window system for the native window under
/// the pointer and tells a listener when the pointer enters and leaves the
/// controls of a watched window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mouseover/detector/export.h"
#include "mouseover/platform/platform.h"

namespace mouseover::detector {

/// The lookup's answer when no control has the handle, compared exactly.
inline constexpr std::u16string_view kNone = u"None";

/// A listener's handlers; an event it does not override is dropped. The name
/// refers to the running poll's own variable, so assigning to it changes the
/// name that poll later announces.
class MOUSEOVER_DETECTOR_EXPORT clsMouseOverEvents {
public:
    virtual void MouseOver(std::u16string& sControlName);
    virtual void MouseExit(std::u16string& sControlName);
    virtual void PollingStopped();
    virtual void PollingStarted();

protected:
    ~clsMouseOverEvents() = default;
};

class MOUSEOVER_DETECTOR_EXPORT clsMouseOver : public std::enable_shared_from_this<clsMouseOver> {
public:
    /// What one driver of passes keeps from one pass to the next: StartPolling
    /// keeps one on its stack, a watcher one of its own. The last handle is not
    /// in it: the detector's, it is shared by every driver of this detector.
    struct PassState {
        platform::Point pointer;
        platform::Handle hWndUnderPointer = platform::kNoWindow;
        std::u16string sControlName;
    };

    /// Reference-counted: a running StartPolling keeps its detector alive.
    static std::shared_ptr<clsMouseOver> Create(platform::WindowSystem& windowSystem);

    clsMouseOver(const clsMouseOver&) = delete;
    clsMouseOver& operator=(const clsMouseOver&) = delete;

    /// nullptr disconnects. The listener must outlive its connection.
    void Connect(clsMouseOverEvents* listener) noexcept { listener_ = listener; }

    void StopTimer() noexcept { bStopPolling = true; }

    /// Runs the polling loop on the caller's stack until a stop is requested.
    /// lInterval is re-read through the reference at every test of the wait.
    /// Nothing escapes it.
    void StartPolling(const platform::Form& frmPassedForm, const std::int32_t& lInterval) noexcept;

    /// For a driver that waits on a timer of its own instead (PassDriver):
    /// what StartPolling does before its first wait, one pass as it makes
    /// after each wait, and what it does once stopped. After a handler's
    /// return a pass touches nothing but `state`, `frmPassedForm` and the
    /// detector.
    void BeginPasses() noexcept;
    void Pass(const platform::Form& frmPassedForm, PassState& state) noexcept;
    void EndPasses() noexcept;

private:
    friend struct clsMouseOverPeer;  // tests and benchmarks reach the lookup

    explicit clsMouseOver(platform::WindowSystem& windowSystem) : windowSystem_(windowSystem) {}

    void WaitFrom(double passStart, const std::int32_t& lInterval) noexcept;
    static std::u16string FindControlName(const platform::Form* frmForm,
                                          const platform::Handle& hWnd) noexcept;

    /// Calls `event` on the listener, if any; what the listener throws stays here.
    template <typename Event>
    void Raise(Event event) noexcept;

    platform::WindowSystem& windowSystem_;
    clsMouseOverEvents* listener_ = nullptr;

    /// Shared by every active StartPolling on this object, nested ones too.
    bool bStopPolling = false;
    platform::Handle lLastHwnd = platform::kNoWindow;
};

}  // namespace mouseover::detector
