/*
 * Runs the detector over a scripted window and returns the last name a MouseOver reported. The
 * pointer is put on Command1 before polling starts and is not moved again. StartPolling blocks, so
 * the stop, 250 ms ahead, must be scheduled first.
 */
#include <mouseover/detector/clsMouseOver.h>
#include <mouseover/platform/scripted/scripted.h>

#include <string>

namespace {

struct Listener final : mouseover::detector::clsMouseOverEvents {
    // Stays empty when no control is entered.
    std::u16string entered;
    void MouseOver(std::u16string& name) override { entered = name; }
};

}  // namespace

// Which control the pointer enters first, on a scripted window.
std::u16string FirstControlEntered()
{
    namespace ms = mouseover::platform::scripted;
    ms::ScriptedWindowSystem system;
    ms::ScriptedForm form(system, {0, 0, 200, 200});
    form.AddControl(u"Command1", {10, 10, 50, 20});
    system.MovePointer(system.now(), form.CentreOf(u"Command1"));

    const auto detector = mouseover::detector::clsMouseOver::Create(system);
    Listener listener;
    detector->Connect(&listener);
    system.Schedule(system.now() + 250'000, [&] { detector->StopTimer(); });
    detector->StartPolling(form, 100);
    return listener.entered;
}
