#include <wayland-client.h>

#include <cstring>

#include "wayland.h"

namespace mouseover::platform::qt {

// Bound at versions whose events all have listeners here: later ones add
// events (axis sources, high-resolution scrolling) that would find none.
constexpr unsigned kSeatVersion = 5;

struct WaylandPointer::Events {
    static WaylandPointer& Of(void* self) { return *static_cast<WaylandPointer*>(self); }

    static void Global(void* self, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version)
    {
        WaylandPointer& p = Of(self);
        // The first seat is the one Qt takes for its own pointer too.
        if (p.seat_ != nullptr || std::strcmp(interface, wl_seat_interface.name) != 0) return;
        p.seatName_ = name;
        p.seat_ = static_cast<wl_seat*>(wl_registry_bind(
            registry, name, &wl_seat_interface, version < kSeatVersion ? version : kSeatVersion));
        wl_seat_add_listener(p.seat_, &seat, self);
    }
    static void GlobalRemoved(void* self, wl_registry*, uint32_t name)
    {
        WaylandPointer& p = Of(self);
        if (p.seat_ == nullptr || name != p.seatName_) return;
        p.DropPointer();
        wl_seat_destroy(p.seat_);
        p.seat_ = nullptr;
    }
    // A pointer only while the seat has one: asking a seat that never had
    // one is a protocol error, which would end Qt's connection too.
    static void Capabilities(void* self, wl_seat* seatProxy, uint32_t capabilities)
    {
        WaylandPointer& p = Of(self);
        const bool has = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (has && p.pointer_ == nullptr) {
            p.pointer_ = wl_seat_get_pointer(seatProxy);
            wl_pointer_add_listener(p.pointer_, &Pointer(), self);
        } else if (!has) {
            p.DropPointer();
        }
    }
    static void Name(void*, wl_seat*, const char*) {}

    static void Enter(void* self, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x,
                      wl_fixed_t y)
    {
        WaylandPointer& p = Of(self);
        p.focus_ = surface;
        p.x_ = wl_fixed_to_double(x);
        p.y_ = wl_fixed_to_double(y);
    }
    static void Leave(void* self, wl_pointer*, uint32_t, wl_surface*) { Of(self).focus_ = nullptr; }
    static void Motion(void* self, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        WaylandPointer& p = Of(self);
        p.x_ = wl_fixed_to_double(x);
        p.y_ = wl_fixed_to_double(y);
    }
    static void Button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void Frame(void*, wl_pointer*) {}
    static void AxisSource(void*, wl_pointer*, uint32_t) {}
    static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

    static constexpr wl_registry_listener registry{&Global, &GlobalRemoved};
    static constexpr wl_seat_listener seat{&Capabilities, &Name};
    // Later versions of libwayland add members for later events, so by name.
    static const wl_pointer_listener& Pointer()
    {
        static const wl_pointer_listener listener = [] {
            wl_pointer_listener l{};
            l.enter = &Enter;
            l.leave = &Leave;
            l.motion = &Motion;
            l.button = &Button;
            l.axis = &Axis;
            l.frame = &Frame;
            l.axis_source = &AxisSource;
            l.axis_stop = &AxisStop;
            l.axis_discrete = &AxisDiscrete;
            return l;
        }();
        return listener;
    }
};

WaylandPointer::WaylandPointer(wl_display* display)
    : display_(display), queue_(wl_display_create_queue(display))
{
    // Made through a wrapper, the registry and all that comes of it are on
    // the queue from their first event; none can reach Qt's.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
    registry_ = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry_, &Events::registry, this);
    // The globals, then the seat's capabilities, then the pointer's enter
    // where it already is: each comes in answer to what the last brought.
    for (int i = 0; i < 3; ++i) wl_display_roundtrip_queue(display_, queue_);
}

WaylandPointer::~WaylandPointer()
{
    DropPointer();
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_event_queue_destroy(queue_);
}

bool WaylandPointer::Update()
{
    return wl_display_dispatch_queue_pending(display_, queue_) >= 0 &&
           wl_display_get_error(display_) == 0;
}

void WaylandPointer::DropPointer()
{
    if (pointer_ == nullptr) return;
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(pointer_)) >=
        WL_POINTER_RELEASE_SINCE_VERSION) {
        wl_pointer_release(pointer_);
    } else {
        wl_pointer_destroy(pointer_);
    }
    pointer_ = nullptr;
    focus_ = nullptr;
}

}  // namespace mouseover::platform::qt
