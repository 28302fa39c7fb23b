// The least a program can do to follow the pointer over named places on X:
// XInput2's raw motion on the root window, and one query of the pointer for
// each such event. It writes "ready" once it listens, then "NAME NS" each time
// the pointer comes into another of the places, NS from CLOCK_MONOTONIC,
// taken before the write.
// Usage: mouseover_xi2_bare_client NAME LEFT TOP WIDTH HEIGHT [NAME LEFT TOP WIDTH HEIGHT]...
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Place {
    std::string name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool Contains(int x, int y) const
    {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

long long MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Place> places;
    for (int i = 1; i + 4 < argc; i += 5) {
        places.push_back({argv[i], std::atoi(argv[i + 1]), std::atoi(argv[i + 2]),
                          std::atoi(argv[i + 3]), std::atoi(argv[i + 4])});
    }
    if (places.empty() || (argc - 1) % 5 != 0) {
        std::fprintf(stderr, "usage: %s NAME LEFT TOP WIDTH HEIGHT...\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        std::fprintf(stderr, "no XInput 2.2\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, root, &mask, 1);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);

    const Place* current = nullptr;
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.xcookie.type != GenericEvent || e.xcookie.extension != opcode) continue;
        Window rootReturn = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int buttons = 0;
        XQueryPointer(display, root, &rootReturn, &child, &x, &y, &windowX, &windowY, &buttons);
        const Place* now = nullptr;
        for (const Place& place : places) {
            if (place.Contains(x, y)) now = &place;
        }
        if (now == current) continue;
        current = now;
        if (now == nullptr) continue;
        const long long noticed = MonotonicNs();
        std::printf("%s %lld\n", now->name.c_str(), noticed);
        std::fflush(stdout);
    }
}
