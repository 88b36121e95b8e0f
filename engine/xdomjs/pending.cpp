// Stand-ins for the platform layer in builds without it: no key is down and
// no screen is known. They are weak, so that the platform layer's own
// definitions (and tests' fakes) take their place.
#include "html/dom/element.h"
#include "html/view/event.h"
#include "osx/screens.h"

#define PENDING [[gnu::weak]]

// The platform layer's key state: no key is down, no native key is known.
PENDING bool html::event::get_key_state(unsigned) { return false; }
PENDING int16_t html::event_key::keycodes[512];
// The platform layer's screens, for builds without it: none.
PENDING bool html::get_screen_info(int, html::screen_info&) { return false; }
