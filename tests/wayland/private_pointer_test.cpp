// What a native hit test would build on: Qt's display and seat, a wl_pointer
// of its own on a private event queue, read with a round trip on that queue
// alone, and the focused surface mapped back to its QWindow.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "wayland/ground.h"

namespace mouseover::wayland_testing {

namespace {

// A wl_pointer on a queue of its own. Its events go through a dispatcher,
// not a listener: a listener's struct grows with every version of the
// protocol, and the pointer takes the seat's version, which is Qt's to choose.
class PrivatePointer {
public:
    // From `seat` if given, else from a seat bound anew on the private queue.
    PrivatePointer(wl_display* display, wl_seat* seat) : display_(display)
    {
        queue_ = wl_display_create_queue(display);
        if (seat != nullptr) {
            auto* wrapper = static_cast<wl_seat*>(wl_proxy_create_wrapper(seat));
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
            pointer_ = wl_seat_get_pointer(wrapper);
            wl_proxy_wrapper_destroy(wrapper);
        } else {
            auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
            registry_ = wl_display_get_registry(wrapper);
            wl_proxy_wrapper_destroy(wrapper);
            wl_registry_add_listener(registry_, &kRegistryListener, this);
            wl_display_roundtrip_queue(display_, queue_);
            if (seat_ != nullptr) pointer_ = wl_seat_get_pointer(seat_);
        }
        if (pointer_ != nullptr) {
            wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy*>(pointer_), Dispatch, nullptr, this);
        }
    }

    ~PrivatePointer()
    {
        if (pointer_ != nullptr) {
            if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(pointer_)) >= 3) {
                wl_pointer_release(pointer_);
            } else {
                wl_pointer_destroy(pointer_);
            }
        }
        if (seat_ != nullptr) wl_seat_release(seat_);
        if (registry_ != nullptr) wl_registry_destroy(registry_);
        wl_display_roundtrip_queue(display_, queue_);
        wl_event_queue_destroy(queue_);
    }

    PrivatePointer(const PrivatePointer&) = delete;
    PrivatePointer& operator=(const PrivatePointer&) = delete;

    bool valid() const { return pointer_ != nullptr; }
    // One poll: everything the compositor had sent before it, handled.
    bool Poll() { return wl_display_roundtrip_queue(display_, queue_) >= 0; }

    wl_surface* focus() const { return focus_; }
    QPointF position() const { return position_; }
    const std::vector<std::string>& events() const { return events_; }

private:
    // Told apart by name, as the protocol defines no constants for events.
    static int Dispatch(const void*, void* target, std::uint32_t, const wl_message* message,
                        wl_argument* args)
    {
        auto* self =
            static_cast<PrivatePointer*>(wl_proxy_get_user_data(static_cast<wl_proxy*>(target)));
        const std::string_view name = message->name;
        if (name == "enter") {
            self->focus_ = reinterpret_cast<wl_surface*>(args[1].o);
            self->position_ = {wl_fixed_to_double(args[2].f), wl_fixed_to_double(args[3].f)};
        } else if (name == "leave") {
            self->focus_ = nullptr;
        } else if (name == "motion") {
            self->position_ = {wl_fixed_to_double(args[1].f), wl_fixed_to_double(args[2].f)};
        } else {
            return 0;
        }
        self->events_.emplace_back(name);
        return 0;
    }

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version)
    {
        auto* self = static_cast<PrivatePointer*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
            // wl_pointer.release is of version 3.
            self->seat_ = static_cast<wl_seat*>(
                wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
        }
    }
    static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener = {Global, GlobalRemove};

    wl_display* display_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_surface* focus_ = nullptr;
    QPointF position_;
    std::vector<std::string> events_;
};

struct Form {
    QWidget window;
    QPushButton* top;
    QPushButton* bottom;

    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        top = new QPushButton("Top", &window);
        bottom = new QPushButton("Bottom", &window);
        layout->addWidget(top);
        layout->addWidget(bottom);
        window.setObjectName("window");
        window.setFixedSize(200, 160);
    }
};

QPointF SurfaceLocal(const QWidget& widget)
{
    return QPointF(widget.mapTo(widget.window(), widget.rect().center()));
}

TEST(WaylandGround, QtHandsOutItsDisplaySeatAndSurfaces)
{
    Form form;
    ASSERT_FALSE(ShowAndPlace(form.window).isEmpty());
    wl_display* display = DisplayByNativeInterface();
    ASSERT_NE(display, nullptr);
    QWindow* window = form.window.windowHandle();
    wl_surface* surface = SurfaceOf(window);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(WindowOf(surface), window);
    // The public interface, where Qt has it, hands out the same objects.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    EXPECT_EQ(DisplayByApplication(), display);
    EXPECT_NE(SeatByApplication(), nullptr);
    EXPECT_EQ(SeatByApplication(), SeatByNativeInterface());
#else
    EXPECT_EQ(DisplayByApplication(), nullptr);
#endif
    // The version a pointer of Qt's seat takes, which its events depend on.
    if (wl_seat* seat = SeatByNativeInterface()) {
        RecordProperty("qt_seat_version", wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat)));
    }
}

// A pointer of our own, from Qt's seat where Qt hands it out and from a seat
// bound anew where it does not.
class PrivatePointerTest : public testing::TestWithParam<bool> {};

TEST_P(PrivatePointerTest, SeesEnterMotionAndLeaveInSurfaceCoordinates)
{
    Hand().MoveTo(Away());
    Form form;
    const QRect content = ShowAndPlace(form.window);
    ASSERT_FALSE(content.isEmpty());
    wl_seat* seat = nullptr;
    if (GetParam()) {
        seat = SeatByApplication() != nullptr ? SeatByApplication() : SeatByNativeInterface();
        if (seat == nullptr) GTEST_SKIP() << "this Qt hands out no wl_seat";
    }
    Crossings crossings;
    crossings.Watch(&form.window);
    PrivatePointer pointer(DisplayByNativeInterface(), seat);
    ASSERT_TRUE(pointer.valid());
    ASSERT_TRUE(pointer.Poll());
    EXPECT_EQ(pointer.focus(), nullptr);

    // No Qt event is let through between a move and the poll: the private
    // queue needs nothing of Qt's.
    Hand().MoveTo(CentreOf(*form.top, content));
    ASSERT_TRUE(pointer.Poll());
    ASSERT_FALSE(pointer.events().empty());
    EXPECT_EQ(pointer.events().front(), "enter");
    EXPECT_EQ(pointer.focus(), SurfaceOf(form.window.windowHandle()));
    EXPECT_EQ(WindowOf(pointer.focus()), form.window.windowHandle());
    EXPECT_EQ(pointer.position(), SurfaceLocal(*form.top));

    Hand().MoveTo(CentreOf(*form.bottom, content));
    ASSERT_TRUE(pointer.Poll());
    EXPECT_EQ(pointer.events().back(), "motion");
    EXPECT_EQ(pointer.focus(), SurfaceOf(form.window.windowHandle()));
    EXPECT_EQ(pointer.position(), SurfaceLocal(*form.bottom));

    Hand().MoveTo(Away());
    ASSERT_TRUE(pointer.Poll());
    EXPECT_EQ(pointer.events().back(), "leave");
    EXPECT_EQ(pointer.focus(), nullptr);

    // Qt's own pointer went on meanwhile, on its own queue: once Qt lets its
    // events through it has seen the window entered and left.
    EXPECT_TRUE(WaitUntil([&] {
        return crossings.events() == Events{"enter window", "leave window"};
    })) << testing::PrintToString(crossings.events());
    Hand().MoveTo(CentreOf(*form.bottom, content));
    EXPECT_TRUE(WaitUntil([&] { return form.bottom->underMouse(); }));
    Hand().MoveTo(Away());
    EXPECT_TRUE(WaitUntil([&] { return !form.window.underMouse(); }));
}

INSTANTIATE_TEST_SUITE_P(WaylandGround, PrivatePointerTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "FromQtsSeat" : "FromASeatOfItsOwn";
                         });

// A backend that makes its pointer while the pointer already lies over the
// window learns so from its first poll: wlroots enters a new wl_pointer of
// the focused client at once.
TEST(WaylandGround, APointerMadeOverTheWindowIsEnteredAtOnce)
{
    Hand().MoveTo(Away());
    Form form;
    const QRect content = ShowAndPlace(form.window);
    ASSERT_FALSE(content.isEmpty());
    Hand().MoveTo(CentreOf(*form.top, content));
    ASSERT_TRUE(WaitUntil([&] { return form.top->underMouse(); }));

    PrivatePointer pointer(DisplayByNativeInterface(), nullptr);
    ASSERT_TRUE(pointer.valid());
    ASSERT_TRUE(pointer.Poll());
    EXPECT_EQ(pointer.events(), Events{"enter"});
    EXPECT_EQ(pointer.focus(), SurfaceOf(form.window.windowHandle()));
    EXPECT_EQ(pointer.position(), SurfaceLocal(*form.top));

    Hand().MoveTo(CentreOf(*form.bottom, content));
    ASSERT_TRUE(pointer.Poll());
    EXPECT_EQ(pointer.focus(), SurfaceOf(form.window.windowHandle()));
    EXPECT_EQ(pointer.position(), SurfaceLocal(*form.bottom));
    Hand().MoveTo(Away());
    EXPECT_TRUE(WaitUntil([&] { return !form.window.underMouse(); }));
}

}  // namespace

}  // namespace mouseover::wayland_testing
