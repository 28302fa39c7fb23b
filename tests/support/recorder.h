// Test support: a listener that writes down every event it is given, with
// optional reactions, and a small watched window to point at.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mouseover/detector/clsMouseOver.h"
#include "mouseover/platform/scripted/scripted.h"
#include "support/narrow.h"

namespace mouseover::testing_support {

struct Recorder final : detector::clsMouseOverEvents {
    std::vector<std::string> events;
    // Called after the event is written down; may re-enter the detector.
    std::function<void(const std::string& event, std::u16string* name)> react;

    void MouseOver(std::u16string& name) override { Note("MouseOver " + Narrow(name), &name); }
    void MouseExit(std::u16string& name) override { Note("MouseExit " + Narrow(name), &name); }
    void PollingStopped() override { Note("PollingStopped", nullptr); }
    void PollingStarted() override { Note("PollingStarted", nullptr); }

private:
    void Note(std::string event, std::u16string* name)
    {
        events.push_back(event);
        if (react) react(event, name);
    }
};

namespace ms = platform::scripted;

constexpr ms::Microseconds Ms(double milliseconds)
{
    return static_cast<ms::Microseconds>(milliseconds * 1000.0);
}

// A watched window with four controls and a label, another program's window
// beside it, and a native child window inside Text1.
struct Desk {
    explicit Desk(ms::Microseconds start = ms::At(10, 0, 0)) : system(start), t0(start)
    {
        form.AddControl(u"Command1", {20, 40, 100, 30});
        form.AddControl(u"Command2", {20, 80, 100, 30});
        form.AddLabel(u"Label1", {20, 120, 100, 30});
        form.AddControl(u"Text1", {20, 160, 100, 30});
        form.AddControl(u"Check1", {20, 200, 100, 30});
        system.CreateNativeWindow({24, 164, 10, 10}, form.control(u"Text1").handle.value());
        other = system.CreateNativeWindow({500, 0, 100, 100});
        detector->Connect(&recorder);
    }

    // A place by control name, or one of "background", "other", "child", "nowhere".
    platform::Point Where(const std::string& place)
    {
        if (place == "background") return form.Background();
        if (place == "other") return {550, 50};
        if (place == "child") return {27, 167};
        if (place == "nowhere") return {900, 900};
        return form.CentreOf(std::u16string(place.begin(), place.end()));
    }
    void PointerAt(double milliseconds, const std::string& place)
    {
        system.MovePointer(t0 + Ms(milliseconds), Where(place));
    }
    void At(double milliseconds, std::function<void()> action)
    {
        system.Schedule(t0 + Ms(milliseconds), std::move(action));
    }
    void StopAt(double milliseconds)
    {
        At(milliseconds, [this] { detector->StopTimer(); });
    }
    void Poll(std::int32_t interval = 100) { detector->StartPolling(form, interval); }
    // From now on, the virtual time of every hit test goes to hitTestTimes.
    void RecordHitTests()
    {
        system.beforeHitTest = [this](platform::Point) { hitTestTimes.push_back(system.now()); };
    }

    ms::ScriptedWindowSystem system;
    ms::Microseconds t0;
    ms::ScriptedForm form{system, {0, 0, 400, 300}};
    platform::Handle other = platform::kNoWindow;
    std::shared_ptr<detector::clsMouseOver> detector = detector::clsMouseOver::Create(system);
    Recorder recorder;
    std::vector<ms::Microseconds> hitTestTimes;
};

}  // namespace mouseover::testing_support
