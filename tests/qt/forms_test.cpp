// A form built as a Qt program builds one, with layouts: a tab widget whose
// tabs overflow, a scroll area with room to spare, a dialog button box, a
// spin box, a group box, a disabled button, nested layouts and labels. The
// real pointer goes over each, and the name reported is checked through the
// watcher and through StartPolling.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSinglePointEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktops/matrix.h"
#include "mouseover/platform/qt/qt.h"
#include "support/gui_session.h"
#include "support/own_window.h"
#include "widgets.h"

namespace mouseover::qt_testing {
namespace {

// Sets the object name and hands back the same pointer with its own type, so that a widget can be
// made, named and passed to addWidget in one expression. The names serve twice: the places below
// find their widgets by them, and the events must report them.
template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Returns a window without a parent. The layouts and containers make it the ancestor of every
// widget created here, so deleting the window deletes them all.
QWidget* BuildForm()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("form"));
    window->move(40, 40);
    auto* columns = new QHBoxLayout(window);

    auto* left = new QVBoxLayout;
    auto* tabs = Named(new QTabWidget, "tabs");
    // Twelve tabs cannot fit in 220 pixels, which is what makes the tab bar overflow.
    tabs->setFixedWidth(220);
    for (int i = 0; i < 12; ++i) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(new QPushButton(QStringLiteral("On page %1").arg(i)));
        // Item 0 is the button just added, since the stretch comes after it. The pages give
        // pageButton0 to pageButton11, but only the current page, the first one added, is visible,
        // so only pageButton0 can be visited.
        pageLayout->itemAt(0)->widget()->setObjectName(QStringLiteral("pageButton%1").arg(i));
        pageLayout->addStretch();
        tabs->addTab(page, QStringLiteral("Tab number %1").arg(i));
    }
    tabs->setMinimumHeight(150);
    left->addWidget(tabs);
    auto* scroll = Named(new QScrollArea, "scroll");
    auto* content = Named(new QPushButton(QStringLiteral("Small")), "content");
    content->setFixedSize(80, 30);
    scroll->setWidget(content);
    // Keeps the button at 80 by 30 instead of stretching it over the viewport. With the area at
    // least 120 high, the viewport's bottom right corner stays bare for the place that needs it.
    scroll->setWidgetResizable(false);
    scroll->setMinimumHeight(120);
    left->addWidget(scroll);
    columns->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* group = Named(new QGroupBox(QStringLiteral("Group")), "group");
    auto* groupLayout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    row->addWidget(Named(new QLabel(QStringLiteral("A label")), "groupLabel"));
    row->addWidget(Named(new QCheckBox(QStringLiteral("Check")), "check"));
    groupLayout->addLayout(row);
    // Leaves a strip at the bottom of the group box that no child covers; the place 12 pixels
    // above its lower edge lies there.
    groupLayout->addSpacing(40);
    right->addWidget(group);
    right->addWidget(Named(new QSpinBox, "spin"));
    auto* disabled = Named(new QPushButton(QStringLiteral("Disabled")), "disabled");
    disabled->setEnabled(false);
    right->addWidget(disabled);
    right->addWidget(Named(new QLabel(QStringLiteral("Another label")), "plainLabel"));
    auto* buttons = Named(new QDialogButtonBox, "buttons");
    // Wider than its single button needs, so that the point 4 pixels from the left edge can meet
    // the box itself.
    buttons->setMinimumWidth(260);
    Named(buttons->addButton(QDialogButtonBox::Ok), "okButton");
    right->addWidget(buttons);
    right->addStretch();
    columns->addLayout(right);
    return window;
}

// A point of the window's, found on the GUI thread, and the name the pointer
// over it must report ("None" for nothing).
struct Place {
    const char* what;
    // Worked out at each visit rather than when the table is built, because positions are known
    // only once the window exists and its layouts have run.
    std::function<QPoint(QWidget& window)> where;  // in the window's coordinates
    std::string expected;
};

// The name must belong to a descendant of the window, as the widget found is used at once. Its
// centre is mapped through all parents in between, so nesting does not matter.
QPoint CentreOf(QWidget& window, const char* name)
{
    const QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
    return widget->mapTo(&window, widget->rect().center());
}

const std::vector<Place>& Places()
{
    static const std::vector<Place> places = {
        {"a tab",
         [](QWidget& w) {
             const QTabBar* bar = w.findChild<QTabWidget*>(QStringLiteral("tabs"))->tabBar();
             return bar->mapTo(&w, bar->tabRect(1).center());
         },
         "tabs"},
        {"a scroll arrow of the tab bar",
         [](QWidget& w) {
             const QTabBar* bar = w.findChild<QTabWidget*>(QStringLiteral("tabs"))->tabBar();
             for (const QToolButton* arrow : bar->findChildren<QToolButton*>()) {
                 if (arrow->isVisible() && arrow->isEnabled()) {
                     return arrow->mapTo(&w, arrow->rect().center());
                 }
             }
             ADD_FAILURE() << "the tabs show no scroll arrow to point at";
             return QPoint();
         },
         "tabs"},
        {"the button on the current page", [](QWidget& w) { return CentreOf(w, "pageButton0"); },
         "pageButton0"},
        {"the scroll area's contents", [](QWidget& w) { return CentreOf(w, "content"); },
         "content"},
        {"the scroll area's bare viewport",
         [](QWidget& w) {
             const QWidget* viewport =
                 w.findChild<QScrollArea*>(QStringLiteral("scroll"))->viewport();
             return viewport->mapTo(&w, QPoint(viewport->width() - 10, viewport->height() - 10));
         },
         "scroll"},
        {"the group box's label", [](QWidget& w) { return CentreOf(w, "groupLabel"); }, "group"},
        {"the check box in the group box", [](QWidget& w) { return CentreOf(w, "check"); },
         "check"},
        {"the group box's own area",
         [](QWidget& w) {
             const QWidget* group = w.findChild<QWidget*>(QStringLiteral("group"));
             return group->mapTo(&w, QPoint(group->width() / 2, group->height() - 12));
         },
         "group"},
        {"the spin box", [](QWidget& w) { return CentreOf(w, "spin"); }, "spin"},
        {"the disabled button", [](QWidget& w) { return CentreOf(w, "disabled"); }, "disabled"},
        {"a label on the window", [](QWidget& w) { return CentreOf(w, "plainLabel"); }, "None"},
        {"the button box's OK button", [](QWidget& w) { return CentreOf(w, "okButton"); },
         "okButton"},
        {"the button box's own area",
         [](QWidget& w) {
             const QWidget* box = w.findChild<QWidget*>(QStringLiteral("buttons"));
             return box->mapTo(&w, QPoint(4, box->height() / 2));
         },
         "buttons"},
    };
    return places;
}

// Visits every place from a spot of the window's background, so that each
// reports on its own: what was entered there, or "None".
void Visit(OwnWindow& w, const EventList& events)
{
    for (const Place& place : Places()) {
        QPoint local;
        w.OnGui([&] { local = place.where(*w.window()); });
        // Events pile up over the whole run, so each expectation extends what is there already:
        // from "started", the spin box gives "started", "entered spin", and then "left spin" once
        // the pointer is away.
        const std::vector<std::string> before = events.Get();
        w.MovePointer(w.PointAt(local));
        std::vector<std::string> expected = before;
        if (place.expected != "None") expected.push_back("entered " + place.expected);
        if (place.expected == "None") {
            // With nothing new expected, the wait below could succeed before a wrong event had
            // time to arrive. At an interval of 50 ms, 300 ms leaves room for about six passes.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_TRUE(events.WaitFor(expected))
            << place.what << ": " << testing::PrintToString(events.Get());
        // Back to the background before the next place, so that a move between neighbours never
        // mixes one control's leaving with another's entering.
        w.MoveAway();
        if (place.expected != "None") expected.push_back("left " + place.expected);
        EXPECT_TRUE(events.WaitFor(expected))
            << place.what << ": " << testing::PrintToString(events.Get());
    }
}

void EachPartReportsItsControl(Watching::By by)
{
    EventList events;
    OwnWindow::Run(BuildForm, [&](OwnWindow& w) {
        w.MoveAway();
        const Watching watching(w, events, by);
        Visit(w, events);
    });
}

DESKTOP_TEST(QtForms, EachPartReportsItsControlThroughTheWatcher, ChangesWith(kWindowManager))
{
    EachPartReportsItsControl(Watching::By::kToldWatcher);
}

DESKTOP_TEST(QtForms, EachPartReportsItsControlThroughThePollingWatcher,
             ChangesWith(kWindowManager))
{
    EachPartReportsItsControl(Watching::By::kWatcher);
}

DESKTOP_TEST(QtForms, EachPartReportsItsControlThroughStartPolling, ChangesWith(kWindowManager))
{
    EachPartReportsItsControl(Watching::By::kStartPolling);
}

// A control flush with the window's left edge, and one on its bare
// background, a pixel's breadth from anything else.
QWidget* BuildEdges()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("edges"));
    window->resize(300, 200);
    Named(new QPushButton(QStringLiteral("Edge"), window), "edge")->setGeometry(0, 60, 120, 40);
    Named(new QPushButton(QStringLiteral("Inner"), window), "inner")->setGeometry(160, 60, 100, 40);
    return window;
}

// What Qt last told the window of the pointer: where, in the window's
// coordinates, and how many times so far. For the GUI thread.
class PointerSeen final : public QObject {
public:
    explicit PointerSeen(QWindow& window) { window.installEventFilter(this); }
    QPointF point() const { return point_; }
    int told() const { return told_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Enter || type == QEvent::MouseMove) && event->isSinglePointEvent()) {
            point_ = static_cast<QSinglePointEvent*>(event)->position();
            ++told_;
        }
        return false;
    }

private:
    QPointF point_;
    int told_ = 0;
};

// The backend's hit test where the pointer is, once Qt has told the window
// of the move: the point Qt gave, in the control's coordinates, and the handle.
struct Hit {
    QPointF inControl;
    std::optional<platform::Handle> handle;
};

class EdgeProbe {
public:
    EdgeProbe(OwnWindow& w, const char* control) : w_(w), name_(QString::fromLatin1(control))
    {
        w_.OnGui([&] { seen_ = std::make_unique<PointerSeen>(*w_.window()->windowHandle()); });
    }
    ~EdgeProbe()
    {
        w_.OnGui([&] { seen_.reset(); });
    }
    EdgeProbe(const EdgeProbe&) = delete;
    EdgeProbe& operator=(const EdgeProbe&) = delete;

    Hit After(const std::function<void()>& move)
    {
        int before = 0;
        w_.OnGui([&] { before = seen_->told(); });
        move();
        WaitUntil([&] {
            int told = 0;
            w_.OnGui([&] { told = seen_->told(); });
            return told > before;
        });
        Hit hit;
        w_.OnGui([&] {
            const QWidget* control = w_.window()->findChild<QWidget*>(name_);
            hit.inControl = seen_->point() - QPointF(control->pos());
            platform::Point p;
            if (system_.GetCursorPos(p)) hit.handle = system_.WindowFromPoint(p.x, p.y);
        });
        return hit;
    }
    // The window's own for an empty name.
    platform::Handle HandleOf(const QString& name)
    {
        platform::Handle handle = platform::kNoWindow;
        w_.OnGui([&] {
            QWidget* widget = name.isEmpty() ? w_.window() : w_.window()->findChild<QWidget*>(name);
            handle = platform::qt::HandleOf(*widget);
        });
        return handle;
    }

private:
    OwnWindow& w_;
    QString name_;
    std::unique_ptr<PointerSeen> seen_;
    platform::qt::QtWindowSystem system_;
};

// Where the compositor leaves the decorations to Qt, Qt draws the frame into
// the window's own surface, just left of the content.
DESKTOP_TEST(QtForms, AControlAtTheEdgeOfAFrameQtDrawsIsHitJustInsideIt, Needs(kFrameInTheWindow))
{
    OwnWindow::Run(BuildEdges, [](OwnWindow& w) {
        int frame = 0;
        w.OnGui([&] { frame = w.window()->windowHandle()->frameMargins().left(); });
        if (frame == 0) {
            GTEST_SKIP() << "the compositor draws this window's frame: needs one that leaves it "
                            "to Qt, as mutter does";
        }
        EdgeProbe probe(w, "edge");
        const platform::Handle edge = probe.HandleOf(QStringLiteral("edge"));
        // Down the control's middle: it spans 60 to 100.
        for (const int x : {1, 2}) {
            const Hit hit = probe.After([&] { w.MovePointer(w.PointAt({x, 80})); });
            EXPECT_EQ(hit.inControl, QPointF(x, 20))
                << "Qt says " << hit.inControl.x() << "," << hit.inControl.y();
            EXPECT_EQ(hit.handle, edge)
                << x << " px inside the control, beside a frame of " << frame << " px";
        }
    });
}

// Qt tells the pointer's place to a fraction of a pixel; the hit test takes
// the pixel the pointer is in, not the nearest one.
DESKTOP_TEST(QtForms, HalfAPixelBeforeAControlsEdgeIsNotOverIt, Needs(kSway), ChangesWith(kScale))
{
    const ScreenPoint away = TheDesktop().Away();
    ASSERT_TRUE(TheDesktop().MovePointerInHalves({2 * away.x, 2 * away.y}));
    OwnWindow::Run(BuildEdges, [](OwnWindow& w) {
        const ScreenRect inner = w.RectOf(QStringLiteral("inner"));
        EdgeProbe probe(w, "inner");
        const platform::Handle over = probe.HandleOf(QStringLiteral("inner"));
        const platform::Handle beside = probe.HandleOf({});
        // From the control's top-left corner, in halves of a pixel.
        struct Spot {
            const char* what;
            QPoint halves;
            platform::Handle expected;
        };
        const Spot spots[] = {
            {"half a pixel before its left edge", {-1, inner.height}, beside},
            {"half a pixel above its top edge", {inner.width, -1}, beside},
            {"half a pixel inside its top-left corner", {1, 1}, over},
        };
        for (const Spot& spot : spots) {
            const Hit hit = probe.After([&] {
                TheDesktop().MovePointerInHalves(
                    {2 * inner.left + spot.halves.x(), 2 * inner.top + spot.halves.y()});
            });
            EXPECT_EQ(hit.inControl, QPointF(spot.halves) / 2)
                << spot.what << ": Qt says " << hit.inControl.x() << "," << hit.inControl.y();
            EXPECT_EQ(hit.handle, spot.expected) << spot.what;
        }
    });
}

}  // namespace
}  // namespace mouseover::qt_testing
