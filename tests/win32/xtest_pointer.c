/* Moves and clicks the X pointer and presses keys through XTest, the way a
 * user's mouse and keyboard would, for end-to-end tests of a program under
 * Wine.
 *
 *   xtest_pointer move X Y      pointer to root coordinates X, Y
 *   xtest_pointer click X Y     move there, then press and release button 1
 *   xtest_pointer key KEY...    press and release each key in turn: a keysym
 *                               name (Tab, Return, a), "shift+" before it to
 *                               hold Shift down meanwhile
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int pointer(Display* display, const char* verb, int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    if (strcmp(verb, "click") == 0) {
        /* Lets the program see the pointer arrive before the button goes down. */
        usleep(100 * 1000);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        usleep(50 * 1000);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XSync(display, False);
    return 0;
}

static void press(Display* display, KeyCode code, Bool down)
{
    XTestFakeKeyEvent(display, code, down, CurrentTime);
    XSync(display, False);
    /* At a typist's pace rather than all at once. */
    usleep(30 * 1000);
}

static int keys(Display* display, int count, char** names)
{
    const KeyCode shift = XKeysymToKeycode(display, XStringToKeysym("Shift_L"));
    for (int i = 0; i < count; ++i) {
        const char* name = names[i];
        const Bool shifted = strncmp(name, "shift+", 6) == 0;
        if (shifted) name += 6;
        const KeySym symbol = XStringToKeysym(name);
        const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
        if (code == 0 || (shifted && shift == 0)) {
            fprintf(stderr, "xtest_pointer: no key '%s' on this keyboard\n", names[i]);
            return 1;
        }
        if (shifted) press(display, shift, True);
        press(display, code, True);
        press(display, code, False);
        if (shifted) press(display, shift, False);
    }
    return 0;
}

int main(int argc, char** argv)
{
    const Bool isPointer =
        argc == 4 && (strcmp(argv[1], "move") == 0 || strcmp(argv[1], "click") == 0);
    const Bool isKeys = argc >= 3 && strcmp(argv[1], "key") == 0;
    if (!isPointer && !isKeys) {
        fprintf(stderr, "usage: %s move|click X Y | key KEY...\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xtest_pointer: cannot open the display\n");
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "xtest_pointer: the X server has no XTest\n");
        return 1;
    }
    const int status = isKeys ? keys(display, argc - 2, argv + 2)
                              : pointer(display, argv[1], atoi(argv[2]), atoi(argv[3]));
    XCloseDisplay(display);
    return status;
}
