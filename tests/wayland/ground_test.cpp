// Qt's own hover on Wayland, the pointer moved by the harness: if these fail,
// so would any test of a native hit test built on the same ground.
#include <gtest/gtest.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <string>
#include <vector>

#include "wayland/ground.h"

namespace mouseover::wayland_testing {

namespace {

// The buttons are children of `window`, which deletes them, so the two pointers hold as long as
// the object does.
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
        // Fixed, because ShowAndPlace waits for the content's size in sway to equal the widget's.
        window.setFixedSize(320, 120);
    }
};

TEST(WaylandGround, SwayFloatsTheWindowInsideItsOutput)
{
    TwoButtons form;
    const QRect content = ShowAndPlace(form.window);
    ASSERT_FALSE(content.isEmpty()) << Compositor().Ipc(IpcMessage::GetTree);
    EXPECT_EQ(content.size(), QSize(320, 120));
    const Output& output = Compositor().output();
    // Both rects are in layout units, with the output at the origin, where sway's config puts it.
    EXPECT_TRUE(QRect(0, 0, output.layoutWidth(), output.layoutHeight()).contains(content));
    // Qt sees the output's scale as sway applies it.
    EXPECT_EQ(form.window.devicePixelRatio(), Compositor().output().scale);
    // Qt's screen size is the layout's, not the mode's pixels: at scale 2 it is half the mode each
    // way.
    EXPECT_EQ(form.window.screen()->size(),
              QSize(Compositor().output().layoutWidth(), Compositor().output().layoutHeight()));
}

TEST(WaylandGround, QtDeliversEnterToTheButtonUnderThePointer)
{
    // A pointer resting where the window appears could enter a button before the test begins.
    Hand().MoveTo(Away());
    TwoButtons form;
    Crossings crossings;
    crossings.Watch(form.first);
    crossings.Watch(form.second);
    const QRect content = ShowAndPlace(form.window);
    ASSERT_FALSE(content.isEmpty());
    // ShowAndPlace takes the pointer only over the window's margin, so neither button may have
    // seen it yet; the lists below count from here.
    ASSERT_TRUE(crossings.events().empty());

    Hand().MoveTo(CentreOf(*form.first, content));
    // The whole list is compared, so a repeated or stray event makes the wait run out, and the
    // list is printed.
    EXPECT_TRUE(WaitUntil([&] { return crossings.events() == Events{"enter first"}; }))
        << testing::PrintToString(crossings.events());
    EXPECT_TRUE(form.first->underMouse());
    EXPECT_FALSE(form.second->underMouse());

    Hand().MoveTo(CentreOf(*form.second, content));
    // The order counts too: the first button must hear of its leave before the second hears of its
    // enter.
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

TEST(WaylandGround, AClickOfTheHandPressesTheButtonUnderIt)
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
    // Qt has handled the click by now, so a zero here means that it went to the second button
    // alone.
    EXPECT_EQ(firstClicks, 0);
    Hand().MoveTo(Away());
}

}  // namespace

}  // namespace mouseover::wayland_testing
