// The XTest client for scripts that drive a program by hand:
//
//   mouseover_xtest move X Y      the pointer to root coordinates X, Y
//   mouseover_xtest click X Y     there, then button 1 pressed and released
//   mouseover_xtest key KEY...    each key pressed and released in turn: an X
//                                 keysym name, "shift+" before it to hold
//                                 Shift down meanwhile
//
// At the pace a program under Wine needs.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "desktops/x_client.h"

int main(int argc, char** argv)
{
    using namespace mouseover::x11_testing;
    const std::string verb = argc > 1 ? argv[1] : "";
    const bool pointer = argc == 4 && (verb == "move" || verb == "click");
    if (!pointer && !(argc >= 3 && verb == "key")) {
        std::fprintf(stderr, "usage: %s move|click X Y | key KEY...\n", argv[0]);
        return 2;
    }
    try {
        XClient hand({}, kWinePace);
        if (pointer) {
            const ScreenPoint p{std::atoi(argv[2]), std::atoi(argv[3])};
            verb == "move" ? hand.MovePointer(p) : hand.Click(p);
            return 0;
        }
        for (int i = 2; i < argc; ++i) {
            const std::string key = argv[i];
            if (key.starts_with("shift+")) {
                hand.PressChord("Shift_L", key.substr(6));
            } else {
                hand.Press(key);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mouseover_xtest: %s\n", e.what());
        return 1;
    }
    return 0;
}
