#pragma once
// Keys and the pointer as a person works them: events made by the X server
// itself through the XTest extension, so they reach the window the way a
// keyboard's and a mouse's do (GDK's key handling and input method, the X
// server's focus and pointer grabs, server time stamps), unlike events sent
// to one window by a client.
#include <X11/Xlib.h>
#include <functional>
#include <string_view>
#include <vector>

namespace gtk_test {

class xtest_input {
public:
    // Drives the server of `d`; `turn` turns the program's loop once.
    xtest_input(Display* d, std::function<void()> turn);
    // Gives back the key codes lent to characters the keymap lacked.
    ~xtest_input();
    xtest_input(const xtest_input&) = delete;
    xtest_input& operator=(const xtest_input&) = delete;

    // False when the server has no XTest.
    explicit operator bool() const { return dpy && has_xtest; }

    // --- Keys, by key symbol (XK_*). Modifiers are key symbols pressed before
    // and released after, as Shift_L or Control_L.
    void press(unsigned long keysym);
    void release(unsigned long keysym);
    void key(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {});
    // Each character of the UTF-8 text as the key that makes it, with Shift
    // where the keymap puts it on the shifted level. A character no key makes
    // ("é", "☕" on a US keymap) gets a spare key code mapped to it first, as
    // xmodmap would.
    void type(std::string_view utf8);

    // --- The pointer, in screen coordinates.
    void move(int x, int y);
    void button(unsigned b, bool down);
    // `count` presses and releases of the button at (x, y), `gap_ms` apart:
    // two or three close together make a double or triple click.
    void click(int x, int y, unsigned b = 1, int count = 1, int gap_ms = 40);
    // A press at `from`, `steps` moves to `to` with the button held, a release there.
    void drag(int fx, int fy, int tx, int ty, int steps = 8);
    // Wheel notches at (x, y): positive up, negative down.
    void wheel(int x, int y, int notches);

    // Waits (bounded) until the server has made every event asked for and the
    // loop has handled all that reached this program.
    void settle();

private:
    unsigned keycode_for(unsigned long keysym, bool& shifted);
    void fake_key(unsigned code, bool down);

    Display* dpy = nullptr;
    std::function<void()> turn;
    bool has_xtest = false;
    int min_code = 8, max_code = 255;
    struct lent {
        unsigned code;
        unsigned long keysym;
    };
    std::vector<lent> lent_codes; // spare key codes given a symbol, in order
};

// Key symbols of characters: Latin-1 as itself, the rest as Unicode key symbols.
unsigned long keysym_of(char32_t c);

} // namespace gtk_test
