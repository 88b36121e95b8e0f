#pragma once
// qjs::context: the script context of one document: one engine context of
// the thread's runtime (whose opaque pointer it is), weak links to its
// document and view, the engine objects that must let go of their script
// values when it goes, and the scratch text of JSX entities.
// todo: the class registration table, script loading and caches, timers,
// console and debugger state come with the document script contexts.
#include "engine/xdomjs/xcontext.h"
#include "html/dom/document.h"
#include "html/view/view.h"
#include "tool/async/dispatch.h"
#include "tool/l2elem.h"
#include "tool/weak.h"

namespace qjs {

class object_proxy;

class context : public xcontext, public html::view_debug_output {
public:
    // Makes an engine context in the calling thread's runtime for the view
    // and document (either may be null); throws std::runtime_error "cannot
    // create context" when the engine cannot. The engine context's last
    // release deletes this object.
    context(html::view* v, html::document* d);
    ~context() override;

    // The context behind an engine context (its opaque pointer); null for an
    // engine context that has none.
    static context* inst(JSContext* ctx);

    html::document* pdoc() const override { return doc.ptr(); }
    html::view* pview() const override { return view_link.ptr(); }
    // The view with a count, or null once it is gone or going.
    tool::handle<html::view> view_handle() const;

    // Lets go of everything script-side: every proxy frees its value, then
    // the engine context is released. Nothing after the first call.
    void destroy();
    // A document replacing this context: the view's debug output is reset
    // when it is this context, then destroy().
    void teardown();

    // As the view's debug output: the line goes to the view's own output.
    void output(unsigned subsystem, unsigned severity, tool::wchars text) override;
    // A context is deleted with its engine context, never by a count.
    void finalize() override {}

    // The proxies of engine values that hold script values of this context.
    // note: on the context's thread only.
    void link(object_proxy* p);
    void unlink(object_proxy* p);

    tool::weak_handle<html::document> doc;
    tool::weak_handle<html::view> view_link;
    // The task queue of the context's thread: work for the context from
    // other threads when no view carries it (a proxy's last release).
    tool::handle<tool::async::dispatch> home_queue;
    tool::ustring entity_text; // what the JSX entity translator answered last

private:
    void free_proxies();
    tool::l2elem<object_proxy> proxies; // the list's sentinel
};

} // namespace qjs
