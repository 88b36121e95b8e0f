#include "tests/platform/gtk/xtest_input.h"
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <unistd.h>
#include <chrono>

namespace gtk_test {

namespace {

using clock_type = std::chrono::steady_clock;

// The loop turns until `done` or the time is up.
template <class Done> bool turn_for(const std::function<void()>& turn, int ms, Done done) {
    const auto end = clock_type::now() + std::chrono::milliseconds(ms);
    while (!done() && clock_type::now() < end) turn();
    return done();
}

// GDK's own copy of the keymap has the key symbol on this key code.
bool gdk_knows(Display* d, unsigned long keysym, unsigned code) {
    GdkDisplay* gd = gdk_x11_lookup_xdisplay(d);
    if (!gd) return true; // no GDK on this connection: Xlib's copy is all there is
    GdkKeymapKey* keys = nullptr;
    int n = 0;
    bool found = false;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gd), guint(keysym), &keys, &n))
        for (int i = 0; i < n; ++i) found |= keys[i].keycode == code;
    g_free(keys);
    return found;
}

// Characters of UTF-8 text; a malformed byte stands for itself.
std::u32string decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += size_t(n);
    }
    return out;
}

} // namespace

unsigned long keysym_of(char32_t c) {
    switch (c) {
    case U'\n': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    default: break;
    }
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return c;
    return 0x01000000ul | c;
}

xtest_input::xtest_input(Display* d, std::function<void()> t) : dpy(d), turn(std::move(t)) {
    if (!dpy) return;
    int event_base, error_base, major, minor;
    has_xtest = XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor);
    XDisplayKeycodes(dpy, &min_code, &max_code);
}

xtest_input::~xtest_input() {
    if (!dpy || lent_codes.empty()) return;
    for (const lent& l : lent_codes) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(dpy, int(l.code), 1, &none, 1);
    }
    XSync(dpy, False);
    if (turn) turn_for(turn, 2000, [&] { return !gdk_knows(dpy, lent_codes.back().keysym, lent_codes.back().code); });
}

unsigned xtest_input::keycode_for(unsigned long keysym, bool& shifted) {
    shifted = false;
    for (const lent& l : lent_codes)
        if (l.keysym == keysym) return l.code;
    if (KeyCode code = XKeysymToKeycode(dpy, keysym)) {
        shifted = XkbKeycodeToKeysym(dpy, code, 0, 0) != keysym && XkbKeycodeToKeysym(dpy, code, 0, 1) == keysym;
        return code;
    }
    // A key code with no symbol at all, from the top down, takes the symbol
    // as its only one.
    int per = 0;
    KeySym* map = XGetKeyboardMapping(dpy, KeyCode(min_code), max_code - min_code + 1, &per);
    if (!map) return 0;
    unsigned spare = 0;
    for (int code = max_code; code >= min_code && !spare; --code) {
        bool empty = true;
        for (int k = 0; k < per; ++k) empty &= map[(code - min_code) * per + k] == NoSymbol;
        bool taken = false;
        for (const lent& l : lent_codes) taken |= l.code == unsigned(code);
        if (empty && !taken) spare = unsigned(code);
    }
    XFree(map);
    if (!spare) return 0;
    KeySym sym = keysym;
    XChangeKeyboardMapping(dpy, int(spare), 1, &sym, 1);
    XSync(dpy, False);
    lent_codes.push_back({spare, keysym});
    // The server tells every client of the new mapping; GDK reads its keys
    // with the new one only after it handled that.
    turn_for(turn, 3000, [&] { return gdk_knows(dpy, keysym, spare); });
    return spare;
}

void xtest_input::fake_key(unsigned code, bool down) {
    XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
    XFlush(dpy);
}

void xtest_input::press(unsigned long keysym) {
    bool shifted;
    if (unsigned code = keycode_for(keysym, shifted)) fake_key(code, true);
}

void xtest_input::release(unsigned long keysym) {
    bool shifted;
    if (unsigned code = keycode_for(keysym, shifted)) fake_key(code, false);
}

void xtest_input::key(unsigned long keysym, std::initializer_list<unsigned long> modifiers) {
    for (unsigned long m : modifiers) press(m);
    press(keysym);
    release(keysym);
    for (auto m = modifiers.end(); m != modifiers.begin();) release(*--m);
    settle();
}

void xtest_input::type(std::string_view utf8) {
    for (char32_t c : decode(utf8)) {
        const unsigned long sym = keysym_of(c);
        bool shifted;
        const unsigned code = keycode_for(sym, shifted);
        if (!code) continue;
        if (shifted) press(XK_Shift_L);
        fake_key(code, true);
        fake_key(code, false);
        if (shifted) release(XK_Shift_L);
    }
    settle();
}

void xtest_input::move(int x, int y) {
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XFlush(dpy);
}

void xtest_input::button(unsigned b, bool down) {
    XTestFakeButtonEvent(dpy, b, down ? True : False, CurrentTime);
    XFlush(dpy);
}

void xtest_input::click(int x, int y, unsigned b, int count, int gap_ms) {
    move(x, y);
    for (int i = 0; i < count; ++i) {
        if (i) usleep(useconds_t(gap_ms) * 1000);
        button(b, true);
        button(b, false);
    }
    settle();
}

void xtest_input::drag(int fx, int fy, int tx, int ty, int steps) {
    move(fx, fy);
    button(1, true);
    for (int i = 1; i <= steps; ++i) move(fx + (tx - fx) * i / steps, fy + (ty - fy) * i / steps);
    button(1, false);
    settle();
}

void xtest_input::wheel(int x, int y, int notches) {
    move(x, y);
    const unsigned b = notches > 0 ? 4 : 5;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        button(b, true);
        button(b, false);
    }
    settle();
}

void xtest_input::settle() {
    // Once the server answered, every event it made for the requests before
    // is in Xlib's queue; the loop then turns until that and GDK's queue are
    // empty for a few turns in a row (handlers may post more).
    XSync(dpy, False);
    int quiet = 0;
    turn_for(turn, 3000, [&] {
        if (XPending(dpy) || gdk_events_pending()) quiet = 0;
        else ++quiet;
        return quiet >= 3;
    });
}

} // namespace gtk_test
