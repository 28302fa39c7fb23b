// The Qt backend's own promises: one X window per control but the labels,
// found by the hit test as the window system sees it, and X errors that fail
// only the call that met them.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QtGlobal>
#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "platform/qt/qt.h"
#include "support/gui_session.h"

namespace qt_testing {
namespace {

std::optional<platform::Handle> HitTest(GuiSession& s, ScreenPoint p)
{
    std::optional<platform::Handle> handle;
    s.OnGui([&] { handle = TheRuntime().WindowFromPoint(p.x, p.y); });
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
        const platform::Handle form = static_cast<platform::Handle>(s.FormWindow());
        EXPECT_EQ(HitTest(s, s.RectOf("Background").Centre()), form);
        for (const std::string label : {"Label1", "Label2"}) {
            EXPECT_EQ(HitTest(s, s.RectOf(label).Centre()), form) << label;
        }
    });
}

TEST(QtBackend, AnXErrorFailsOnlyTheHitTestThatMetIt)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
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
    EXPECT_EQ(pointer.WindowFromPoint(5, 5), root);
    platform::Point p{-1, -1};
    EXPECT_TRUE(pointer.GetCursorPos(p));
    EXPECT_GE(p.x, 0);
    xcb_disconnect(connection);
}

std::atomic<int> qtMessages{0};

TEST(QtBackend, HitTestsSurviveWindowsDyingUnderThePointer)
{
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) { ++qtMessages; });
    GuiSession::Run([](GuiSession& s) {
        const ScreenPoint point = s.RectOf("Background").Centre();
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
        EXPECT_EQ(HitTest(s, point), static_cast<platform::Handle>(s.FormWindow()));
    });
    qInstallMessageHandler(previous);
    EXPECT_EQ(qtMessages.load(), 0) << "X errors reached Qt";
}

}  // namespace
}  // namespace qt_testing
