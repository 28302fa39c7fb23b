// Which desktops a test runs on, said beside the test:
//
//   DESKTOP_TEST(Keyboard, TabMovesTheFocus, Needs(kXServer), ChangesWith(kWindowManager | kScale))
//
// The bare X desktop runs every test whose needs it meets. Each other desktop
// of the list (tests/desktops/CMakeLists.txt) adds to it something that can
// change a test's outcome (a window manager, a scale, Wayland, sway) and runs
// only the tests that name what it adds, as a need or as a change. A plain
// TEST needs nothing and changes with nothing: the bare X desktop runs it.
// Run by hand on a desktop that lacks what it needs, a test is skipped with
// the reason.
#pragma once

#include <gtest/gtest.h>

namespace mouseover::desktops {

enum Feature : unsigned {
    // An X server: XTest's keys, X errors, other clients' X windows.
    kXServer = 1u << 0,
    kWayland = 1u << 1,
    // Sway: its tree, the devices of its seat, a pointer between two points.
    kSway = 1u << 2,
    // One that frames and places the window: openbox, sway or mutter.
    kWindowManager = 1u << 3,
    // A frame that Qt draws inside the window's own surface, where the
    // compositor leaves the decorations to it (mutter).
    kFrameInTheWindow = 1u << 4,
    // More than one device pixel to a point.
    kScale = 1u << 5,
};

struct Needs {
    explicit Needs(unsigned f) : features(f) {}
    unsigned features;
};

struct ChangesWith {
    explicit ChangesWith(unsigned f) : features(f) {}
    unsigned features;
};

struct Use {
    Use(Needs n) : needs(n.features) {}
    Use(ChangesWith c) : changesWith(c.features) {}
    Use(Needs n, ChangesWith c) : needs(n.features), changesWith(c.features) {}

    unsigned needs = 0;
    unsigned changesWith = 0;
};

// Notes what test `name` of suite or fixture `suite` asks of its desktop.
bool Declare(const char* suite, const char* name, Use use);

// Called by main after InitGoogleTest. With --this_desktop, gtest's list
// of tests holds just those this desktop runs; otherwise a test whose needs
// this desktop lacks is skipped, with what it lacks.
void KeepToThisDesktop(int argc, char** argv);

}  // namespace mouseover::desktops

#define MOUSEOVER_DESKTOP_USE(suite, name, ...)                              \
    [[maybe_unused]] static const bool mouseover_desktops_##suite##_##name = \
        ::mouseover::desktops::Declare(#suite, #name, [] {                   \
            using namespace ::mouseover::desktops;                           \
            return Use{__VA_ARGS__};                                         \
        }())

#define DESKTOP_TEST(suite, name, ...)               \
    MOUSEOVER_DESKTOP_USE(suite, name, __VA_ARGS__); \
    TEST(suite, name)

#define DESKTOP_TEST_P(fixture, name, ...)             \
    MOUSEOVER_DESKTOP_USE(fixture, name, __VA_ARGS__); \
    TEST_P(fixture, name)
