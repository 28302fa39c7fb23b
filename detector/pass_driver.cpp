#include "mouseover/detector/pass_driver.h"

namespace mouseover::detector {

namespace {

// The watched form as long as the driver lives; no collection after, so a
// pass cut short by the driver's end finds no control.
class FormWhileAlive final : public platform::Form {
public:
    explicit FormWhileAlive(const platform::Form& form) : form_(&form) {}
    void Forget() { form_ = nullptr; }
    const platform::ControlCollection* Controls() const override
    {
        return form_ != nullptr ? form_->Controls() : nullptr;
    }

private:
    const platform::Form* form_;
};

}  // namespace

// Held by every pass in progress too, so a handler may destroy the driver.
struct PassDriver::Core {
    Core(platform::WindowSystem& windowSystem, const platform::Form& watched)
        : detector(clsMouseOver::Create(windowSystem)), form(watched)
    {
    }

    std::shared_ptr<clsMouseOver> detector;
    FormWhileAlive form;
    clsMouseOver::PassState state;
    bool running = false;
    int inPass = 0;  // a handler's nested event loop may tick again
    bool stopAfterPass = false;
    bool destroyed = false;
};

PassDriver::PassDriver(platform::WindowSystem& windowSystem, const platform::Form& form,
                       clsMouseOverEvents& listener)
    : core_(std::make_shared<Core>(windowSystem, form))
{
    core_->detector->Connect(&listener);
}

PassDriver::~PassDriver()
{
    core_->detector->Connect(nullptr);
    core_->form.Forget();
    core_->destroyed = true;
}

bool PassDriver::Running() const
{
    return core_->running && !core_->stopAfterPass;
}

// Start and Stop, too, keep the core for as long as their handler runs.
void PassDriver::Start()
{
    const std::shared_ptr<Core> core = core_;
    if (core->running) {
        core->stopAfterPass = false;
        return;
    }
    core->running = true;
    core->state = {};
    core->detector->BeginPasses();
}

void PassDriver::Stop()
{
    const std::shared_ptr<Core> core = core_;
    if (!core->running) return;
    if (core->inPass > 0) {
        core->stopAfterPass = true;
        return;
    }
    core->running = false;
    core->detector->EndPasses();
}

PassDriver::After PassDriver::Pass()
{
    const std::shared_ptr<Core> core = core_;
    if (!core->running) return After::kStopped;
    ++core->inPass;
    core->detector->Pass(core->form, core->state);
    --core->inPass;
    if (core->destroyed) return After::kDestroyed;
    if (core->stopAfterPass && core->inPass == 0) {
        core->stopAfterPass = false;
        core->running = false;
        core->detector->EndPasses();
        if (core->destroyed) return After::kDestroyed;
    }
    return core->running ? After::kRunning : After::kStopped;
}

}  // namespace mouseover::detector
