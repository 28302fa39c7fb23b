/*
 * Acts on an X server through a connection of its own: it fakes input with XTest, finds and
 * measures other programs' windows, and sets up the root window's resources. Xlib buffers
 * requests, so most actions end in XSync, which waits until the server has processed them; that
 * does not mean the program under test has reacted. Window searches go through ClientIn and
 * Property, and rely on the error handler installed by the first XClient to survive windows that
 * vanish midway.
 */
#include "desktops/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace mouseover::x11_testing {

namespace {

// The handler that was in place before IgnoreWindowsGone; it still gets every error but BadWindow.
XErrorHandler xlibHandler = nullptr;

// Other clients' windows come and go while this one walks the tree (a window
// manager's frame, say, going after its client): a window gone by the time
// it is asked about fails that call alone, which says so, rather than ending
// the process as Xlib's own handler does.
int IgnoreWindowsGone(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow) return 0;
    return xlibHandler != nullptr ? xlibHandler(display, error) : 0;
}

}  // namespace

XClient::XClient(const std::string& display, Pace pace)
    : display_(XOpenDisplay(display.empty() ? nullptr : display.c_str())), pace_(pace)
{
    if (display_ == nullptr) throw std::runtime_error("cannot open X display " + display);
    // Xlib's error handler belongs to the whole process, so it is installed once, however many
    // clients are made. A second installation would store IgnoreWindowsGone as its own fallback,
    // and any other error would then recurse without end.
    static const bool handled = [] {
        xlibHandler = XSetErrorHandler(&IgnoreWindowsGone);
        return true;
    }();
    (void)handled;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        // The destructor does not run when the constructor throws, so the connection is closed by
        // hand.
        XCloseDisplay(display_);
        throw std::runtime_error("the X server has no XTest");
    }
}

XClient::~XClient()
{
    XCloseDisplay(display_);
}

void XClient::MovePointer(ScreenPoint p)
{
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(display_, -1, p.x, p.y, CurrentTime);
    XSync(display_, False);
}

void XClient::Pause(std::chrono::milliseconds pause)
{
    if (pause.count() <= 0) return;
    // Sends what is buffered first; otherwise the wait would pass before the server saw the event
    // it is meant to follow. A zero pause returns above without sending, which is why Click, Type,
    // Press and PressChord end in an XSync of their own.
    XSync(display_, False);
    std::this_thread::sleep_for(pause);
}

void XClient::Click(ScreenPoint p)
{
    MovePointer(p);
    Pause(pace_.arrive);
    Button(true);
    Button(false);
    XSync(display_, False);
}

void XClient::Button(bool press)
{
    XTestFakeButtonEvent(display_, Button1, press ? True : False, CurrentTime);
    Pause(pace_.between);
}

void XClient::Key(std::string_view keysym, bool press)
{
    const KeySym sym = XStringToKeysym(std::string(keysym).c_str());
    // A keycode names a key, not a character, and no Shift is added: "A" finds the same key as "a"
    // and types a lowercase letter. Zero means that the name is unknown or that no key carries it.
    const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(display_, sym) : 0;
    if (code == 0) throw std::runtime_error("no key for " + std::string(keysym));
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    Pause(pace_.between);
}

void XClient::Type(std::string_view lowercaseLetters)
{
    for (const char c : lowercaseLetters) {
        // A letter is its own keysym name. That does not hold for all characters: a space is named
        // "space", so " " makes Key throw.
        const std::string sym(1, c);
        Key(sym, true);
        Key(sym, false);
    }
    XSync(display_, False);
}

void XClient::Press(std::string_view keysym)
{
    Key(keysym, true);
    Key(keysym, false);
    XSync(display_, False);
}

void XClient::PressChord(std::string_view modifierKeysym, std::string_view keysym)
{
    // The modifier goes down first and up last, so that both events of the other key happen while
    // it is held.
    Key(modifierKeysym, true);
    Key(keysym, true);
    Key(keysym, false);
    Key(modifierKeysym, false);
    XSync(display_, False);
}

void XClient::RequestClose(XWindow window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib read the data as longs, here the protocol asked for and a time. With an
    // empty event mask the message goes to the client that created the window, which decides
    // whether to close it.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

XWindow XClient::MapWindow(ScreenRect rect)
{
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing or moving the window, so it stands exactly at `rect`.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
    const Window window = XCreateWindow(
        display_, DefaultRootWindow(display_), rect.left, rect.top,
        static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
}

void XClient::DestroyWindow(XWindow window, bool wait)
{
    XDestroyWindow(display_, window);
    if (wait) {
        XSync(display_, False);
    } else {
        // Only sends the request: the window may still exist on return.
        XFlush(display_);
    }
}

std::vector<unsigned long> XClient::Pixels(ScreenRect r)
{
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), r.left, r.top,
                              static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                              AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (image == nullptr) return pixels;
    for (int y = 0; y < r.height; ++y) {
        // Row by row, so pixel (x, y) is at y * width + x: in a rectangle 10 wide, (3, 2) is at
        // index 23.
        for (int x = 0; x < r.width; ++x) pixels.push_back(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return pixels;
}

void XClient::InitThreads()
{
    XInitThreads();
}

// Gives the property's bytes, or nothing if the window lacks it or is gone; a property that exists
// but is empty gives an empty string. The limit of 4096 counts 32-bit units, so at most 16384
// bytes are read. Only the title is compared by content; for the other names callers ask just
// whether the property is there.
std::optional<std::string> XClient::Property(XWindow window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 4096, False,
                           AnyPropertyType, &type, &format, &items, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> value;
    if (type != None) {
        value =
            std::string(reinterpret_cast<char*>(data), items * static_cast<unsigned>(format) / 8);
    }
    XFree(data);
    return value;
}

std::optional<XWindow> XClient::ClientIn(XWindow window)
{
    // A window manager sets WM_STATE on the windows it manages, not on its frames, so this tells a
    // client from the frame around it. The search goes depth first and stops at the first match.
    if (Property(window, "WM_STATE")) return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<XWindow> found;
    for (unsigned i = 0; i < count && !found; ++i) found = ClientIn(children[i]);
    if (children != nullptr) XFree(children);
    return found;
}

std::optional<XWindow> XClient::FindTopLevel(std::string_view title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        return std::nullopt;
    }
    std::optional<XWindow> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        // Skips windows that are unmapped or whose attributes cannot be read.
        if (!XGetWindowAttributes(display_, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        // A window manager puts each client in a frame of its own. Whether
        // one runs is not asked of the root: one that has ended may have left
        // its mark there.
        const XWindow client = ClientIn(children[i]).value_or(children[i]);
        // A missing name equals no title, not even an empty one. XQueryTree lists children from
        // the bottom up, so of several windows with this title the lowest in the stack wins.
        if (Property(client, "_NET_WM_NAME") == title) found = client;
    }
    if (children != nullptr) XFree(children);
    return found;
}

void XClient::SetRootResources(std::string_view resources)
{
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display_, False);
}

bool XClient::WindowManagerRunning()
{
    return Property(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK").has_value();
}

bool XClient::WindowManagerManagesNewWindows()
{
    // A fresh probe is made on each call, because one mapped before the manager was ready might
    // never be taken in. It is left without override_redirect, or the manager would pass it over.
    const Window probe =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display_, probe);
    XSync(display_, False);
    bool managed = false;
    // Waits up to 25 times 20 ms, half a second, before answering false; the caller may try again.
    for (int i = 0; i < 25 && !managed; ++i) {
        managed = Property(probe, "WM_STATE").has_value();
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(display_, probe);
    XSync(display_, False);
    return managed;
}

ScreenRect XClient::RectOf(XWindow window)
{
    Window root = 0, child = 0;
    int x = 0, y = 0, left = 0, top = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth);
    // XGetGeometry's x and y are relative to the parent, which may be a frame, so the window's own
    // corner is translated to the root instead. A client at (1, 20) in a borderless frame at (100,
    // 50) gives left 101 and top 70.
    XTranslateCoordinates(display_, window, root, 0, 0, &left, &top, &child);
    return {left, top, static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace mouseover::x11_testing
