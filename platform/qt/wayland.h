// Inside the Qt backend: the pointer as the Wayland compositor tells this
// program of it, over the program's own surfaces alone. Not installed; the
// tests reach it.
#pragma once

struct wl_display;
struct wl_event_queue;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;

namespace mouseover::platform::qt {

// A pointer of its own on the connection Qt uses, with a seat and a
// registry of its own, all on an event queue of its own: Qt never sees their
// events, and they wait for Update. Without a pointer on the seat (no device
// at all), the pointer is over no surface of ours.
class WaylandPointer {
public:
    explicit WaylandPointer(wl_display* display);
    ~WaylandPointer();
    WaylandPointer(const WaylandPointer&) = delete;
    WaylandPointer& operator=(const WaylandPointer&) = delete;

    // Takes what the compositor has told of the pointer so far, without
    // asking it anything: it tells of every change unasked, and Qt's reading
    // of the connection brings the news to this queue too. A round trip at
    // every poll would only add wake-ups, Qt's among them. False once the
    // connection is gone.
    bool Update();

    // The surface of ours that the pointer is over, or none; only compared,
    // never used: it may be gone by the time it is looked at.
    const wl_surface* focus() const { return focus_; }
    // Where on it, in surface coordinates.
    double x() const { return x_; }
    double y() const { return y_; }

private:
    struct Events;  // the listeners, which libwayland calls
    void DropPointer();

    wl_display* display_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    unsigned seatName_ = 0;
    wl_pointer* pointer_ = nullptr;
    const wl_surface* focus_ = nullptr;
    double x_ = 0;
    double y_ = 0;
};

}  // namespace mouseover::platform::qt
