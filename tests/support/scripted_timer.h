// Test support: a periodic timer on the scripted window system's virtual
// clock, as a toolkit's timer on its event loop, for ticking a PassDriver.
#pragma once

#include <functional>
#include <memory>

#include "mouseover/platform/scripted/scripted.h"

namespace mouseover::testing_support {

class ScriptedTimer {
public:
    // `tick` runs at each period; it returns false to stop the timer.
    ScriptedTimer(platform::scripted::ScriptedWindowSystem& system, std::function<bool()> tick)
        : system_(system), tick_(std::move(tick))
    {
    }

    void Start(platform::scripted::Microseconds period)
    {
        period_ = period;
        active_ = true;
        ScheduleAfter(system_.now(), ++generation_);
    }
    void Stop()
    {
        active_ = false;
        ++generation_;
    }
    bool active() const { return active_; }
    int ticks() const { return ticks_; }

private:
    // A tick of an earlier start, or after a stop, does nothing. The next
    // tick is due before this one runs, as a toolkit's periodic timer is, so
    // a nested event loop in a handler sees it.
    void ScheduleAfter(platform::scripted::Microseconds from, int generation)
    {
        const platform::scripted::Microseconds when = from + period_;
        system_.Schedule(when, [this, when, generation] {
            if (!active_ || generation != generation_) return;
            ++ticks_;
            ScheduleAfter(when, generation);
            if (!tick_()) Stop();
        });
    }

    platform::scripted::ScriptedWindowSystem& system_;
    std::function<bool()> tick_;
    platform::scripted::Microseconds period_ = 0;
    bool active_ = false;
    int generation_ = 0;
    int ticks_ = 0;
};

}  // namespace mouseover::testing_support
