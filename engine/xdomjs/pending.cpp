// Stand-ins until their parts of the script layer land: the script classes
// of the other script subsystems make no objects (undefined) and find no
// engine objects, and their registrations register nothing.
//
// note: the script classes' stand-ins are weak, so that tests can put fakes
// of those classes in their place.
#include <cstring>
#include "engine/xdomjs/context.h"
#include "engine/xdomjs/global_object.h"
#include "engine/xdomjs/subscription.h"
#include "engine/xdomjs/conv.h"
#include "engine/xdomjs/hruntime.h"
#include "engine/xdomjs/reactor.h"
#include "engine/xdomjs/registration.h"
#include "engine/xdomjs/script_classes.h"
#include "engine/xdomjs/xconsole.h"
#include "engine/xdomjs/xview.h"
#include "html/view/event.h"
#include "html/behaviors/ctl.h"
#include "osx/screens.h"
#include "tool/async/dispatch.h"
#include "tool/debug.h"

#define PENDING [[gnu::weak]]

namespace qjs {

// --- the script classes of the other script subsystems ---------------------


// --- registrations of a document's context ---------------------------------

PENDING void init_debug_module(context&) {}

} // namespace qjs

// The platform layer's key state: no key is down, no native key is known.
PENDING bool html::event::get_key_state(unsigned) { return false; }
PENDING int16_t html::event_key::keycodes[512];
// The platform layer's screens, for builds without it: none.
PENDING bool html::get_screen_info(int, html::screen_info&) { return false; }

