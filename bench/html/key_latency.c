/* key_latency X Y KEYS GAP_MS: what a user waits for a key to show. Clicks at
 * the screen point X,Y (on a line of an editor, near its start, so the caret
 * goes there), then types KEYS letters through the XTest extension, GAP_MS
 * apart, and for each prints the milliseconds from the key's press until the
 * screen strip to the right of the caret (Y-7 to Y+7, X+12 to X+412) changes:
 * the letter pushes the rest of the line along. The strip leaves the caret
 * out, so its blinking is not taken for the letter. Gives up on a key after
 * 10 s (prints -1).
 *   cc -O2 -o key_latency key_latency.c -lX11 -lXtst */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int same(XImage* a, XImage* b) {
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x)
            if (XGetPixel(a, x, y) != XGetPixel(b, x, y)) return 0;
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: key_latency X Y KEYS GAP_MS\n");
        return 2;
    }
    int x = atoi(argv[1]), y = atoi(argv[2]), keys = atoi(argv[3]), gap = atoi(argv[4]);
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "key_latency: no display\n");
        return 2;
    }
    Window root = DefaultRootWindow(d);
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    usleep(1000 * 1000);
    KeyCode code = XKeysymToKeycode(d, XK_k);
    const int sx = x + 12, sy = y - 7, sw = 400, sh = 14;
    for (int k = 0; k < keys; ++k) {
        XImage* before = XGetImage(d, root, sx, sy, sw, sh, AllPlanes, ZPixmap);
        double start = now_ms(), shown = -1;
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XSync(d, False);
        while (now_ms() - start < 10000) {
            XImage* img = XGetImage(d, root, sx, sy, sw, sh, AllPlanes, ZPixmap);
            int changed = !same(before, img);
            XDestroyImage(img);
            if (changed) {
                shown = now_ms() - start;
                break;
            }
            usleep(500);
        }
        XDestroyImage(before);
        printf("%s%.1f", k ? " " : "", shown);
        fflush(stdout);
        usleep(gap * 1000);
    }
    printf("\n");
    XCloseDisplay(d);
    return 0;
}
