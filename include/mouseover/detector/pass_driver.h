/// \file
/// The detector's passes driven from the program's own event loop instead of
/// StartPolling's blocking loop, and nothing blocks: at each tick of a timer
/// (Pass), or when the window system tells that the pointer moved or the
/// window changed (Tell, then Run). The events, their order and their names
/// are those StartPolling raises for the same pointer path; told of every
/// move, the driver also raises every control the pointer crosses between
/// two of StartPolling's passes.
#pragma once

#include <functional>
#include <memory>

#include "mouseover/detector/clsMouseOver.h"
#include "mouseover/detector/export.h"

namespace mouseover::detector {

class MOUSEOVER_DETECTOR_EXPORT PassDriver {
public:
    /// The window system and the listener must outlive the driver; the form
    /// need not once the driver has been destroyed.
    PassDriver(platform::WindowSystem& windowSystem, const platform::Form& form,
               clsMouseOverEvents& listener);
    /// From a handler too: the pass in progress raises nothing more.
    ~PassDriver();

    PassDriver(const PassDriver&) = delete;
    PassDriver& operator=(const PassDriver&) = delete;

    bool Running() const;

    /// Raises PollingStarted and forgets the last control, as StartPolling
    /// does; the caller then ticks. While running it only cancels a pending
    /// stop.
    void Start();
    /// Raises PollingStopped. From a handler in a pass, the pass ends first,
    /// as StartPolling's does.
    void Stop();

    enum class After { kRunning, kStopped, kDestroyed };
    /// One pass, if running. kStopped: the caller's timer should stop.
    /// kDestroyed: a handler destroyed the driver, and so perhaps its owner,
    /// which must then touch nothing of its own.
    After Pass();

    /// A pass to be made at the next Run, after those told before it.
    /// `prepare` readies the window system, just before that pass, to answer
    /// as of what it told (the pointer where it was then). Told nothing while
    /// stopped.
    void Tell(std::function<void()> prepare);
    /// Each pass told since the last Run, in order, as Pass makes it, until
    /// one stops or destroys the driver. From a handler's nested event loop it
    /// makes none: the Run in progress goes on with them.
    After Run();

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace mouseover::detector
