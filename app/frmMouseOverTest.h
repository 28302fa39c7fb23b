// The demonstration window: two buttons start and stop the hover detector,
// and every MouseOver and MouseExit it raises becomes a line in txtEventLog.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mouseover/detector/clsMouseOver.h"
#include "mouseover/platform/platform.h"
#include "runtime.h"

namespace mouseover::app {

class frmMouseOverTest final : public FormEvents, public detector::clsMouseOverEvents {
public:
    explicit frmMouseOverTest(platform::WindowSystem& windowSystem) : windowSystem_(windowSystem) {}

    static const FormDescription& Description();

    void Load(Window& self) override;
    void Unload() override;
    void Click(std::u16string_view control) override;

    void MouseOver(std::u16string& sControlName) override;
    void MouseExit(std::u16string& sControlName) override;

private:
    void AppendLogLine(std::u16string_view prefix, std::u16string_view sControlName);

    platform::WindowSystem& windowSystem_;
    Window* self_ = nullptr;
    // Lives as long as the window object; never cleared.
    std::shared_ptr<detector::clsMouseOver> FormMouseEvents;
};

}  // namespace mouseover::app
