// Qt's own hover on Wayland, the pointer moved by the harness, and what Qt
// tells a program's windows of the pointer, which is all the Qt backend's
// Wayland hit test knows of it: if these fail, so does the backend.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSinglePointEvent>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "desktops/last_frame.h"
#include "desktops/matrix.h"
#include "wayland/ground.h"

namespace mouseover::wayland_testing {

namespace {

struct TwoButtons {
    QWidget window;
    QPushButton* first;
    QPushButton* second;

    TwoButtons()
    {
        auto* layout = new QHBoxLayout(&window);
        first = new QPushButton("First", &window);
        second = new QPushButton("Second", &window);
        first->setObjectName("first");
        second->setObjectName("second");
        layout->addWidget(first);
        layout->addWidget(second);
        window.setFixedSize(320, 120);
    }
    ~TwoButtons() { desktops::LetTheLastFrameCome(window); }
};

DESKTOP_TEST(WaylandGround, SwayFloatsTheWindowInsideItsOutput, Needs(kSway), ChangesWith(kScale))
{
    TwoButtons form;
    const QRect content = ShowAndPlace(form.window);
    ASSERT_FALSE(content.isEmpty()) << Compositor().Ipc(IpcMessage::GetTree);
    EXPECT_EQ(content.size(), QSize(320, 120));
    const Output& output = Compositor().output();
    EXPECT_TRUE(QRect(0, 0, output.layoutWidth(), output.layoutHeight()).contains(content));
    // Qt sees the output's scale as sway applies it; before Qt 6.5, which
    // speaks the fractional scale protocol, the whole scale above it.
    const double scale = Compositor().output().scale;
    EXPECT_EQ(form.window.devicePixelRatio(),
              QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) ? scale : std::ceil(scale));
    EXPECT_EQ(form.window.screen()->size(),
              QSize(Compositor().output().layoutWidth(), Compositor().output().layoutHeight()));
}

DESKTOP_TEST(WaylandGround, QtDeliversEnterToTheButtonUnderThePointer, Needs(kSway),
             ChangesWith(kScale))
{
    Hand().MoveTo(Away());
    TwoButtons form;
    Crossings crossings;
    crossings.Watch(form.first);
    crossings.Watch(form.second);
    const QRect content = ShowAndPlace(form.window);
    ASSERT_FALSE(content.isEmpty());
    ASSERT_TRUE(crossings.events().empty());

    Hand().MoveTo(CentreOf(*form.first, content));
    EXPECT_TRUE(WaitUntil([&] { return crossings.events() == Events{"enter first"}; }))
        << testing::PrintToString(crossings.events());
    EXPECT_TRUE(form.first->underMouse());
    EXPECT_FALSE(form.second->underMouse());

    Hand().MoveTo(CentreOf(*form.second, content));
    const Events overSecond{"enter first", "leave first", "enter second"};
    EXPECT_TRUE(WaitUntil([&] { return crossings.events() == overSecond; }))
        << testing::PrintToString(crossings.events());
    EXPECT_FALSE(form.first->underMouse());
    EXPECT_TRUE(form.second->underMouse());

    Hand().MoveTo(Away());
    Events gone = overSecond;
    gone.push_back("leave second");
    EXPECT_TRUE(WaitUntil([&] { return crossings.events() == gone; }))
        << testing::PrintToString(crossings.events());
    EXPECT_FALSE(form.second->underMouse());
}

DESKTOP_TEST(WaylandGround, AClickOfTheHandPressesTheButtonUnderIt, Needs(kSway),
             ChangesWith(kScale))
{
    Hand().MoveTo(Away());
    TwoButtons form;
    int firstClicks = 0;
    int secondClicks = 0;
    QObject::connect(form.first, &QPushButton::clicked, [&] { ++firstClicks; });
    QObject::connect(form.second, &QPushButton::clicked, [&] { ++secondClicks; });
    const QRect content = ShowAndPlace(form.window);
    ASSERT_FALSE(content.isEmpty());

    Hand().Click(CentreOf(*form.second, content));
    EXPECT_TRUE(WaitUntil([&] { return secondClicks == 1; }));
    EXPECT_EQ(firstClicks, 0);
    Hand().MoveTo(Away());
}

// What an application-wide event filter hears of the pointer: "enter X,Y",
// "move X,Y" and "leave" to a window, "widget enter X,Y" to a top-level
// widget (where Qt tells an enter it folds into a leave), each point in the
// window's own coordinates.
class WindowNews : public QObject {
public:
    WindowNews() { qApp->installEventFilter(this); }
    const Events& events() const { return events_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const bool window = object->isWindowType();
        const bool topLevel = object->isWidgetType() && static_cast<QWidget*>(object)->isWindow();
        if (!window && !topLevel) return false;
        const auto at = [event] {
            const QPoint p = static_cast<QSinglePointEvent*>(event)->position().toPoint();
            return std::to_string(p.x()) + "," + std::to_string(p.y());
        };
        if (event->type() == QEvent::Enter && event->isSinglePointEvent()) {
            events_.push_back((window ? "enter " : "widget enter ") + at());
        } else if (window && event->type() == QEvent::MouseMove) {
            events_.push_back("move " + at());
        } else if (window && event->type() == QEvent::Leave) {
            events_.push_back("leave");
        }
        return false;
    }

private:
    Events events_;
};

// Each of the window's own events, the widget's ignored.
Events OfTheWindow(const Events& events)
{
    Events own;
    for (const std::string& e : events) {
        if (e.rfind("widget ", 0) != 0) own.push_back(e);
    }
    return own;
}

std::string At(const QPoint& p)
{
    return std::to_string(p.x()) + "," + std::to_string(p.y());
}

DESKTOP_TEST(WaylandGround, TheWindowHearsWhereThePointerEntersAndMovesAndThatItLeaves,
             Needs(kSway), ChangesWith(kScale))
{
    Hand().MoveTo(Away());
    TwoButtons form;
    const QRect content = ShowAndPlace(form.window);
    ASSERT_FALSE(content.isEmpty());
    const WindowNews news;
    const QPoint first = form.first->mapTo(&form.window, form.first->rect().center());
    // Qt drops a motion to the point of the last one it handled, in any
    // window: this one goes where no other test's went.
    const QPoint offCentre(3, 2);
    const QPoint second =
        form.second->mapTo(&form.window, form.second->rect().center()) + offCentre;

    // A jump onto the window, a motion within it, and a jump off it.
    Hand().MoveTo(CentreOf(*form.first, content));
    ASSERT_TRUE(WaitUntil([&] { return !OfTheWindow(news.events()).empty(); }));
    const LayoutPoint to = CentreOf(*form.second, content);
    Hand().MoveTo({to.x + offCentre.x(), to.y + offCentre.y()});
    ASSERT_TRUE(WaitUntil([&] { return OfTheWindow(news.events()).size() == 2; }))
        << testing::PrintToString(news.events());
    Hand().MoveTo(Away());
    const Events expected{"enter " + At(first), "move " + At(second), "leave"};
    EXPECT_TRUE(WaitUntil([&] { return OfTheWindow(news.events()) == expected; }))
        << testing::PrintToString(news.events());
}

}  // namespace

}  // namespace mouseover::wayland_testing
