// Another client of the compositor, as the user's mouse is to the program
// under test: a virtual pointer device (wlr-virtual-pointer-unstable-v1)
// that moves the seat's pointer and presses its buttons.
#pragma once

#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace mouseover::wayland_testing {

// A point of the output layout, in logical pixels.
struct LayoutPoint {
    int x = 0;
    int y = 0;
};

class VirtualPointer {
public:
    // Connects to the compositor at `socket` (a name or a full path) and adds
    // a pointer device to its seat, over a layout of `width` x `height`.
    VirtualPointer(const std::string& socket, int width, int height);
    ~VirtualPointer();

    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Each returns once the compositor has handled it.
    void MoveTo(LayoutPoint p);
    // `p` counted in halves of a logical pixel: the pointer may stand
    // between two pixels, as a real mouse's often does.
    void MoveToHalves(LayoutPoint p);
    void Press();
    void Release();
    void Click(LayoutPoint p);

private:
    void Move(LayoutPoint p, int parts);
    void Button(bool press);
    void Close();
    void Flush();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    int width_;
    int height_;
};

}  // namespace mouseover::wayland_testing
