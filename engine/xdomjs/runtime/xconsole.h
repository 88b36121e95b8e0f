#pragma once
// qjs::xconsole: the native part of the script console. One instance serves
// every context of the process; each context's global "console" is an object
// of the Console class over it. The Console class (its methods and
// registration) fills in the script side.
#include "quickjs.h"
#include "tool/resource.h"

namespace qjs {

class xconsole : public tool::resource {
public:
    // The process-wide console, made on first use; it lives to the end of the
    // process.
    static xconsole* shared();
    // Registers the Console class in the engine context.
    static void init_class(JSContext* ctx);
};

// The Console class; 0 until it is registered. A Console object's opaque
// pointer holds one reference to an xconsole.
extern JSClassID Console_class_id;

} // namespace qjs
