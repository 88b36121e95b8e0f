#pragma once
// The table of powers: every function, accessor and module export the script
// layer gives a document, with what a document of lower trust may do with it
// (a network frame of a local page, a network window). The checks stand where
// each power is: refuse_without and may_hold (context.h) for the features and
// for nodes, own_window_ptr_of and require_window_change (window_class.h) for
// what a window does, the mounts' reader check (html/dom/mounted_archives.h).
// A test walks every name a network frame can reach and meets each row's
// rule, so a power added without a row fails it.
#include <cstdint>
#include "tool/slice.h"

namespace qjs {

enum class power_rule : uint8_t {
    // Any document may use it: it reaches nothing beyond the caller's own
    // document, realm and trust.
    allowed,
    // Only on what the caller's own document holds: a node of a document of
    // higher trust (one a local page took over) refuses, as does what would
    // change another document.
    own,
    // Refused: without the feature the refusal names, or to a script of lower
    // trust than the window's document.
    refused,
};

struct power {
    // "global", a class's "X.prototype" or its statics "X", a namespace
    // object ("Clipboard", "@sys.fs"), a module ("@env") or "xcall" (names a
    // behavior answers through Element.xcall and Window.xcall).
    const char* owner;
    const char* name;
    power_rule rule;
    // What a network frame of a local page meets for a refused power.
    const char* refusal = nullptr;
};

// Every row, grouped by owner.
tool::slice<power> powers();

// The refusals the rows name.
extern const char* const refusal_window;  // "a document of lower trust cannot change the window"
extern const char* const refusal_node;    // "the node belongs to a document of higher trust"
extern const char* const refusal_runtime; // "a document of lower trust cannot change the runtime"
extern const char* const refusal_focus;   // "a document of lower trust moves the focus only within its frame"
extern const char* const refusal_outside; // "a document of lower trust shows nothing outside its frame"

} // namespace qjs
