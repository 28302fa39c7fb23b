// Built with nothing but pkg-config's flags for the detector: a window system
// of its own and a window without controls, polled for one pass.
#include <mouseover/detector/clsMouseOver.h>

namespace {

namespace platform = mouseover::platform;

// Form and collection in one object: Controls() hands back the object itself, so no separate
// collection has to outlive the poll.
struct Empty final : platform::Form, platform::ControlCollection {
    const platform::ControlCollection* Controls() const override { return this; }
    std::optional<std::int32_t> Count() const override { return 0; }
    const platform::Control* Item(std::int16_t) const override { return nullptr; }
};

struct OnePass final : platform::WindowSystem {
    std::shared_ptr<mouseover::detector::clsMouseOver> detector;
    double now = 36000.0;
    int hitTests = 0;
    bool GetCursorPos(platform::Point&) override { return true; }
    std::optional<platform::Handle> WindowFromPoint(std::int32_t, std::int32_t) override
    {
        // Stopping from inside the first hit test lets the blocking StartPolling return; a second
        // hit test would raise the count and fail main's check.
        if (++hitTests == 1) detector->StopTimer();
        return 0x1234;
    }
    // The sum is kept in double because a float near 36000 steps by about 0.004, so adding 0.001
    // to a float would never move the clock.
    float SecondsSinceMidnight() override { return static_cast<float>(now += 0.001); }
    void PumpPendingEvents(std::chrono::microseconds) override {}
};

struct Stops final : mouseover::detector::clsMouseOverEvents {
    int stopped = 0;
    void PollingStopped() override { ++stopped; }
};

}  // namespace

int main()
{
    OnePass windowSystem;
    Empty window;
    Stops listener;
    windowSystem.detector = mouseover::detector::clsMouseOver::Create(windowSystem);
    windowSystem.detector->Connect(&listener);
    windowSystem.detector->StartPolling(window, 100);
    return listener.stopped == 1 && windowSystem.hitTests == 1 ? 0 : 1;
}
