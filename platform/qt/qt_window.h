// The start-up window as Qt widgets, built from its description.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace platform::qt {

class QtControl;

class QtWindow final : public QWidget, public Window, private ControlCollection {
public:
    // `unloaded` runs once, after the Unload handler, when the window closes.
    QtWindow(const FormDescription& form, FormEvents& events, std::function<void()> unloaded);
    ~QtWindow() override;

    void ShowCentred();
    // Every control but the labels gets an X window of its own; until then a
    // control's handle is made when it is first asked for.
    void GiveControlsNativeWindows();
    bool unloaded() const { return unloaded_; }

    const ControlCollection* Controls() const override { return this; }
    std::u16string Text(std::u16string_view control) const override;
    void SetText(std::u16string_view control, std::u16string_view text) override;
    void AppendText(std::u16string_view control, std::u16string_view text) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<std::int32_t> Count() const override;
    const Control* Item(std::int16_t index) const override;
    QWidget* Find(std::u16string_view name) const;

    FormEvents& events_;
    std::function<void()> onUnloaded_;
    bool unloaded_ = false;
    std::vector<std::unique_ptr<QtControl>> controls_;
};

}  // namespace platform::qt
