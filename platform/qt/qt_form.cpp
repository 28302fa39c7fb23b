#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "mouseover/platform/qt/qt.h"
#include "widgets.h"

namespace mouseover::platform::qt {

namespace {

// A control as the last walk of the window found it. Its name is read as it
// is now, and fails once it no longer names a control.
class Member final : public Control {
public:
    Member(QWidget& widget, Handle handle) : widget_(&widget), handle_(handle) {}

    std::optional<Handle> hWnd() const override
    {
        if (handle_ == kNoWindow || widget_.isNull()) return std::nullopt;
        return handle_;
    }
    std::optional<std::u16string> Name() const override
    {
        if (widget_.isNull()) return std::nullopt;
        const QString name = widget_->objectName();
        if (!IsControlName(name)) return std::nullopt;
        return name.toStdU16String();
    }

private:
    QPointer<QWidget> widget_;
    Handle handle_;  // none for a label, which the hit test never finds
};

}  // namespace

// Walks the window's tree again only once Qt has told of a change there:
// a widget added, removed, restacked or reparented, or one that is not yet
// a control renamed. A control renamed keeps its place, and its new name is
// read at the lookup.
class QtForm::Collection final : public QObject, public ControlCollection {
public:
    explicit Collection(QWidget& window) : window_(&window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Null once the window is gone.
    const ControlCollection* Fresh()
    {
        if (window_.isNull()) return nullptr;
        if (stale_) {
            stale_ = false;
            members_.clear();
            Walk(*window_);
        }
        return this;
    }
    void Stale() { stale_ = true; }

    std::optional<std::int32_t> Count() const override
    {
        return static_cast<std::int32_t>(members_.size());
    }
    const Control* Item(std::int16_t index) const override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= members_.size()) return nullptr;
        return &members_[static_cast<std::size_t>(index)];
    }

protected:
    // Only looks: the program's own events go on as they would.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (stale_ || !object->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::ChildAdded:
            case QEvent::ChildPolished:
                if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) StaleIfOurs(object);
                break;
            case QEvent::ChildRemoved:
            case QEvent::ZOrderChange:
                StaleIfOurs(object);
                break;
            case QEvent::ParentChange:
                // It may have left the window, or become a window of its own.
                stale_ = true;
                break;
            default:
                break;
        }
        return false;
    }

private:
    void StaleIfOurs(QObject* object)
    {
        auto* widget = static_cast<QWidget*>(object);
        if (!window_.isNull() && (widget == window_ || window_->isAncestorOf(widget))) {
            stale_ = true;
        }
    }

    // Depth first, as the hit test goes down: nothing below a widget that
    // makes its own children is a control.
    void Walk(const QObject& parent)
    {
        for (QObject* child : parent.children()) {
            if (!child->isWidgetType()) continue;
            auto& widget = *static_cast<QWidget*>(child);
            if (widget.isWindow()) continue;
            if (NamedAsControl(widget)) {
                members_.emplace_back(widget, IsLabel(widget) ? kNoWindow : HandleOf(widget));
            } else {
                connect(&widget, &QObject::objectNameChanged, this, &Collection::Stale,
                        Qt::UniqueConnection);
            }
            if (!MakesItsOwnChildren(widget)) Walk(widget);
        }
    }

    QPointer<QWidget> window_;
    std::vector<Member> members_;
    bool stale_ = true;
};

QtForm::QtForm(QWidget& window) : controls_(std::make_unique<Collection>(window))
{
    controls_->Fresh();
}

QtForm::~QtForm() = default;

void QtForm::Refresh()
{
    controls_->Stale();
}

const ControlCollection* QtForm::Controls() const
{
    return controls_->Fresh();
}

}  // namespace mouseover::platform::qt
