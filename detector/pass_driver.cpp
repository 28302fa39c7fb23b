#include "mouseover/detector/pass_driver.h"

#include <deque>
#include <utility>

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
    std::deque<std::function<void()>> told;
    bool inRun = false;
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
    core->told.clear();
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
        core->told.clear();
        core->detector->EndPasses();
        if (core->destroyed) return After::kDestroyed;
    }
    return core->running ? After::kRunning : After::kStopped;
}

void PassDriver::Tell(std::function<void()> prepare)
{
    if (core_->running) core_->told.push_back(std::move(prepare));
}

// Passes told from a handler's nested loop wait for the Run in progress,
// so that they are made after the ones told before them.
PassDriver::After PassDriver::Run()
{
    const std::shared_ptr<Core> core = core_;
    if (core->inRun) return core->running ? After::kRunning : After::kStopped;
    core->inRun = true;
    After after = core->running ? After::kRunning : After::kStopped;
    while (after == After::kRunning && !core->told.empty()) {
        const std::function<void()> prepare = std::move(core->told.front());
        core->told.pop_front();
        if (prepare) prepare();
        after = Pass();
        if (after == After::kDestroyed) return after;
    }
    core->inRun = false;
    return after;
}

}  // namespace mouseover::detector
