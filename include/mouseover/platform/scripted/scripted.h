/// \file
/// A window system with nothing behind it, for deterministic tests and
/// benchmarks: a virtual clock that only the pump's sleep and clock reads move,
/// a pointer that follows a scripted path, a tree of native windows hit-tested
/// by their rectangles, actions run from inside the pump at given times, and
/// faults that can be injected at every step the detector takes.
///
/// Implemented:
/// - [x] A virtual clock that only the pump's sleep and clock reads move.
/// - [x] A pointer on a scripted path, and native windows hit-tested by their
///   rectangles.
/// - [x] Actions run from inside the pump at given times.
/// - [x] Faults injected at every step the detector takes.
///
/// Not implemented:
/// - [ ] Anything shown: no window is drawn, and no real input is read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mouseover/platform/platform.h"
#include "mouseover/platform/scripted/export.h"

namespace mouseover::platform::scripted {

using Microseconds = std::int64_t;

inline constexpr Microseconds kMicrosecondsPerDay = 86'400'000'000;

/// Virtual time: microseconds since the midnight that starts day 0. It never
/// wraps; the clock that the surface reports does.
constexpr Microseconds At(int hours, int minutes, double seconds, int day = 0)
{
    return day * kMicrosecondsPerDay + (hours * 3600LL + minutes * 60LL) * 1'000'000 +
           static_cast<Microseconds>(seconds * 1'000'000.0);
}

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool Contains(Point p) const
    {
        return p.x >= left && p.x < left + width && p.y >= top && p.y < top + height;
    }
    Point Centre() const { return {left + width / 2, top + height / 2}; }
};

class ScriptedWindowSystem;

/// Faults of one control, settable at any time.
struct ControlFaults {
    bool item = false;  // the collection cannot hand it out
    bool hWnd = false;
    bool name = false;
};

class MOUSEOVER_SCRIPTED_EXPORT ScriptedControl final : public Control {
public:
    std::optional<Handle> hWnd() const override;
    std::optional<std::u16string> Name() const override;

    std::u16string name;
    std::optional<Handle> handle;  // none: a windowless control
    Rect rect;                     // screen pixels
    std::u16string text;
    ControlFaults faults;
    mutable int hWndReads = 0;
    mutable int nameReads = 0;
};

struct FormFaults {
    bool controls = false;  // the collection cannot be fetched
    bool count = false;
    /// Count reports this instead of the number of controls, as a broken or
    /// hostile collection might.
    std::optional<std::int32_t> reportedCount;
};

/// A watched window: a top-level native window with controls inside it.
class MOUSEOVER_SCRIPTED_EXPORT ScriptedForm final : public Form, private ControlCollection {
public:
    ScriptedForm(ScriptedWindowSystem& system, Rect frame);
    ~ScriptedForm() override;

    ScriptedForm(const ScriptedForm&) = delete;
    ScriptedForm& operator=(const ScriptedForm&) = delete;

    /// Of its frame, what is not client area: a caption bar on top and a
    /// border on the other three sides, in pixels.
    static constexpr int kCaptionHeight = 30;
    static constexpr int kBorder = 4;

    Handle handle() const { return handle_; }
    const Rect& frame() const { return frame_; }

    /// A control with a native window of its own, child of the form.
    ScriptedControl& AddControl(std::u16string name, Rect rect);
    /// A control drawn by the form itself, invisible to the hit test.
    ScriptedControl& AddLabel(std::u16string name, Rect rect);
    ScriptedControl& control(std::u16string_view name);
    /// nullptr when there is no such control.
    ScriptedControl* find(std::u16string_view name) const;
    Point CentreOf(std::u16string_view name) { return control(name).rect.Centre(); }
    /// A point on the form's own background, clear of every control.
    Point Background() const;

    /// The window goes away: its native windows are destroyed and its
    /// collection can no longer be fetched.
    void Destroy();
    bool destroyed() const { return destroyed_; }

    FormFaults faults;
    mutable int collectionFetches = 0;
    mutable int countReads = 0;  // one a lookup
    mutable int itemCalls = 0;

    const ControlCollection* Controls() const override;

private:
    std::optional<std::int32_t> Count() const override;
    const Control* Item(std::int16_t index) const override;

    ScriptedWindowSystem& system_;
    Rect frame_;
    Handle handle_;
    bool destroyed_ = false;
    std::vector<std::unique_ptr<ScriptedControl>> controls_;
};

struct WindowSystemFaults {
    /// Checked at the first call, which binds the function for good.
    bool cursorPosUnbindable = false;
    bool windowFromPointUnbindable = false;
    /// The next this many hit tests fail, as when a window dies mid-descent.
    int failingHitTests = 0;
};

class MOUSEOVER_SCRIPTED_EXPORT ScriptedWindowSystem final : public WindowSystem {
public:
    explicit ScriptedWindowSystem(Microseconds start = At(10, 0, 0));
    ~ScriptedWindowSystem() override;

    ScriptedWindowSystem(const ScriptedWindowSystem&) = delete;
    ScriptedWindowSystem& operator=(const ScriptedWindowSystem&) = delete;

    /// Virtual time.
    Microseconds now() const { return now_; }
    /// Each clock read costs this much virtual time, so a busy wait moves on.
    Microseconds clockReadCost = 1;

    /// Native windows, hit-tested top-level first (the newest on top), then
    /// down through children (the newest on top) to the deepest one.
    Handle CreateNativeWindow(Rect rect, Handle parent = kNoWindow);
    void DestroyNativeWindow(Handle handle);

    /// The pointer jumps to `p` once virtual time reaches `when`.
    void MovePointer(Microseconds when, Point p);
    Point pointer() const;

    /// Runs `action` from inside the pump (or Run) once virtual time reaches
    /// `when`; actions due at the same time run in the order given.
    void Schedule(Microseconds when, std::function<void()> action);

    WindowSystemFaults faults;
    /// Called as each hit test begins, with the point asked about.
    std::function<void(Point)> beforeHitTest;
    int hitTests = 0;
    int pumps = 0;

    /// An event loop of the script's: the clock jumps to each action in turn,
    /// which runs, until `done` holds. False if the actions ran out first.
    bool PlayUntil(const std::function<bool()>& done);

    bool GetCursorPos(Point& point) override;
    std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) override;
    float SecondsSinceMidnight() override;
    void PumpPendingEvents(std::chrono::microseconds timeLeft) override;

private:
    struct NativeWindow {
        Handle parent;
        Rect rect;
        std::vector<Handle> children;
    };

    bool RunDueActions();
    std::optional<Microseconds> NextActionTime() const;
    Handle Descend(Handle window, Point p) const;

    Microseconds now_;
    Handle nextHandle_ = 0x1000;
    std::map<Handle, NativeWindow> windows_;
    std::vector<Handle> topLevels_;
    std::map<Microseconds, Point> pointerPath_;
    std::multimap<Microseconds, std::function<void()>> actions_;
    std::optional<bool> cursorPosBound_;
    std::optional<bool> windowFromPointBound_;
};

}  // namespace mouseover::platform::scripted
