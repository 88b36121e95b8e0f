// A document's script context: one per document, what every context gets in
// which order, its services, and its teardown with the document's slot.
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/runtime/xconsole.h"
#include "html/dom/text.h"

namespace xdomjs_test {
namespace {

using script_context = document_test;

// Creates the context through the fixture's load, then asks for it again by each route. The
// runtime's variables are set on both sides of the load to show that a context takes them over
// when it is made.
TEST_F(script_context, one_per_document_with_every_registration_once_in_order) {
    qjs::hruntime::current().set_global_variable(tool::chars("before"), tool::value(7));
    load("<p>x</p>");
    qjs::hruntime::current().set_global_variable(tool::chars("after"), tool::value(8));
    // Asking again for the same document must answer the existing context; a second one would
    // repeat the registration checked below.
    EXPECT_EQ(qjs::context::create(w.get(), w->doc()), cx);
    EXPECT_EQ(qjs::context::inst(w->doc()), cx);
    EXPECT_EQ(qjs::context::inst(ctx), cx);
    EXPECT_EQ(qjs::document_of(ctx), w->doc());
    EXPECT_EQ(qjs::view_of(ctx), w.get());

    const std::vector<std::string> order = {
        "js_init_module_storage @storage",
    };
    EXPECT_EQ(registrations, order);

    // Node, Element, Event, Document, Graphics and the unit classes are the real ones.
    EXPECT_EQ(eval_text("typeof Node + typeof Element + typeof Event + typeof Document + typeof Window"),
              "functionfunctionfunctionfunctionfunction");
    // Path2D is the very same constructor as Graphics.Path, not a second class of equal shape.
    EXPECT_EQ(eval_text("typeof Graphics + typeof Graphics.Path + (Path2D === Graphics.Path)"),
              "functionfunctiontrue");
    EXPECT_EQ(eval_text("typeof Element.Style + typeof Element.State"), "functionfunction");
    EXPECT_EQ(eval_text("typeof Clipboard.read"), "function");
    EXPECT_EQ(eval_text("typeof Length + typeof Angle + typeof Duration"), "functionfunctionfunction");
    EXPECT_EQ(eval_text("typeof Intl.Collator + (1).toLocaleString.length"), "function0");
    EXPECT_EQ(eval_text("before"), "7");
    // This variable was set after the context was made, so the context never sees it.
    EXPECT_EQ(eval_text("typeof after"), "undefined");
    EXPECT_EQ(eval_text("JSON.stringify(data)"), "{}");
    EXPECT_EQ(eval_text("location.href"), "file:///app/index.htm");
    EXPECT_EQ(eval_text("typeof navigator + typeof printf + typeof scanf"), "objectfunctionfunction");
    qjs::hvalue console = eval("console");
    // The console object carries the shared native console, not one made for this context.
    EXPECT_EQ(JS_GetOpaque(console.get(), qjs::Console_class_id), qjs::xconsole::shared());
    // The variables belong to the runtime, which outlives this document, and would turn up in
    // contexts that later tests make.
    qjs::hruntime::current().globals.clear();
}

// Constructors keep the shape their kind of class gives them, whichever
// owner holds them: name, declared length, how they may be called and the
// flags of the property that holds them.
TEST_F(script_context, constructors_keep_the_shape_of_their_kind) {
    load("<p>x</p>");
    // The helper joins name, declared length, the outcome of a call without new, and the writable,
    // enumerable and configurable flags. The outcome is the error's message, or "callable" if
    // nothing was thrown.
    eval("globalThis.shape = (owner, key) => { const c = owner[key], d = Object.getOwnPropertyDescriptor(owner, key);"
         " let call = 'callable'; try { c(); } catch (e) { call = e.message; }"
         " return [c.name, c.length, call, d.writable, d.enumerable, d.configurable].join(); }");
    // The holder decides the flags and not the name: Path sits on Graphics as an ordinary writable
    // property but calls itself GraphicsPath. Color's row ends in "true true": the first is its
    // configurable flag, the second says that the global Color is the same object.
    const std::pair<const char*, const char*> cases[] = {
        {"shape(globalThis, 'Graphics')", "Graphics,2,must be called with new,false,false,true"},
        {"shape(Graphics, 'Path')", "GraphicsPath,2,must be called with new,true,true,true"},
        {"shape(Graphics, 'Brush')", "Brush,2,must be called with new,true,true,true"},
        {"shape(Graphics, 'Color') + ' ' + (Color === Graphics.Color)", "Color,4,callable,false,false,true true"},
        {"shape(Graphics, 'Point')", "Point,2,callable,false,false,true"},
        {"shape(globalThis, 'Length')", "Length,2,must be called with new,false,false,true"},
        {"shape(Intl, 'NumberFormat')", "NumberFormat,2,must be called with new,false,false,true"},
        {"shape(Intl, 'Collator')", "Collator,2,callable,false,false,true"},
        {"shape(globalThis, 'NodeList')", "NodeList,2,illegal constructor,true,false,true"},
        {"shape(globalThis, 'Window')", "Window,2,must be called with new,false,false,true"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval_text(c.first), c.second) << c.first;
}

// The engine's big numbers and script-made operator sets reach every
// document's scripts, next to the unit classes' own operators.
TEST_F(script_context, big_numbers_and_operators_are_registered) {
    load("<p>x</p>");
    EXPECT_EQ(eval_text("[typeof BigFloat, typeof BigFloatEnv, typeof BigDecimal, typeof Operators].join()"),
              "function,function,function,function");
    // Decimal arithmetic is exact here: 0.1 + 0.2 gives 0.3, where ordinary numbers give
    // 0.30000000000000004.
    EXPECT_EQ(eval_text("String(BigFloat(1) / 3) + ' ' + (BigDecimal('0.1') + BigDecimal('0.2'))"),
              "0.3333333333333333333333333333333333 0.3");
    // One expression uses a script-made operator set and the built-in one for lengths, so neither
    // may displace the other: 2 + 3 goes through P's own "+", and 1px + 2px stays a length.
    EXPECT_EQ(eval_text("class P extends Operators({'+'(a, b) { return new P(a.v + b.v); }}) {"
                        "  constructor(v) { super(); this.v = v; } }"
                        "[(new P(2) + new P(3)).v, 1px + 2px].join(' ')"),
              "5 3px");
}

TEST_F(script_context, timer_ids_count_per_context) {
    load("<p>x</p>");
    EXPECT_EQ(cx->next_timer_id(), 1);
    // The free function draws from the same counter as the method, so it continues with 2.
    EXPECT_EQ(qjs::next_timer_id_of(ctx), 2);

    tool::handle<html::document> other(new html::document(tool::string("file:///app/other.htm")));
    // The window is the same as the first context's, so a count that starts at 1 again shows that
    // the ids belong to the context and not to the window.
    qjs::context* second = qjs::context::create(w.get(), other);
    EXPECT_NE(second, cx);
    EXPECT_EQ(second->next_timer_id(), 1);
    // Tears the second context down while the window it was made for still exists.
    other->script_context = nullptr;
}

TEST_F(script_context, a_failing_registration_leaves_the_document_without_context) {
    // The page is loaded through the window directly, so that the create call below is the
    // document's first and runs the registrations.
    w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>("<p>x</p>"), 8), tool::string("file:///app/a.htm"));
    // Makes the faked storage registration throw. The flag is global and has to be reset right
    // after the call, or contexts made later would fail as well.
    fail_storage_registration = true;
    EXPECT_THROW(qjs::context::create(w.get(), w->doc()), std::runtime_error);
    fail_storage_registration = false;
    // The exception must leave nothing in the slot; otherwise inst would hand out a context that
    // was only partly set up.
    EXPECT_FALSE(w->doc()->script_context);
    EXPECT_EQ(qjs::context::inst(w->doc()), nullptr);
}

TEST_F(script_context, letting_go_of_the_slot_tears_the_context_down) {
    load("<p>x</p>");
    qjs::hcontext kept(ctx); // keeps the engine context (and so the object) alive
    // The window now points at the context as its output, a link that teardown has to cut.
    w->set_debug_output(cx);
    tool::handle<html::text> made(new html::text(tool::wchars(u"t", 1)));
    cx->add_detached_node(made);
    // A detached node still finds its document, through the holder that the context puts it under.
    EXPECT_EQ(made->owner_doc(), w->doc());

    w->doc()->script_context = nullptr;
    // The object is still there to be read because the engine context is kept above; its own
    // pointer to that context is already cleared.
    EXPECT_EQ(cx->ctx, nullptr);
    EXPECT_FALSE(w->console_output);
    EXPECT_EQ(made->parent_element(), nullptr); // the holder strayed
    // Reports after the window closed print nothing.
    qjs::hvalue e(JS_NewString(kept.get(), "late"));
    // The engine context still works and can make strings, but there is no view to report to, so
    // the call answers a fixed text.
    EXPECT_EQ(tool::string(qjs::xcontext(kept.get()).report_exception(e.get())),
              tool::string("opeartion on already closed window"));
    EXPECT_TRUE(out->lines.empty());
}

TEST_F(script_context, jobs_left_by_a_call_ask_the_view_for_idle_time) {
    load("<p>x</p>");
    // Loading may already have asked for idle time, so the checks compare with this count and not
    // with zero.
    int before = w->idle_requests;
    qjs::xcontext(ctx).check_pending_job_status();
    EXPECT_EQ(w->idle_requests, before); // nothing pending
    eval("Promise.resolve().then(() => {})");
    qjs::xcontext(ctx).check_pending_job_status();
    EXPECT_EQ(w->idle_requests, before + 1);
    // Runs the promise job queued above, so that it is not left pending when the test ends.
    run_jobs();
}

TEST_F(script_context, typed_arrays_are_copies_of_the_bytes) {
    load("<p>x</p>");
    const unsigned char bytes[] = {1, 2, 3};
    // Two arrays are made from the same bytes. The script writes 9 into the first and still reads
    // 1 from the second, which would fail if they shared storage.
    qjs::hvalue a(cx->make_Uint8Array(tool::bytes(bytes, 3)));
    qjs::hvalue b(cx->make_Uint8Array(tool::bytes(bytes, 3)));
    qjs::hvalue c(cx->make_Uint8ClampedArray(tool::bytes(bytes, 3)));
    qjs::hvalue check = eval("(a, b, c) => { a[0] = 9; return [a instanceof Uint8Array, b[0], "
                             "c instanceof Uint8ClampedArray, c.length].join(); }");
    // The call borrows its arguments; the holders keep ownership and release them at the end of
    // the test.
    JSValue args[3] = {a.get(), b.get(), c.get()};
    qjs::hvalue r(JS_Call(ctx, check.get(), JS_UNDEFINED, 3, args));
    EXPECT_EQ(text(r.get()), "true,1,true,3");
}

TEST_F(script_context, binding_errors_raise_their_kinds) {
    load("<p>x</p>");
    const struct {
        const qjs::om::error& error;
        const char* name;
    } cases[] = {
        {qjs::om::type_error("bad %s"), "TypeError"},
        {qjs::om::range_error("bad %s"), "RangeError"},
        {qjs::om::assertion_error("bad %s"), "Assertion failed"},
    };
    for (const auto& c : cases) {
        // Raising answers the exception marker and leaves the error pending. Fetching it on the
        // next line also clears it, so that the following round starts without one.
        EXPECT_TRUE(JS_IsException(c.error.raise(ctx)));
        qjs::hvalue e(JS_GetException(ctx));
        qjs::hvalue name(JS_GetPropertyStr(ctx, e.get(), "name")), message(JS_GetPropertyStr(ctx, e.get(), "message"));
        EXPECT_EQ(text(name.get()), c.name);
        EXPECT_EQ(text(message.get()), "bad %s"); // the message is never a format
    }
}

} // namespace
} // namespace xdomjs_test
