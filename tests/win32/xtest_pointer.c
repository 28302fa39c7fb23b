/* Moves and clicks the X pointer through XTest, the way a user's mouse
 * would, for end-to-end tests of a program under Wine.
 *
 *   xtest_pointer move X Y     pointer to root coordinates X, Y
 *   xtest_pointer click X Y    move there, then press and release button 1
 */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[1], "move") != 0 && strcmp(argv[1], "click") != 0)) {
        fprintf(stderr, "usage: %s move|click X Y\n", argv[0]);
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
    const int x = atoi(argv[2]);
    const int y = atoi(argv[3]);
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    if (strcmp(argv[1], "click") == 0) {
        /* Lets the program see the pointer arrive before the button goes down. */
        usleep(100 * 1000);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        usleep(50 * 1000);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
