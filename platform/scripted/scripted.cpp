/*
 * Simulates a desktop in memory: a tree of native windows, a pointer that follows a timetable, and
 * a clock that moves on when it is read, pumped or played ahead. A form owns its controls and
 * creates their windows in the system it was given, which must outlive it because the form's
 * destructor calls back into it. Pointer positions and scheduled actions are both looked up by the
 * simulated time, so a run repeats exactly. Fault switches make single calls fail, and counters
 * record how often calls were made.
 */
#include "mouseover/platform/scripted/scripted.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace mouseover::platform::scripted {

std::optional<Handle> ScriptedControl::hWnd() const
{
    // Counted before the fault is looked at, so failed reads are included.
    ++hWndReads;
    if (faults.hWnd) return std::nullopt;
    return handle;
}

std::optional<std::u16string> ScriptedControl::Name() const
{
    ++nameReads;
    if (faults.name) return std::nullopt;
    return name;
}

ScriptedForm::ScriptedForm(ScriptedWindowSystem& system, Rect frame)
    : system_(system), frame_(frame), handle_(system.CreateNativeWindow(frame))
{
}

ScriptedForm::~ScriptedForm()
{
    Destroy();
}

ScriptedControl& ScriptedForm::AddControl(std::u16string name, Rect rect)
{
    // A control is a label plus a native window under the form's. Its rectangle is in screen
    // coordinates like the frame, not relative to the form, since hit tests compare the same point
    // at every level.
    ScriptedControl& control = AddLabel(std::move(name), rect);
    control.handle = system_.CreateNativeWindow(rect, handle_);
    return control;
}

ScriptedControl& ScriptedForm::AddLabel(std::u16string name, Rect rect)
{
    auto control = std::make_unique<ScriptedControl>();
    control->name = std::move(name);
    control->rect = rect;
    controls_.push_back(std::move(control));
    return *controls_.back();
}

ScriptedControl* ScriptedForm::find(std::u16string_view name) const
{
    // With duplicate names, the one added first is found.
    for (const auto& control : controls_) {
        if (control->name == name) return control.get();
    }
    return nullptr;
}

ScriptedControl& ScriptedForm::control(std::u16string_view name)
{
    if (ScriptedControl* found = find(name)) return *found;
    throw std::out_of_range("no such control");
}

// Labels count as cover too, although they have no window. Only every second pixel each way is
// tried, so a gap one pixel wide can be missed.
Point ScriptedForm::Background() const
{
    // Scan the client area for a point no control covers.
    for (int y = frame_.top + kCaptionHeight; y < frame_.top + frame_.height; y += 2) {
        for (int x = frame_.left + kBorder; x < frame_.left + frame_.width; x += 2) {
            const Point p{x, y};
            if (std::none_of(controls_.begin(), controls_.end(),
                             [p](const auto& c) { return c->rect.Contains(p); })) {
                return p;
            }
        }
    }
    throw std::logic_error("the form has no background left");
}

// The controls' windows go with the form's as its children. The control objects stay, still
// holding their old handles, while Controls() returns null from here on.
void ScriptedForm::Destroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    system_.DestroyNativeWindow(handle_);
}

const ControlCollection* ScriptedForm::Controls() const
{
    ++collectionFetches;
    if (destroyed_ || faults.controls) return nullptr;
    return this;
}

std::optional<std::int32_t> ScriptedForm::Count() const
{
    ++countReads;
    if (faults.count) return std::nullopt;
    // A scripted count may disagree with the real one; Item() still checks its zero-based index
    // against the real list.
    if (faults.reportedCount) return faults.reportedCount;
    return static_cast<std::int32_t>(controls_.size());
}

const Control* ScriptedForm::Item(std::int16_t index) const
{
    ++itemCalls;
    if (index < 0 || static_cast<std::size_t>(index) >= controls_.size()) return nullptr;
    const ScriptedControl* control = controls_[static_cast<std::size_t>(index)].get();
    return control->faults.item ? nullptr : control;
}

ScriptedWindowSystem::ScriptedWindowSystem(Microseconds start) : now_(start)
{
    // An entry at the earliest possible time means pointer() always has one at or before now to
    // step back to.
    pointerPath_[std::numeric_limits<Microseconds>::min()] = Point{};
}

ScriptedWindowSystem::~ScriptedWindowSystem() = default;

Handle ScriptedWindowSystem::CreateNativeWindow(Rect rect, Handle parent)
{
    const Handle handle = nextHandle_++;
    windows_[handle] = NativeWindow{parent, rect, {}};
    // Appending puts the new window on top of its siblings, as hit tests search these lists from
    // the back. A parent must already exist, or at() throws.
    if (parent == kNoWindow) {
        topLevels_.push_back(handle);
    } else {
        windows_.at(parent).children.push_back(handle);
    }
    return handle;
}

void ScriptedWindowSystem::DestroyNativeWindow(Handle handle)
{
    const auto found = windows_.find(handle);
    if (found == windows_.end()) return;
    // Iterates over a copy because each destroyed child erases itself from this window's own list.
    for (const Handle child : std::vector<Handle>(found->second.children)) {
        DestroyNativeWindow(child);
    }
    const Handle parent = found->second.parent;
    auto& siblings = parent == kNoWindow ? topLevels_ : windows_.at(parent).children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    windows_.erase(handle);
}

void ScriptedWindowSystem::MovePointer(Microseconds when, Point p)
{
    pointerPath_[when] = p;
}

Point ScriptedWindowSystem::pointer() const
{
    // The latest move not after now: with moves at 100 and 200, time 150 gives the first and time
    // 200 the second.
    return std::prev(pointerPath_.upper_bound(now_))->second;
}

void ScriptedWindowSystem::Schedule(Microseconds when, std::function<void()> action)
{
    actions_.emplace(when, std::move(action));
}

bool ScriptedWindowSystem::GetCursorPos(Point& point)
{
    // Settled at the first call and kept, so changing the fault afterwards has no effect.
    if (!cursorPosBound_) cursorPosBound_ = !faults.cursorPosUnbindable;
    if (!*cursorPosBound_) return false;
    point = pointer();
    return true;
}

Handle ScriptedWindowSystem::Descend(Handle window, Point p) const
{
    const NativeWindow& native = windows_.at(window);
    // A child is reached only through parents that contain the point, so parts outside its parent
    // are never hit.
    for (auto child = native.children.rbegin(); child != native.children.rend(); ++child) {
        if (windows_.at(*child).rect.Contains(p)) return Descend(*child, p);
    }
    return window;
}

std::optional<Handle> ScriptedWindowSystem::WindowFromPoint(std::int32_t x, std::int32_t y)
{
    if (!windowFromPointBound_) windowFromPointBound_ = !faults.windowFromPointUnbindable;
    if (!*windowFromPointBound_) return std::nullopt;
    ++hitTests;
    // Runs before any window is looked at, so changes it makes to the windows show in this very
    // answer.
    if (beforeHitTest) beforeHitTest({x, y});
    // Counts down: a value of 2 fails the next two hit tests, and the third answers normally.
    if (faults.failingHitTests > 0) {
        --faults.failingHitTests;
        return std::nullopt;
    }
    const Point p{x, y};
    for (auto top = topLevels_.rbegin(); top != topLevels_.rend(); ++top) {
        if (windows_.at(*top).rect.Contains(p)) return Descend(*top, p);
    }
    return kNoWindow;
}

float ScriptedWindowSystem::SecondsSinceMidnight()
{
    // The time is taken before the cost of reading is added. A float this size is coarse: late in
    // the day its steps are 1/128 of a second.
    const Microseconds today = now_ % kMicrosecondsPerDay;
    now_ += clockReadCost;
    return static_cast<float>(static_cast<double>(today) / 1e6);
}

std::optional<Microseconds> ScriptedWindowSystem::NextActionTime() const
{
    if (actions_.empty()) return std::nullopt;
    return actions_.begin()->first;
}

bool ScriptedWindowSystem::RunDueActions()
{
    bool ran = false;
    // The list and the clock are read afresh each round, so an action that schedules another
    // already due has it run in the same call.
    while (!actions_.empty() && actions_.begin()->first <= now_) {
        // Taken off the list first: the action may pump again.
        auto action = std::move(actions_.begin()->second);
        actions_.erase(actions_.begin());
        action();
        ran = true;
    }
    return ran;
}

void ScriptedWindowSystem::PumpPendingEvents(std::chrono::microseconds timeLeft)
{
    ++pumps;
    // Work already due is done without letting time pass.
    if (RunDueActions()) return;
    // Sleep until the next message or until the time is up; never stand still.
    Microseconds wake = now_ + std::max<Microseconds>(timeLeft.count(), 1);
    // From 1000 with 500 left and an action at 1200, the clock stops at 1200; without that action
    // it reaches 1500, and with no time left 1001.
    if (const auto next = NextActionTime()) wake = std::min(wake, std::max(*next, now_ + 1));
    now_ = wake;
    RunDueActions();
}

bool ScriptedWindowSystem::PlayUntil(const std::function<bool()>& done)
{
    // Checked before each jump, so a condition that already holds moves no time. False means the
    // actions ran out first.
    while (!done()) {
        const auto next = NextActionTime();
        if (!next) return false;
        // The clock never goes back for an action that is overdue.
        now_ = std::max(now_, *next);
        RunDueActions();
    }
    return true;
}

}  // namespace mouseover::platform::scripted
