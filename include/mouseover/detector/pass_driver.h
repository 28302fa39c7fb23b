// The detector's passes driven by a timer of the program's own event loop
// instead of StartPolling's blocking loop: the toolkit's watcher calls Pass
// at each tick, and nothing blocks. The events, their order and their names
// are those StartPolling raises for the same pointer path.
#pragma once

#include <memory>

#include "mouseover/detector/clsMouseOver.h"

namespace mouseover::detector {

class PassDriver {
public:
    // The window system and the listener must outlive the driver; the form
    // need not once the driver has been destroyed.
    PassDriver(platform::WindowSystem& windowSystem, const platform::Form& form,
               clsMouseOverEvents& listener);
    // From a handler too: the pass in progress raises nothing more.
    ~PassDriver();

    PassDriver(const PassDriver&) = delete;
    PassDriver& operator=(const PassDriver&) = delete;

    bool Running() const;

    // Raises PollingStarted and forgets the last control, as StartPolling
    // does; the caller then ticks. While running it only cancels a pending
    // stop.
    void Start();
    // Raises PollingStopped. From a handler in a pass, the pass ends first,
    // as StartPolling's does.
    void Stop();

    enum class After { kRunning, kStopped, kDestroyed };
    // One pass, if running. kStopped: the caller's timer should stop.
    // kDestroyed: a handler destroyed the driver, and so perhaps its owner,
    // which must then touch nothing of its own.
    After Pass();

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace mouseover::detector
