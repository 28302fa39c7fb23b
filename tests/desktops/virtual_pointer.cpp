/*
 * Drives a compositor's pointer over a Wayland connection of its own. The constructor connects,
 * collects the seat and the pointer manager from the registry, and creates the device. Moves and
 * button changes then each send a request, a frame that completes it, and a round trip through
 * Flush, so the next step starts only after the compositor has handled the last.
 */
#include "desktops/virtual_pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace mouseover::wayland_testing {

namespace {

std::uint32_t NowMs()
{
    using namespace std::chrono;
    // The protocol's times are 32 bits of milliseconds, so the count wraps after about 49 days.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    // The first seat announced is kept; later ones are passed over. Binding a version above the
    // announced one is a protocol error, hence the min.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, std::min(version, 1u)));
    }
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

VirtualPointer::VirtualPointer(const std::string& socket, int width, int height)
    : width_(width), height_(height)
{
    display_ = wl_display_connect(socket.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot connect to " + socket);
    registry_ = wl_display_get_registry(display_);
    Globals globals;
    wl_registry_add_listener(registry_, &kRegistryListener, &globals);
    // Global runs inside this round trip, so the seat and manager can be read only after it.
    wl_display_roundtrip(display_);
    seat_ = globals.seat;
    manager_ = globals.manager;
    if (manager_ == nullptr) {
        // A constructor that throws does not get its destructor run, so what was bound is released
        // here.
        Close();
        throw std::runtime_error("the compositor offers no zwlr_virtual_pointer_manager_v1");
    }
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    Flush();
}

VirtualPointer::~VirtualPointer()
{
    Close();
}

// Destroys the objects before their connection, as they cannot be used once it is gone. The round
// trip lets the compositor handle the removals before the disconnect. The pointers are cleared so
// that a second call does nothing.
void VirtualPointer::Close()
{
    if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) {
        wl_display_roundtrip(display_);
        wl_display_disconnect(display_);
    }
    pointer_ = nullptr;
    manager_ = nullptr;
    seat_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
}

void VirtualPointer::MoveTo(LayoutPoint p)
{
    Move(p, 1);
}

void VirtualPointer::MoveToHalves(LayoutPoint p)
{
    Move(p, 2);
}

// The extent is the layout's, in `parts` of a pixel: a point in it maps to
// itself.
void VirtualPointer::Move(LayoutPoint p, int parts)
{
    // The compositor scales position by extent. On a layout 1280 wide, x = 201 in halves is sent
    // as 201 of 2560, which lands at 100.5; in whole pixels it is 201 of 1280, which lands at 201.
    zwlr_virtual_pointer_v1_motion_absolute(
        pointer_, NowMs(), static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y),
        static_cast<std::uint32_t>(width_ * parts), static_cast<std::uint32_t>(height_ * parts));
    zwlr_virtual_pointer_v1_frame(pointer_);
    Flush();
}

void VirtualPointer::Press()
{
    Button(true);
}

void VirtualPointer::Release()
{
    Button(false);
}

void VirtualPointer::Click(LayoutPoint p)
{
    // MoveTo waits for its round trip, so the press falls at `p`.
    MoveTo(p);
    Press();
    Release();
}

void VirtualPointer::Button(bool press)
{
    zwlr_virtual_pointer_v1_button(
        pointer_, NowMs(), BTN_LEFT,
        press ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer_);
    Flush();
}

void VirtualPointer::Flush()
{
    // The compositor answers a round trip only after what came before it.
    if (wl_display_roundtrip(display_) < 0) {
        throw std::runtime_error("the compositor closed the virtual pointer's connection");
    }
}

}  // namespace mouseover::wayland_testing
