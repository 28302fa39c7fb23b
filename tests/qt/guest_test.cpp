// The library as a guest in the program's window: it sets nothing on the
// application or the window's widgets, and sees the window as it is now,
// whatever the program adds, renames, hides or destroys after the watching
// started; another program's window embedded in ours is no control of ours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "desktops/matrix.h"
#include "mouseover/platform/qt/qt.h"
#include "mouseover/platform/qt/watcher.h"
#include "support/gui_session.h"
#include "support/own_window.h"

namespace mouseover::qt_testing {
namespace {

using Events = std::vector<std::string>;

// Where a step leaves the pointer: where it was, beside the window, or at a
// place of the window's.
struct Where {
    // Only kAt reads the rect; Play ignores it for the other two, so the constants leave it empty.
    enum Kind { kStays, kAway, kAt } kind;
    QRect rect;
};
constexpr Where kStays{Where::kStays, {}};
constexpr Where kAway{Where::kAway, {}};
constexpr Where At(QRect rect)
{
    return {Where::kAt, rect};
}

// A step's change runs on the GUI thread, then the pointer goes where the
// step says, and the events it adds must follow; a step that adds none must
// add none for several passes.
struct Step {
    // Printed with a failed expectation, so it should tell the step apart from its neighbours.
    const char* what;
    // Null for a step that only moves the pointer; Play tests it before the call.
    std::function<void(QWidget& window)> change;
    Where where;
    // Only what this step adds, in order; Play puts it after everything expected before.
    Events adds;
};

// Expectations add up: each step waits for the whole list since the start, so an event that is
// extra, missing or out of order in one step can also fail the steps after it. A failure does not
// stop the run, as later steps may need the change this one makes to the window.
void Play(OwnWindow& w, const EventList& events, const std::vector<Step>& steps)
{
    // Starts from the events already there, so that a list which is not empty can be handed in.
    Events expected = events.Get();
    for (const Step& step : steps) {
        // The change comes before the pointer, so that a step can add a widget and then point at
        // it.
        if (step.change) w.OnGui([&] { step.change(*w.window()); });
        if (step.where.kind == Where::kAway) w.MoveAway();
        if (step.where.kind == Where::kAt) w.MovePointer(w.PointAt(step.where.rect.center()));
        // The expected list has not grown here, so without the pause it could match before an
        // unwanted event had time to arrive.
        if (step.adds.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        expected.insert(expected.end(), step.adds.begin(), step.adds.end());
        EXPECT_TRUE(events.WaitFor(expected))
            << step.what << ": " << testing::PrintToString(events.Get());
    }
}

// Hands back the same pointer with its own type, so that a call can be chained into show() or
// setScrollArea-like setters of the widget. The geometry is in the parent's coordinates.
template <typename Widget>
Widget* Named(Widget* widget, const char* name, QRect geometry)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// Searches at any depth below the window. The name must exist at that moment, since the result is
// dereferenced unchecked; after a rename only the new name will do.
QWidget& Find(QWidget& window, const char* name)
{
    return *window.findChild<QWidget*>(QString::fromLatin1(name));
}

// All four are in the window's coordinates, and Play points at their centres.
constexpr QRect kButton{10, 10, 140, 30};
constexpr QRect kFree{10, 90, 140, 30};  // nothing there at first
constexpr QRect kFrame{180, 10, 160, 100};
// Lies wholly inside kFrame, so its centre (249, 49) hits the frame until a button is put there.
constexpr QRect kInFrame{180 + 20, 10 + 20, 100, 40};

QWidget* BuildChangingWindow()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("changing"));
    window->setGeometry(100, 100, 360, 240);
    Named(new QPushButton(QStringLiteral("One"), window), "button1", kButton);
    auto* frame = new QFrame(window);  // no name: no control, yet
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(kFrame);
    return window;
}

// The order matters: each step builds on the window as the last one left it. One button goes from
// "added" to "renamed" to "again" and is then deleted, and the frame becomes "late" before a
// button is put in it. The table itself keeps no widget, so it can be played on a fresh window
// each time.
const std::vector<Step>& ChangingSteps()
{
    static const std::vector<Step> steps = {
        {"a button added after the start",
         [](QWidget& w) {
             // A child added to a window already on screen stays hidden until it is shown itself.
             Named(new QPushButton(QStringLiteral("Added"), &w), "added", kFree)->show();
         },
         At(kFree),
         {"entered added"}},
        {"beside the window", nullptr, kAway, {"left added"}},
        {"renamed",
         [](QWidget& w) { Find(w, "added").setObjectName(QStringLiteral("renamed")); },
         At(kFree),
         {"entered renamed"}},
        {"renamed under the resting pointer",
         [](QWidget& w) { Find(w, "renamed").setObjectName(QStringLiteral("again")); },
         kStays,
         {}},
        {"left by the name it was entered by", nullptr, kAway, {"left renamed"}},
        {"entered by its new name", nullptr, At(kFree), {"entered again"}},
        {"hidden under the resting pointer",
         [](QWidget& w) { Find(w, "again").hide(); },
         kStays,
         {"left again"}},
        {"shown again", [](QWidget& w) { Find(w, "again").show(); }, kStays, {"entered again"}},
        {"moved away from under the resting pointer",
         [](QWidget& w) { Find(w, "again").move(kFree.topLeft() + QPoint(0, 60)); },
         kStays,
         {"left again"}},
        {"moved back",
         [](QWidget& w) { Find(w, "again").move(kFree.topLeft()); },
         kStays,
         {"entered again"}},
        {"destroyed under the resting pointer",
         [](QWidget& w) { delete &Find(w, "again"); },
         kStays,
         {"left again"}},
        {"where it was, nothing", nullptr, At(kFree), {}},
        {"a widget named after the start",
         [](QWidget& w) { w.findChild<QFrame*>()->setObjectName(QStringLiteral("late")); },
         At(kInFrame),
         {"entered late"}},
        {"a button added under the resting pointer",
         [](QWidget& w) {
             // Finds the frame by the name the step before gave it.
             QWidget* frame = &Find(w, "late");
             // Turns window coordinates into the frame's: (200, 30) less (180, 10) gives (20, 20).
             // The pointer still rests at (249, 49) in the window, which is (69, 39) in the frame
             // and so inside the new button.
             Named(new QPushButton(QStringLiteral("Under"), frame), "under",
                   kInFrame.translated(-kFrame.topLeft()))
                 ->show();
         },
         kStays,
         {"left late", "entered under"}},
        {"and the first control, as it was",
         nullptr,
         At(kButton),
         {"left under", "entered button1"}},
    };
    return steps;
}

void SeesTheWindowAsItIsNow(Watching::By by)
{
    EventList events;
    OwnWindow::Run(BuildChangingWindow, [&](OwnWindow& w) {
        // Away before the watching starts, so that no control is under the pointer and the first
        // event is the one the first step causes.
        w.MoveAway();
        // Needs a name: a temporary would end the watching before Play. It ends with this block,
        // before the event list outside does.
        const Watching watching(w, events, by);
        Play(w, events, ChangingSteps());
    });
}

// This test and the next two play the same table, so a step added there must hold for every one of
// these ways of watching.
DESKTOP_TEST(QtGuest, SeesTheWindowAsItIsNowThroughTheWatcher, ChangesWith(kWayland))
{
    SeesTheWindowAsItIsNow(Watching::By::kToldWatcher);
}

DESKTOP_TEST(QtGuest, SeesTheWindowAsItIsNowThroughThePollingWatcher, ChangesWith(kWayland))
{
    SeesTheWindowAsItIsNow(Watching::By::kWatcher);
}

DESKTOP_TEST(QtGuest, SeesTheWindowAsItIsNowThroughStartPolling, ChangesWith(kWayland))
{
    SeesTheWindowAsItIsNow(Watching::By::kStartPolling);
}

// What the program set up itself, and a guest leaves as it found it.
struct HostState {
    std::vector<bool> applicationAttributes;
    // The keys are compared as pointers, so a widget created or destroyed between two snapshots
    // makes them differ too.
    std::map<const QWidget*, bool> native;  // asked for (WA_NativeWindow) or given by Qt
    // The names alone, not the values.
    std::map<const QWidget*, QList<QByteArray>> properties;
    bool operator==(const HostState&) const = default;
};

// Touches widgets, so it is to be called on the GUI thread, as the test does through OnGui.
HostState StateOf(QWidget& window)
{
    HostState state;
    for (int a = 0; a < Qt::AA_AttributeCount; ++a) {
        state.applicationAttributes.push_back(
            QCoreApplication::testAttribute(static_cast<Qt::ApplicationAttribute>(a)));
    }
    // findChildren goes down all levels but leaves out the window itself, which is added below.
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.push_back(&window);
    for (const QWidget* widget : widgets) {
        // internalWinId only reads; winId would create the native window this is meant to detect.
        state.native[widget] =
            widget->testAttribute(Qt::WA_NativeWindow) || widget->internalWinId() != 0;
        state.properties[widget] = widget->dynamicPropertyNames();
    }
    return state;
}

constexpr int kColumns = 20;
constexpr int kRows = 12;
constexpr QRect kNative{10, 10, 60, 24};

// Many widgets of every kind, named and not, and one the program made native.
QWidget* BuildManyWidgets()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("many"));
    window->setGeometry(40, 40, 680, 560);
    auto* native = Named(new QPushButton(QStringLiteral("Native"), window), "native", kNative);
    native->setAttribute(Qt::WA_NativeWindow);
    auto* grid = new QWidget(window);
    grid->setGeometry(10, 50, 660, 300);
    auto* layout = new QGridLayout(grid);
    // Fills the grid with 240 cells, their kind repeating every four and the missing name every
    // five. As these periods share no factor, each kind occurs with and without a name: cells 4,
    // 9, 14 and 19 are a nameless button, line edit, label and frame.
    for (int i = 0; i < kColumns * kRows; ++i) {
        QWidget* cell = nullptr;
        switch (i % 4) {
            case 0:
                cell = new QPushButton(QStringLiteral("B"));
                break;
            case 1:
                cell = new QLineEdit(QStringLiteral("E"));
                break;
            case 2:
                cell = new QLabel(QStringLiteral("L"));
                break;
            default:
                cell = new QFrame;
                break;
        }
        if (i % 5 != 4) cell->setObjectName(QStringLiteral("cell%1").arg(i));
        // Row by row: cell 45 goes to row 2, column 5. The layout also gives the cell its parent,
        // which it was made without.
        layout->addWidget(cell, i / kColumns, i % kColumns);
    }
    // Six pages hold a button of the same name, but only the current page is visible.
    auto* tabs = Named(new QTabWidget(window), "tabs", {10, 360, 320, 190});
    for (int i = 0; i < 6; ++i) {
        auto* page = new QWidget;
        Named(new QPushButton(QStringLiteral("On page"), page), "page", {10, 10, 100, 30});
        tabs->addTab(page, QStringLiteral("Tab %1").arg(i));
    }
    auto* scroll = Named(new QScrollArea(window), "scroll", {340, 360, 330, 190});
    auto* contents = new QWidget;
    // Larger than the scroll area, so part of it is out of view; the button "far" sits in the
    // corner that shows at first.
    contents->resize(600, 600);
    Named(new QPushButton(QStringLiteral("Far"), contents), "far", {10, 10, 100, 30});
    scroll->setWidget(contents);
    return window;
}

// Maps up through all parents, so a widget nested in the grid or the scroll area also gets window
// coordinates, as At needs. Cells are placed by their layout, so ask only once the window is laid
// out.
QRect PlaceOf(QWidget& window, const char* name)
{
    const QWidget& widget = Find(window, name);
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

DESKTOP_TEST(QtGuest, WatchingSetsNothingOnTheWidgetsOrTheApplication, ChangesWith(kWayland))
{
    OwnWindow::Run(BuildManyWidgets, [&](OwnWindow& w) {
        HostState before;
        QRect native, cell, far;
        w.OnGui([&] {
            // Taken before any watching starts, as the state to compare with.
            before = StateOf(*w.window());
            native = PlaceOf(*w.window(), "native");
            cell = PlaceOf(*w.window(), "cell0");
            far = PlaceOf(*w.window(), "far");
        });
        // The ways run one after another on the same window, and a single comparison at the end
        // covers them all.
        for (const Watching::By by :
             {Watching::By::kToldWatcher, Watching::By::kWatcher, Watching::By::kStartPolling}) {
            // A new list for each way, so that its steps start from no events; declared before the
            // watching, it also outlives it.
            EventList events;
            w.MoveAway();
            const Watching watching(w, events, by);
            Play(w, events,
                 {{"the widget the program made native", nullptr, At(native), {"entered native"}},
                  {"a button of the grid", nullptr, At(cell), {"left native", "entered cell0"}},
                  {"a button in the scroll area", nullptr, At(far), {"left cell0", "entered far"}},
                  {"beside the window", nullptr, kAway, {"left far"}}});
        }
        // By now the last Watching has been destroyed, so this is what remains after it.
        HostState after;
        w.OnGui([&] { after = StateOf(*w.window()); });
        EXPECT_EQ(after.applicationAttributes, before.applicationAttributes);
        EXPECT_TRUE(after.native == before.native) << "a widget's native window changed";
        EXPECT_TRUE(after.properties == before.properties) << "a widget's properties changed";
    });
}

// Another program's window, embedded in ours as QWindow::fromWinId and
// createWindowContainer have it, stays embedded, and is no control of ours.
DESKTOP_TEST(QtGuest, AnotherProgramsWindowEmbeddedInOursIsNoControl, Needs(kXServer))
{
    // Declared outside Run, so the other program's connection and window are there for as long as
    // ours is.
    x11_testing::XClient other;
    const x11_testing::XWindow foreign = other.MapWindow({0, 0, 50, 50});
    EventList events;
    OwnWindow::Run(BuildChangingWindow, [&](OwnWindow& w) {
        w.OnGui([&] {
            // The container takes ownership of the QWindow, which merely wraps the other client's
            // window.
            QWidget* container = QWidget::createWindowContainer(
                QWindow::fromWinId(static_cast<WId>(foreign)), w.window());
            // Named on purpose: a name makes the other widgets here controls, yet the steps below
            // expect no event for this one. It covers the frame, which has no name.
            Named(container, "embedder", kFrame)->show();
        });
        const ScreenRect where = w.RectOf(QStringLiteral("embedder"));
        // The X server moves the embedded window in its own time, so its place is polled; only the
        // corner is compared, not the size.
        EXPECT_TRUE(WaitUntil([&] {
            const ScreenRect shown = TheDesktop().x()->RectOf(foreign);
            return shown.left == where.left && shown.top == where.top;
        })) << "the window is not where its container is";
        w.MoveAway();
        const Watching watching(w, events, Watching::By::kToldWatcher);
        // The middle step expects the button to be left and nothing entered; the last shows that
        // the watching goes on and that nothing is left on the way back.
        Play(w, events,
             {{"the first control", nullptr, At(kButton), {"entered button1"}},
              {"the embedded window", nullptr, At(kInFrame), {"left button1"}},
              {"the first control again", nullptr, At(kButton), {"entered button1"}}});
    });
}

}  // namespace
}  // namespace mouseover::qt_testing
