/*
 * Runs the form on a scripted window system, with no real window. Run builds the controls from the
 * description, calls Load and plays the script until the form is unloaded. Click, Type and Close
 * act as the user; they need a form built by Run and do nothing once it is closed.
 */
#include "scripted_runtime.h"

namespace mouseover::app::scripted {

namespace {

namespace ms = platform::scripted;

constexpr int kTwipsPerPixel = 15;
constexpr ms::Rect kScreen{0, 0, 1280, 1024};
constexpr int kCaptionHeight = ms::ScriptedForm::kCaptionHeight;
constexpr int kBorder = ms::ScriptedForm::kBorder;

// Integer division drops a remainder: 3795 twips give 253 pixels, and so would 3800.
int Pixels(int twips)
{
    return twips / kTwipsPerPixel;
}

}  // namespace

// A name that no control bears reads as empty text, and writing to it does nothing.
class ScriptedRuntime::StartupWindow final : public Window {
public:
    StartupWindow(ms::ScriptedWindowSystem& system, ms::Rect frame) : form(system, frame) {}

    const platform::ControlCollection* Controls() const override { return form.Controls(); }
    std::u16string Text(std::u16string_view control) const override
    {
        const ms::ScriptedControl* found = form.find(control);
        return found ? found->text : std::u16string();
    }
    void SetText(std::u16string_view control, std::u16string_view text) override
    {
        if (ms::ScriptedControl* found = form.find(control)) found->text = text;
    }
    void AppendText(std::u16string_view control, std::u16string_view text) override
    {
        if (ms::ScriptedControl* found = form.find(control)) found->text.append(text);
    }

    ms::ScriptedForm form;
};

ScriptedRuntime::ScriptedRuntime(ms::ScriptedWindowSystem& system) : system_(system) {}

ScriptedRuntime::~ScriptedRuntime() = default;

int ScriptedRuntime::Run(const FormDescription& form, FormEvents& events)
{
    // The frame has a border on both sides, but the caption above and one border below. The client
    // origin further down relies on the same offsets.
    const int width = Pixels(form.clientWidth) + 2 * kBorder;
    const int height = Pixels(form.clientHeight) + kCaptionHeight + kBorder;
    const ms::Rect frame{(kScreen.width - width) / 2, (kScreen.height - height) / 2, width, height};
    startup_ = std::make_unique<StartupWindow>(system_, frame);
    events_ = &events;
    unloaded_ = false;

    const platform::Point client{frame.left + kBorder, frame.top + kCaptionHeight};
    for (const ControlDescription& c : form.controls) {
        const ms::Rect rect{client.x + Pixels(c.left), client.y + Pixels(c.top), Pixels(c.width),
                            Pixels(c.height)};
        ms::ScriptedForm& window = startup_->form;
        ms::ScriptedControl& control = c.kind == ControlKind::Label
                                           ? window.AddLabel(std::u16string(c.name), rect)
                                           : window.AddControl(std::u16string(c.name), rect);
        control.text = c.text;
    }

    // Load finds every control in place, with its text, before this run plays any of the script.
    events.Load(*startup_);
    return system_.PlayUntil([this] { return unloaded_; }) ? 0 : 3;
}

Window* ScriptedRuntime::startupWindow()
{
    return startup_.get();
}

ms::ScriptedForm* ScriptedRuntime::startupForm()
{
    return startup_ ? &startup_->form : nullptr;
}

void ScriptedRuntime::Click(std::u16string_view control)
{
    if (startup_ && !unloaded_) events_->Click(control);
}

void ScriptedRuntime::Type(std::u16string_view control, std::u16string_view text)
{
    if (startup_ && !unloaded_) startup_->AppendText(control, text);
}

void ScriptedRuntime::Close()
{
    if (!startup_ || unloaded_) return;
    events_->Unload();
    // The condition Run waits on reads this flag. It is set after the handler, so Click and Type
    // still act while Unload runs.
    unloaded_ = true;
    // The window object itself stays until the next Run, so startupWindow and startupForm still
    // return it.
    startup_->form.Destroy();
}

}  // namespace mouseover::app::scripted
