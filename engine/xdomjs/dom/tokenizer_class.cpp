// The Tokenizer class: markup and code tokenizers over an element's text for
// syntax colouring, nesting with push and pop, token ranges, and the static
// Tokenizer.elementType.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/tokenizer.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/xcontext.h"
#include "html/dom/tag.h"
#include "tool/wildcard.h"

namespace qjs {

// --- the script class --------------------------------------------------------

JSClassID Tokenizer_class_id;

namespace {

// The pointer is borrowed: the object owns one reference, taken in set_active. Null comes back for
// an object of another class, so callers test it before use.
xtokenizer* tokenizer_of(JSValueConst self) {
    return static_cast<xtokenizer*>(JS_GetOpaque(self, Tokenizer_class_id));
}

// Gives back the object's one reference. Outer tokenizers and the stream are held by handles
// inside the tokenizer and go with it unless something else holds them.
void tokenizer_finalizer(JSRuntime*, JSValue obj) {
    if (xtokenizer* t = tokenizer_of(obj)) t->release();
}

// The object now refers to `t` in place of its tokenizer.
void set_active(JSValueConst self, xtokenizer* t) {
    xtokenizer* old = tokenizer_of(self);
    // The new reference is taken before the old one is dropped. On pop, `t` may be held only by
    // the old tokenizer's parent handle, and releasing that one first would destroy `t` as well.
    t->add_ref();
    JS_SetOpaque(self, t);
    if (old) old->release();
}

// The result is not yet owned by anyone; both callers put it into a handle at once.
xtokenizer* make_tokenizer(bool markup, element_xtok_stream* stream, xtokenizer* parent) {
    if (markup) return new xtokenizer_markup(stream, parent);
    return new xtokenizer_source(stream, parent);
}


JSValue tokenizer_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        if (argc < 1 || JS_IsNull(argv[0]) || JS_IsUndefined(argv[0])) throw om::type_error("not a DOM element");
        html::element* el = conv<html::element*>::unwrap(ctx, argv[0]);
        if (!el) throw om::type_error("not a DOM element");
        tool::string type = defined_string_arg(ctx, argc, argv, 1);
        tool::chars t = type.chars();
        bool markup;
        if (!tool::wildcard_match(t, "text/htm*") || t == "text/svg" || !tool::wildcard_match(t, "text/xml*"))
            markup = true;
        else if (!tool::wildcard_match(t, "text/*") || !tool::wildcard_match(t, "*/json") ||
                 !tool::wildcard_match(t, "*script") || !tool::wildcard_match(t, "application/*"))
            markup = false;
        else
            throw om::type_error("not supported mime type");
        // One stream serves the whole stack of tokenizers on this object, since push passes the
        // same one on.
        tool::handle<element_xtok_stream> stream(new element_xtok_stream(el));
        // A null parent marks the bottom of the stack, which pop never removes.
        tool::handle<xtokenizer> tok(make_tokenizer(markup, stream.get(), nullptr));
        JSValue obj = new_empty_object(ctx, new_target, Tokenizer_class_id);
        // Nothing has been attached yet, so on failure the two handles free the stream and the
        // tokenizer.
        if (JS_IsException(obj)) return obj;
        set_active(obj, tok.get());
        return obj;
    });
}

// Puts a tokenizer of the other kind on top of the active one. It reads on from the stream's
// current position, and the script keeps using the same object, which is also the result.
JSValue tokenizer_push(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    xtokenizer* active = tokenizer_of(self);
    if (!active) return JS_FALSE;
    return guarded(ctx, [&]() -> JSValue {
        tool::string type = defined_string_arg(ctx, argc, argv, 0);
        tool::string terminator = defined_string_arg(ctx, argc, argv, 1);
        // The match is exact and everything else means code: "text/htm" gives a code tokenizer
        // here, and no type is refused as unsupported.
        bool markup = is_markup(type.chars());
        // The two checks make the kinds alternate up the stack: markup, code, markup and so on.
        if (markup && active->is_markup_tokenizer()) throw om::type_error("already is a markup tokenizer");
        if (!markup && active->is_code_tokenizer()) throw om::type_error("already is a code tokenizer");
        tool::handle<xtokenizer> tok(make_tokenizer(markup, active->stream.get(), active));
        // The outer terminator must be saved before the next line overwrites it, or pop would
        // restore the inner one. For example, with no terminator set, pushing with "</script>"
        // saves the empty one; the stream then stops in front of "</script>" without consuming it,
        // and after pop the markup tokenizer can read that end tag itself.
        tok->saved_island = active->stream->island;
        active->stream->island = tool::ustring(terminator);
        set_active(self, tok.get());
        return JS_DupValue(ctx, self);
    });
}

// Returns to the outer tokenizer without rewinding the stream. At the bottom of the stack nothing
// changes, and the object is returned all the same.
JSValue tokenizer_pop(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    xtokenizer* active = tokenizer_of(self);
    if (!active) return JS_FALSE;
    if (active->parent) {
        // Has to come before set_active, which may release the last reference to `active` and with
        // it saved_island.
        active->stream->island = active->saved_island;
        set_active(self, active->parent.get());
    }
    return JS_DupValue(ctx, self);
}

JSValue tokenizer_token_type(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    xtokenizer* t = tokenizer_of(self);
    if (!t) return JS_UNDEFINED;
    return guarded(ctx, [&]() -> JSValue {
        // Once the stream has run out the scanner is not asked again, and the answer stays null.
        if (t->stream->at_end) return JS_NULL;
        token_kind k = t->next_token();
        // end is -1 and none is -2, so both must be answered before the kind is used as an index.
        if (k == token_kind::end) return JS_NULL;
        if (k == token_kind::none) return JS_UNDEFINED;
        // The enum values are positions in the known atoms, for example 72 for tag_start and 77
        // for text. Reordering either side alone would give scripts the wrong names.
        return JS_AtomToString(ctx, xcontext(ctx).known_atoms()[int(k)]);
    });
}

JSValue tokenizer_token_value(JSContext* ctx, JSValueConst self) {
    xtokenizer* t = tokenizer_of(self);
    return conv<tool::ustring>::wrap(ctx, t ? t->token_value() : tool::wchars());
}
// A code tokenizer does not override tag_name, so it gives the same empty result as an object
// without a tokenizer.
JSValue tokenizer_tag(JSContext* ctx, JSValueConst self) {
    xtokenizer* t = tokenizer_of(self);
    return conv<tool::string>::wrap(ctx, t ? t->tag_name() : tool::chars());
}
JSValue tokenizer_attr_name(JSContext* ctx, JSValueConst self) {
    xtokenizer* t = tokenizer_of(self);
    return conv<tool::string>::wrap(ctx, t ? t->attr_name() : tool::chars());
}
// Answers the parent of the text node the stream is in now, not the element given to the
// constructor. It is null until the first node has been loaded, and when the scanner has read
// ahead into the next node it is that node's parent.
JSValue tokenizer_element(JSContext* ctx, JSValueConst self) {
    xtokenizer* t = tokenizer_of(self);
    if (!t || !t->stream->node) return JS_NULL;
    return guarded(ctx, [&] { return wrap_node(ctx, t->stream->node->parent.ptr()); });
}
// Each tokenizer has a single range whose ends are rewritten as tokens are scanned. After push or
// pop the range is that of the tokenizer now active.
JSValue tokenizer_token_range(JSContext* ctx, JSValueConst self) {
    xtokenizer* t = tokenizer_of(self);
    if (!t) return JS_NULL;
    return conv<tool::handle<range>>::wrap(ctx, t->token_range);
}

JSValue tokenizer_element_type(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    return guarded(ctx, [&]() -> JSValue {
        tool::string name = defined_string_arg(ctx, argc, argv, 0);
        unsigned id = name.is_empty() ? 0 : html::tag::symbol(name.chars(), false);
        // An empty name or one with no symbol leaves id 0 and yields [0, 0, 0]; otherwise the
        // order is type, content model, parsing model.
        int v[3] = {0, 0, 0};
        if (id) v[0] = int(html::tag::type(id)), v[1] = int(html::tag::content_model(id)),
                v[2] = int(html::tag::parsing_model(id));
        JSValue arr = JS_NewArray(ctx);
        for (uint32_t i = 0; i < 3; ++i) JS_DefinePropertyValueUint32(ctx, arr, i, JS_NewInt32(ctx, v[i]), JS_PROP_C_W_E);
        return arr;
    });
}

// tokenValue and markupAttributeValue share one getter: the scanner has one current value, and the
// kind from nextToken tells what it belongs to.
member_table Tokenizer_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Tokenizer"),
        property("element", tokenizer_element),
        method("push", 2, tokenizer_push),
        method("pop", 0, tokenizer_pop),
        method("nextToken", 0, tokenizer_token_type),
        property("tokenRange", tokenizer_token_range),
        property("tokenValue", tokenizer_token_value),
        property("markupTag", tokenizer_tag),
        property("markupAttributeName", tokenizer_attr_name),
        property("markupAttributeValue", tokenizer_token_value),
    };
    return member_table(members, std::size(members));
}

member_table Tokenizer_static_def() {
    static const JSCFunctionListEntry members[] = {
        method("elementType", 1, tokenizer_element_type),
    };
    return member_table(members, std::size(members));
}

} // namespace

// The 0 stands where subclasses pass their parent's id.
void init_Tokenizer_class(context& cx) {
    register_class(cx.ctx, {"Tokenizer", &Tokenizer_class_id, tokenizer_finalizer, Tokenizer_def(),
                            Tokenizer_static_def(), 0, tokenizer_construct, JS_PROP_CONFIGURABLE});
}

} // namespace qjs
