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
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/own_window.h"

namespace mouseover::qt_testing {
namespace {

template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QWidget* BuildForm()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("form"));
    window->move(40, 40);
    auto* columns = new QHBoxLayout(window);

    auto* left = new QVBoxLayout;
    auto* tabs = Named(new QTabWidget, "tabs");
    tabs->setFixedWidth(220);
    for (int i = 0; i < 12; ++i) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(new QPushButton(QStringLiteral("On page %1").arg(i)));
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
    groupLayout->addSpacing(40);
    right->addWidget(group);
    right->addWidget(Named(new QSpinBox, "spin"));
    auto* disabled = Named(new QPushButton(QStringLiteral("Disabled")), "disabled");
    disabled->setEnabled(false);
    right->addWidget(disabled);
    right->addWidget(Named(new QLabel(QStringLiteral("Another label")), "plainLabel"));
    auto* buttons = Named(new QDialogButtonBox, "buttons");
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
    std::function<QPoint(QWidget& window)> where;  // in the window's coordinates
    std::string expected;
};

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
        const std::vector<std::string> before = events.Get();
        w.MovePointer(w.PointAt(local));
        std::vector<std::string> expected = before;
        if (place.expected != "None") expected.push_back("entered " + place.expected);
        if (place.expected == "None") {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_TRUE(events.WaitFor(expected))
            << place.what << ": " << testing::PrintToString(events.Get());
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

TEST(QtForms, EachPartReportsItsControlThroughTheWatcher)
{
    EachPartReportsItsControl(Watching::By::kWatcher);
}

TEST(QtForms, EachPartReportsItsControlThroughStartPolling)
{
    EachPartReportsItsControl(Watching::By::kStartPolling);
}

}  // namespace
}  // namespace mouseover::qt_testing
