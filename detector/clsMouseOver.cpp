#include "mouseover/detector/clsMouseOver.h"

#include <cmath>

namespace mouseover::detector {

namespace {

constexpr double kMillisecondsPerDay = 86'400'000.0;

}  // namespace

void clsMouseOverEvents::MouseOver(std::u16string&) {}
void clsMouseOverEvents::MouseExit(std::u16string&) {}
void clsMouseOverEvents::PollingStopped() {}
void clsMouseOverEvents::PollingStarted() {}

std::shared_ptr<clsMouseOver> clsMouseOver::Create(platform::WindowSystem& windowSystem)
{
    return std::shared_ptr<clsMouseOver>(new clsMouseOver(windowSystem));
}

// A listener's failure is its own: the loop goes on as after a normal return.
template <typename Event>
void clsMouseOver::Raise(Event event) noexcept
{
    try {
        if (listener_ != nullptr) event(*listener_);
    } catch (...) {
    }
}

void clsMouseOver::StartPolling(const platform::Form& frmPassedForm,
                                const std::int32_t& lInterval) noexcept
{
    // Our owner may let go of us from a handler while we poll.
    const std::shared_ptr<clsMouseOver> self = shared_from_this();

    PassState state;
    BeginPasses();
    while (!bStopPolling) {
        WaitFrom(windowSystem_.SecondsSinceMidnight(), lInterval);
        Pass(frmPassedForm, state);
    }
    EndPasses();
}

void clsMouseOver::BeginPasses() noexcept
{
    bStopPolling = false;
    lLastHwnd = platform::kNoWindow;
    Raise([](clsMouseOverEvents& l) { l.PollingStarted(); });
}

void clsMouseOver::Pass(const platform::Form& frmPassedForm, PassState& state) noexcept
{
    // The result is not examined: the point is used as the call left it.
    windowSystem_.GetCursorPos(state.pointer);
    // A failed hit test keeps the previous pass's handle.
    if (const auto hit = windowSystem_.WindowFromPoint(state.pointer.x, state.pointer.y)) {
        state.hWndUnderPointer = *hit;
    }

    if (state.hWndUnderPointer == lLastHwnd) {
        return;
    }
    if (lLastHwnd != platform::kNoWindow) {
        Raise([&](clsMouseOverEvents& l) { l.MouseExit(state.sControlName); });
    }
    state.sControlName = FindControlName(&frmPassedForm, state.hWndUnderPointer);
    if (state.sControlName == kNone) {
        lLastHwnd = platform::kNoWindow;
    } else {
        lLastHwnd = state.hWndUnderPointer;
        Raise([&](clsMouseOverEvents& l) { l.MouseOver(state.sControlName); });
    }
}

void clsMouseOver::EndPasses() noexcept
{
    Raise([](clsMouseOverEvents& l) { l.PollingStopped(); });
}

// Busy until the millisecond count reaches the start's plus the interval,
// both sides compared as 32-bit floats. Two changes keep the program usable:
// a wait that spans midnight ends after its interval instead of never, and a
// wait that ends at its first test still pumps once, so Stop stays clickable
// whatever the interval.
void clsMouseOver::WaitFrom(double passStart, const std::int32_t& lInterval) noexcept
{
    const double startMs = std::floor(passStart * 1000.0);
    bool pumped = false;
    for (;;) {
        double nowMs =
            std::floor(static_cast<double>(windowSystem_.SecondsSinceMidnight()) * 1000.0);
        if (nowMs < startMs) {
            nowMs += kMillisecondsPerDay;  // the clock restarted at midnight
        }
        const auto a = static_cast<float>(nowMs);
        const auto b = static_cast<float>(startMs + static_cast<double>(lInterval));
        if (!(b > a)) {
            break;
        }
        windowSystem_.PumpPendingEvents(std::chrono::microseconds(
            std::llround((static_cast<double>(b) - static_cast<double>(a)) * 1000.0)));
        pumped = true;
    }
    if (!pumped) {
        windowSystem_.PumpPendingEvents(std::chrono::microseconds(0));
    }
}

}  // namespace mouseover::detector
