#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "mouseover/platform/qt/qt.h"
#include "widgets.h"

namespace mouseover::platform::qt {

namespace {

class QtControl final : public Control {
public:
    explicit QtControl(QWidget* widget)
        : widget_(widget), name_(widget->objectName().toStdU16String())
    {
    }

    std::optional<Handle> hWnd() const override
    {
        if (widget_.isNull() || qobject_cast<QLabel*>(widget_.data()) != nullptr) {
            return std::nullopt;
        }
        if (OnWayland()) return WidgetHandle(*widget_);
        return static_cast<Handle>(widget_->winId());
    }
    std::optional<std::u16string> Name() const override
    {
        if (widget_.isNull()) return std::nullopt;
        return name_;
    }

    // Only this widget: its own children (a text box's viewport) stay
    // windowless, so the pointer over them finds the control itself.
    void GiveNativeWindow() const
    {
        if (!widget_.isNull() && qobject_cast<QLabel*>(widget_.data()) == nullptr) {
            widget_->setAttribute(Qt::WA_NativeWindow);
        }
    }

private:
    QPointer<QWidget> widget_;
    std::u16string name_;
};

// A window that Qt made native inside a control, because something in it
// is (a scroll area's viewport, a tab widget's page): the pointer over it
// is over that control. Its handle reads as failing while it has no window.
class InnerWindow final : public Control {
public:
    InnerWindow(QWidget* widget, QWidget* control)
        : widget_(widget), control_(control), name_(control->objectName().toStdU16String())
    {
    }

    std::optional<Handle> hWnd() const override
    {
        if (widget_.isNull() || widget_->internalWinId() == 0) return std::nullopt;
        return static_cast<Handle>(widget_->internalWinId());
    }
    std::optional<std::u16string> Name() const override
    {
        if (widget_.isNull() || control_.isNull()) return std::nullopt;
        return name_;
    }

private:
    QPointer<QWidget> widget_;
    QPointer<QWidget> control_;
    std::u16string name_;
};

struct Found {
    std::vector<std::unique_ptr<QtControl>> controls;
    std::vector<std::unique_ptr<InnerWindow>> inner;
};

// `control`: the innermost control that `parent` is, or is inside; none at
// the window's own level.
void CollectControls(const QObject& parent, QWidget* control, Found& found)
{
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow()) continue;
        QWidget* owner = control;
        if (NamedAsControl(*widget)) {
            found.controls.push_back(std::make_unique<QtControl>(widget));
            owner = widget;
        } else if (control != nullptr) {
            found.inner.push_back(std::make_unique<InnerWindow>(widget, control));
        }
        if (!MakesItsOwnChildren(*widget)) CollectControls(*widget, owner, found);
    }
}

}  // namespace

class QtForm::Collection final : public ControlCollection {
public:
    std::optional<std::int32_t> Count() const override
    {
        return static_cast<std::int32_t>(controls.size());
    }
    const Control* Item(std::int16_t index) const override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= controls.size()) return nullptr;
        return controls[static_cast<std::size_t>(index)].get();
    }

    // The controls, then the inner windows, so a control's own handle is
    // found first.
    std::vector<std::unique_ptr<Control>> controls;
};

struct QtForm::Watched {
    QPointer<QWidget> widget;
};

QtForm::QtForm(QWidget& window)
    : window_(std::make_unique<Watched>(Watched{&window})),
      controls_(std::make_unique<Collection>())
{
    Refresh();
}

QtForm::~QtForm() = default;

void QtForm::Refresh()
{
    // Labels must stay windowless when a sibling gets a window of its own.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    Found found;
    if (!window_->widget.isNull()) CollectControls(*window_->widget, nullptr, found);
    if (!OnWayland()) {
        for (const auto& control : found.controls) control->GiveNativeWindow();
    }
    auto fresh = std::make_unique<Collection>();
    for (auto& control : found.controls) fresh->controls.push_back(std::move(control));
    for (auto& inner : found.inner) fresh->controls.push_back(std::move(inner));
    controls_ = std::move(fresh);
}

const ControlCollection* QtForm::Controls() const
{
    return window_->widget.isNull() ? nullptr : controls_.get();
}

}  // namespace mouseover::platform::qt
