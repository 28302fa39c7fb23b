#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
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
    Member(QWidget& widget, std::optional<Handle> handle) : widget_(&widget), handle_(handle) {}

    // Read at every position of every lookup, so it reads the member alone:
    // a widget destroyed since the last walk keeps a handle that no living
    // widget has, which the hit test never gives.
    std::optional<Handle> hWnd() const override { return handle_; }
    std::optional<std::u16string> Name() const override
    {
        if (widget_.isNull()) return std::nullopt;
        const QString name = widget_->objectName();
        if (!IsControlName(name)) return std::nullopt;
        return name.toStdU16String();
    }

private:
    QPointer<QWidget> widget_;
    std::optional<Handle> handle_;  // none for a label, which the hit test never finds
};

}  // namespace

// Walks the window's tree again only once Qt has told of a change there:
// a widget added, removed, restacked or reparented, or one that is not yet
// a control renamed. A control renamed keeps its place, and its new name is
// read at the lookup. The lookup fetches the collection at every position,
// so the fetch is two flags read. Whoever asked is also told of what else
// can change the control under a resting pointer: a widget of the window's
// shown, hidden, moved, resized or renamed.
class QtForm::Collection final : public ControlCollection {
public:
    explicit Collection(QWidget& window) : window_(window), news_(*this)
    {
        QObject::connect(&window, &QObject::destroyed, &news_, [this] {
            gone_ = true;
            news_.Changed();
        });
    }

    const ControlCollection* Fresh()
    {
        if (gone_) return nullptr;
        if (stale_) Walk();
        return this;
    }
    void Stale() { stale_ = true; }
    // Told from inside Qt's delivery of an event: it may only take note.
    void OnChange(std::function<void()> changed)
    {
        changed_ = std::move(changed);
        // The controls' own names are followed too from now on.
        stale_ = true;
        Fresh();
    }

    std::optional<std::int32_t> Count() const override
    {
        return static_cast<std::int32_t>(members_.size());
    }
    const Control* Item(std::int16_t index) const override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= members_.size()) return nullptr;
        return &members_[static_cast<std::size_t>(index)];
    }

private:
    // Only looks: the program's own events go on as they would.
    class News final : public QObject {
    public:
        explicit News(Collection& collection) : collection_(collection)
        {
            QCoreApplication::instance()->installEventFilter(this);
        }
        void Restructured()
        {
            collection_.stale_ = true;
            Changed();
        }
        void Changed()
        {
            if (collection_.changed_) collection_.changed_();
        }

    protected:
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (!object->isWidgetType()) return false;
            if (collection_.stale_ && !collection_.changed_) return false;
            auto& widget = *static_cast<QWidget*>(object);
            switch (event->type()) {
                case QEvent::ChildAdded:
                case QEvent::ChildPolished:
                    if (static_cast<QChildEvent*>(event)->child()->isWidgetType() && Ours(widget)) {
                        Restructured();
                    }
                    break;
                case QEvent::ChildRemoved:
                case QEvent::ZOrderChange:
                    if (Ours(widget)) Restructured();
                    break;
                case QEvent::ParentChange:
                    // It may have left the window, or become a window of its own.
                    Restructured();
                    break;
                case QEvent::Show:
                case QEvent::Hide:
                case QEvent::Move:
                case QEvent::Resize:
                    if (collection_.changed_ && Ours(widget)) Changed();
                    break;
                default:
                    break;
            }
            return false;
        }

    private:
        bool Ours(QWidget& widget) const
        {
            if (collection_.gone_) return false;
            QWidget& window = collection_.window_;
            return &widget == &window || window.isAncestorOf(&widget);
        }

        Collection& collection_;
    };

    [[gnu::cold]] void Walk()
    {
        stale_ = false;
        members_.clear();
        Walk(window_);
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
                members_.emplace_back(
                    widget, IsLabel(widget) ? std::nullopt : std::optional(HandleOf(widget)));
                if (changed_) {
                    QObject::connect(&widget, &QObject::objectNameChanged, &news_, &News::Changed,
                                     Qt::UniqueConnection);
                }
            } else {
                QObject::connect(&widget, &QObject::objectNameChanged, &news_, &News::Restructured,
                                 Qt::UniqueConnection);
            }
            if (!MakesItsOwnChildren(widget)) Walk(widget);
        }
    }

    QWidget& window_;
    bool gone_ = false;
    bool stale_ = true;
    std::vector<Member> members_;
    std::function<void()> changed_;
    News news_;  // last: it goes first, and with it its connections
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

void QtForm::OnChange(std::function<void()> changed)
{
    controls_->OnChange(std::move(changed));
}

}  // namespace mouseover::platform::qt
