#pragma once
// qjs::xview: the script-enabled view, the layer between the document view and
// the platform view. todo: the script runtime fills in the script handlers; so
// far it is a shell over html::view with what the host API and the platform
// view ask of it.
#include <functional>
#include "html/view/event_table.h" // the global records are destroyed with the view
#include "html/view/event_target.h"
#include "html/view/view.h"
#include "tool/array.h"
#include "tool/slice.h"
#include "tool/string.h"
#include "tool/value.h"

struct JSContext;

namespace qjs {

// As an event target its list holds the document-wide subscriptions.
class xview : public html::view, public html::event_target {
public:
    xview() = default;
    explicit xview(const html::window_params& params) : html::view(params) {}

    // Document-wide subscriptions owned by the element go with it.
    void on_element_removing(html::element* el) override;
    // Synchronous script dispatches running now (element and window
    // dispatchEvent share the count).
    int event_dispatch_depth = 0;

    // A registered system hot key was pressed; false drops it from the
    // window's table. todo: the script layer runs the key's action.
    virtual bool handle_hotkey(uint64_t id, tool::resource* action) { return false; }

    // Runs first in every new document of a script-enabled view (engine
    // option 13); empty for none.
    static tool::string init_script;

    // Script variables by dotted path ("a.b.c") in the document's global
    // object; false when the path or the document's script context is
    // missing. todo: the script runtime; until then both answer false.
    virtual bool set_variable(tool::chars path, const tool::value& v);
    virtual bool get_variable(tool::chars path, tool::value& out);

    tool::string home_url; // the host's home-URL setting; nothing in the engine reads it

    // Registers the Window class in the engine context.
    static void init_class(JSContext* ctx);
    // Evaluates the source (as a module or a classic script) in the
    // document's context under the file name url, counting lines from
    // first_line; an exception is reported, the result dropped. Nothing
    // without a context.
    static void run(tool::handle<html::document> doc, tool::chars source, tool::chars url, bool module,
                    int first_line);
};

// Calls the global script function of the view's document by name / evaluates
// the text there; the result (or the error string) goes to `out`. False when
// the view has no script context. todo: the script runtime; false until then.
bool call(xview* v, tool::chars name, unsigned argc, const tool::value* argv, tool::value& out);
bool eval(xview* v, tool::chars text, tool::value& out);

// How a window-less run reads the bytes of a URL: false when it does not know
// the URL. The view's bootstrap loader has this form.
using url_loader = std::function<bool(tool::chars url, tool::array<unsigned char>& out)>;

// Runs a window-less script application from the URL, reading its bytes with
// the loader first; answers the application's exit code.
int run(const tool::string& url, url_loader loader);

// One beat of the calling thread's script runtime, run once per turn of the
// application loop: the thread's posted tasks and at most 16 non-blocking
// passes of its libuv loop. todo: pending script jobs once the runtime
// exists. Answers whether work is pending.
bool heartbeat();

// Registers the "reactor" behavior. todo: the reactor.
void init_reactor();

} // namespace qjs
