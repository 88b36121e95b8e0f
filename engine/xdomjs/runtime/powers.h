#pragma once
// The list of what a web page may have: every function, accessor, module
// export, control member and named call a document of lower trust than this
// machine (a network page or frame, and what they load) finds in its realm,
// each row with the reason a web page may have it. Such a realm is built
// from the list: what is not on it is not installed there (keep_listed
// below, the module registrations, the controls' members and named calls),
// so a power the runtime, the shell or a host adds never reaches the
// network unless a row says why it may. A test walks every name a network
// frame can reach and fails on any the list does not hold; a second one
// aims each row at the local page around the frame.
//
// The checks of the rows that act on something stand where each power is:
// may_hold (context.h) for nodes, own_window_ptr_of and
// require_window_change (window_class.h) for what a window does, the
// mounts' reader check (html/dom/mounted_archives.h).
#include <cstdint>
#include "quickjs.h"
#include "tool/slice.h"

namespace qjs {

enum class power_rule : uint8_t {
    // It reaches nothing beyond the caller's own document, realm and trust.
    allowed,
    // Checked on each call: it acts only on what the caller's own document
    // holds (a node of a document of higher trust refuses, `refusal_node`)
    // or, with a `refusal`, only where the caller's document is the window's
    // own (in a frame of a local page it refuses with that text).
    own,
    // Read only: its setter is not installed.
    read,
};

struct power {
    // "global", a class's "X.prototype" or its statics "X", a namespace
    // object ("Clipboard"), a module ("@ostrel"), "import" (the modules
    // import accepts), "xcall" (names behaviors answer through
    // Element.xcall), a control's members by its passport's name ("frame",
    // "plaintext"), or "markup" and "style" (the roads by which markup and
    // styles load more).
    const char* owner;
    const char* name;
    power_rule rule;
    // Why a web page may have it.
    const char* why;
    // What a network frame of a local page meets where an `own` row
    // refuses; null for the node refusal.
    const char* refusal = nullptr;
};

// Every row, grouped by owner.
tool::slice<power> powers();
// The row of the owner's name; null when the list does not hold it.
const power* listed_power(tool::chars owner, tool::chars name);

// Removes from the realm's global object, and from the classes, prototypes
// and namespaces reachable from it, every name the list does not hold
// (the language's own globals stay), and the setters of read-only rows.
void keep_listed(JSContext* ctx);

// The refusals the rows name.
extern const char* const refusal_window;  // "a document of lower trust cannot change the window"
extern const char* const refusal_node;    // "the node belongs to a document of higher trust"
extern const char* const refusal_origin;  // "the node belongs to a document of another origin"
extern const char* const refusal_runtime; // "a document of lower trust cannot change the runtime"
extern const char* const refusal_focus;   // "a document of lower trust moves the focus only within its frame"
extern const char* const refusal_outside; // "a document of lower trust shows nothing outside its frame"

} // namespace qjs
