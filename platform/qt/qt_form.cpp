#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "mouseover/platform/qt/qt.h"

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

bool NamedByQt(const QString& name)
{
    return name.startsWith(QLatin1String("qt_"));
}

void CollectControls(const QObject& parent, std::vector<std::unique_ptr<QtControl>>& controls)
{
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow()) continue;
        if (!widget->objectName().isEmpty() && !NamedByQt(widget->objectName())) {
            controls.push_back(std::make_unique<QtControl>(widget));
        }
        CollectControls(*widget, controls);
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

    std::vector<std::unique_ptr<QtControl>> controls;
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
    auto fresh = std::make_unique<Collection>();
    if (!window_->widget.isNull()) CollectControls(*window_->widget, fresh->controls);
    for (const auto& control : fresh->controls) control->GiveNativeWindow();
    controls_ = std::move(fresh);
}

const ControlCollection* QtForm::Controls() const
{
    return window_->widget.isNull() ? nullptr : controls_.get();
}

}  // namespace mouseover::platform::qt
