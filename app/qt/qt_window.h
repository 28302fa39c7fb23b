// The start-up window as Qt widgets, built from its description: one
// widget per control, named after it, its controls watched through QtForm.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "mouseover/platform/qt/qt.h"
#include "runtime.h"

namespace mouseover::app::qt {

class QtWindow final : public QWidget, public Window {
public:
    // `unloaded` runs once, after the Unload handler, when the window closes.
    QtWindow(const FormDescription& form, FormEvents& events, std::function<void()> unloaded);
    ~QtWindow() override;

    void ShowCentred();
    bool unloaded() const { return unloaded_; }

    const platform::ControlCollection* Controls() const override;
    std::u16string Text(std::u16string_view control) const override;
    void SetText(std::u16string_view control, std::u16string_view text) override;
    void AppendText(std::u16string_view control, std::u16string_view text) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* Find(std::u16string_view name) const;

    FormEvents& events_;
    std::function<void()> onUnloaded_;
    bool unloaded_ = false;
    std::unique_ptr<platform::qt::QtForm> form_;
};

}  // namespace mouseover::app::qt
