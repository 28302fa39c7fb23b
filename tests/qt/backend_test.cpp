// The Qt backend's own promises: a handle per control but the labels, found
// by the hit test in the widget tree under the window the window system
// shows there, and X errors that fail only the call that met them.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "desktops/matrix.h"
#include "local_clock.h"
#include "support/gui_session.h"
#include "x11.h"

namespace mouseover::qt_testing {
namespace {

// An X connection of a test's own.
class Connection {
public:
    Connection() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    xcb_connection_t* get() const { return connection_; }

private:
    xcb_connection_t* connection_;
};

std::optional<platform::Handle> HitTest(GuiSession& s, ScreenPoint p)
{
    std::optional<platform::Handle> handle;
    s.OnGui([&] { handle = TheRuntime().windowSystem().WindowFromPoint(p.x, p.y); });
    return handle;
}

TEST(QtBackend, EachControlButTheLabelsHasAHandleOfItsOwnThatTheHitTestFinds)
{
    GuiSession::Run([](GuiSession& s) {
        const std::set<std::string> labels{"Label1", "Label2"};
        std::set<platform::Handle> seen;
        for (const std::string name : {"Picture1", "Check1", "Text1", "txtEventLog", "Command2",
                                       "Command1", "Label2", "Label1"}) {
            const auto handle = s.HandleOf(name);
            if (labels.count(name) != 0) {
                EXPECT_FALSE(handle) << name << " must have no native window";
                continue;
            }
            ASSERT_TRUE(handle) << name;
            EXPECT_NE(*handle, platform::kNoWindow) << name;
            EXPECT_TRUE(seen.insert(*handle).second) << name << " shares its handle";
            // The control itself, not a window inside it (a text box's viewport).
            EXPECT_EQ(HitTest(s, s.RectOf(name).Centre()), handle) << name;
        }
        const ScreenRect log = s.RectOf("txtEventLog");
        EXPECT_EQ(HitTest(s, {log.Centre().x, log.top + log.height - 4}), s.HandleOf("txtEventLog"))
            << "the log's scroll bar belongs to the log";
    });
}

TEST(QtBackend, LabelsAreInvisibleToTheHitTest)
{
    GuiSession::Run([](GuiSession& s) {
        const platform::Handle form = s.FormHandle();
        EXPECT_EQ(HitTest(s, s.RectOf("background").Centre()), form);
        for (const std::string label : {"Label1", "Label2"}) {
            EXPECT_EQ(HitTest(s, s.RectOf(label).Centre()), form) << label;
        }
    });
}

DESKTOP_TEST(QtBackend, APointBeyondTheWiresSixteenBitsLiesOverNoWindow, Needs(kXServer))
{
    GuiSession::Run([](GuiSession& s) {
        const ScreenPoint centre = s.RectOf("Command1").Centre();
        // Each would land on Command1 if cut down to 16 bits.
        for (const ScreenPoint beyond :
             {ScreenPoint{centre.x + 65536, centre.y}, ScreenPoint{centre.x - 65536, centre.y},
              ScreenPoint{centre.x, centre.y + 65536}, ScreenPoint{centre.x, centre.y - 65536}}) {
            ASSERT_EQ(HitTest(s, centre), s.HandleOf("Command1"));
            EXPECT_EQ(HitTest(s, beyond), platform::kNoWindow) << beyond.x << "," << beyond.y;
        }
    });
}

DESKTOP_TEST(QtBackend, AnXErrorFailsOnlyTheHitTestThatMetIt, Needs(kXServer))
{
    // Open for as long as the pointer that uses it.
    const Connection open;
    xcb_connection_t* connection = open.get();
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_window_t root = platform::qt::DefaultRoot(connection);
    platform::qt::X11Pointer pointer(connection, root);

    // A window that dies before the descent reaches it.
    const xcb_window_t gone = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, gone, root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(connection, gone);
    EXPECT_FALSE(pointer.DeepestWindowAt(gone, 5, 5));

    // The error went to no one else, and the connection goes on.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    EXPECT_EQ(xcb_poll_for_event(connection), nullptr);
    EXPECT_FALSE(pointer.ConnectionLost());
    const auto hit = pointer.WindowAt(5, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->window, root);
    platform::Point p{-1, -1};
    EXPECT_TRUE(pointer.GetCursorPos(p));
    EXPECT_GE(p.x, 0);
}

// One pointer object through a series of changes under a resting point: it
// asks about the windows of its last answer all at once (with the pointer's
// position, when that is asked for first, as the detector does), so each
// change must still come out as a descent one step at a time would find it.
class HitTestUnderARestingPoint : public testing::TestWithParam<bool> {};

TEST_P(HitTestUnderARestingPoint, FollowsTheWindowsThere)
{
    const bool pointerFirst = GetParam();
    const Connection open;
    xcb_connection_t* c = open.get();
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = platform::qt::DefaultRoot(c);
    platform::qt::X11Pointer pointer(c, root);
    const auto create = [c](xcb_window_t parent, int x, int y, int size) {
        const xcb_window_t w = xcb_generate_id(c);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(size),
                          static_cast<std::uint16_t>(size), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(c, w);
        return w;
    };
    const xcb_window_t top = create(root, 100, 100, 200);
    const xcb_window_t inner = create(top, 10, 10, 100);
    xcb_window_t cover = XCB_NONE, deepest = XCB_NONE;

    // The window found, and the point in its own coordinates.
    struct Step {
        const char* what;
        std::function<void()> change;
        int x, y;
        std::function<xcb_window_t()> expected;
        int inX, inY;
    };
    const Step steps[] = {
        {"two levels", [] {}, 150, 150, [&] { return inner; }, 40, 40},
        {"resting", [] {}, 150, 150, [&] { return inner; }, 40, 40},
        {"a level more", [&] { deepest = create(inner, 20, 20, 50); }, 150, 150,
         [&] { return deepest; }, 20, 20},
        {"a sibling mapped over the two", [&] { cover = create(top, 10, 10, 100); }, 150, 150,
         [&] { return cover; }, 40, 40},
        {"the sibling destroyed", [&] { xcb_destroy_window(c, cover); }, 150, 150,
         [&] { return deepest; }, 20, 20},
        {"a level in the middle unmapped", [&] { xcb_unmap_window(c, inner); }, 150, 150,
         [&] { return top; }, 50, 50},
        {"mapped again", [&] { xcb_map_window(c, inner); }, 150, 150, [&] { return deepest; }, 20,
         20},
        {"another point", [] {}, 50, 50, [&] { return root; }, 50, 50},
        {"back", [] {}, 170, 160, [&] { return deepest; }, 40, 30},
        {"the top destroyed", [&] { xcb_destroy_window(c, top); }, 150, 150, [&] { return root; },
         150, 150},
    };
    for (const Step& step : steps) {
        step.change();
        platform::Point where;
        if (pointerFirst) {
            ASSERT_TRUE(pointer.GetCursorPos(where));
        }
        const auto hit = pointer.WindowAt(step.x, step.y);
        ASSERT_TRUE(hit) << step.what;
        EXPECT_EQ(hit->window, step.expected()) << step.what;
        EXPECT_EQ(hit->x, step.inX) << step.what;
        EXPECT_EQ(hit->y, step.inY) << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P(QtBackend, HitTestUnderARestingPoint, testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "AfterThePointersPosition" : "Alone";
                         });

struct ClockRead {
    const char* zone;
    std::chrono::sys_days day;
    std::chrono::milliseconds utc;  // into the day
    double expected;                // the local clock's reading, in seconds
};

// One clock read in the order given, so that what it keeps from an hour is
// put to the test across offset changes, midnight and a clock set back.
TEST(QtClock, ReadsLocalTimeOfDayAcrossOffsetChanges)
{
    using namespace std::chrono;
    using namespace std::chrono_literals;
    const sys_days spring = 2026y / March / 29, autumn = 2026y / October / 25;
    const sys_days lordHowe = 2026y / April / 4;
    const ClockRead reads[] = {
        {"Europe/Berlin", spring, 0h + 59min + 59s, 7199},
        {"Europe/Berlin", spring, 1h, 10800},  // 02:00 becomes 03:00
        {"Europe/Berlin", spring, 1h + 30min, 12600},
        {"Europe/Berlin", autumn, 0h + 59min + 59s, 10799},
        {"Europe/Berlin", autumn, 1h, 7200},  // 03:00 becomes 02:00
        {"Europe/Berlin", autumn, 22h + 59min + 59s + 500ms, 86399.5},
        {"Europe/Berlin", autumn, 23h + 250ms, 0.25},  // midnight
        {"Europe/Berlin", autumn, 1h, 7200},           // the clock set back
        {"Australia/Lord_Howe", lordHowe, 14h + 59min + 59s, 7199},
        {"Australia/Lord_Howe", lordHowe, 15h, 5400},  // back by half an hour
        {"Australia/Lord_Howe", lordHowe, 15h + 45min, 8100},
    };
    const char* const saved = std::getenv("TZ");
    platform::qt::LocalClock clock;
    for (const ClockRead& read : reads) {
        setenv("TZ", read.zone, 1);
        tzset();
        const auto when = read.day + read.utc;
        EXPECT_DOUBLE_EQ(clock.SecondsSinceMidnight(when), read.expected)
            << read.zone << " " << read.utc.count() << " ms into the UTC day";
    }
    if (saved != nullptr) {
        setenv("TZ", saved, 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

std::atomic<int> qtMessages{0};

TEST(QtBackend, HitTestsSurviveWindowsDyingUnderThePointer)
{
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) { ++qtMessages; });
    GuiSession::Run([](GuiSession& s) {
        const ScreenPoint point = s.RectOf("background").Centre();
        std::atomic<bool> done{false};
        std::thread churn([&] {
            XClient other;
            while (!done) {
                // Found by one step of the descent, gone by the next.
                other.DestroyWindow(other.MapWindow({point.x - 5, point.y - 5, 10, 10}), false);
            }
        });
        // Most of these meet an X error; each may fail, none may be noisy.
        for (int i = 0; i < 500; ++i) HitTest(s, point);
        done = true;
        churn.join();
        EXPECT_EQ(HitTest(s, point), s.FormHandle());
    });
    qInstallMessageHandler(previous);
    EXPECT_EQ(qtMessages.load(), 0) << "X errors reached Qt";
}

}  // namespace
}  // namespace mouseover::qt_testing
