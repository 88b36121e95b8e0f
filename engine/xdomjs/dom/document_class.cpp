// The Document class: the document-level members (head and body, the script
// global, id lookup, the node factories, the document URL and the image
// registry) over the Element members every document has too.
#include "engine/xdomjs/dom/collections.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/dom/range.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/registration.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "gool/image.h"
#include "gool/name.h"
#include "html/dom/document.h"
#include "html/dom/fragment.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "tool/url.h"

namespace qjs {

namespace {

// Runs a Document member's body with `this` as a document, held for the call.
template <typename F> JSValue document_call(JSContext* ctx, JSValueConst self, F&& body) {
    return guarded(ctx, [&]() -> JSValue {
        xcontext c(ctx);
        // The handle keeps the document alive while the body runs, since argument conversion can
        // call script that drops the last other reference.
        tool::handle<html::document> d(conv<html::document*>::unwrap(ctx, self));
        if (!d) throw om::type_error("Document was deleted");
        return body(c, d.get());
    });
}


// A new node kept by the calling context until it is inserted elsewhere.
JSValue handed_over(xcontext& c, html::node* n) {
    // Callers may pass a node fresh from new, so this handle is its first owner. It must exist
    // before the node is passed on, and it lasts until the script object has been made.
    tool::handle<html::node> hold(n);
    c.add_detached_node(n);
    return wrap_node(c.ctx, n);
}

JSValue get_body(JSContext* ctx, JSValueConst self) {
    return document_call(ctx, self,
                         [&](xcontext&, html::document* d) { return wrap_element(ctx, d->get_body()); });
}
JSValue get_head(JSContext* ctx, JSValueConst self) {
    return document_call(ctx, self,
                         [&](xcontext&, html::document* d) { return wrap_element(ctx, d->get_head()); });
}
// Serves both documentElement and implementation: a document is itself an element here, so it
// stands as its own root.
JSValue get_self(JSContext* ctx, JSValueConst self) {
    return document_call(ctx, self,
                         [&](xcontext&, html::document* d) { return wrap_document(ctx, d); });
}
// Null for a document the caller may not reach (another origin's, one of
// higher trust), as its frame's document answers.
JSValue get_global_this(JSContext* ctx, JSValueConst self) {
    // Does not go through document_call, because a receiver that is no document answers null here
    // instead of throwing.
    return guarded(ctx, [&]() -> JSValue {
        html::element* el = raw_element_of(self);
        // The order matters: the cast below is valid only after is_document(), and the access
        // check has to pass before the other document's context is looked up.
        if (!el || !el->is_document() || !may_hold(ctx, el)) return JS_NULL;
        JSContext* own = xcontext(static_cast<html::document*>(el)).ctx;
        // A document without a script context gives null. JS_GetGlobalObject returns a new
        // reference, which passes to the caller.
        return own ? JS_GetGlobalObject(own) : JS_NULL;
    });
}
JSValue query_selector(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext& c, html::document* d) {
        // The qualifier is needed: unqualified, the name would find this member function in the
        // unnamed namespace, which hides the helper in qjs.
        return wrap_element(ctx, qjs::query_selector(c, d, defined_wstring_arg(ctx, argc, argv, 0).chars()));
    });
}
JSValue query_selector_all(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext& c, html::document* d) {
        return qjs::query_selector_all(c, d, defined_wstring_arg(ctx, argc, argv, 0).chars());
    });
}
JSValue get_element_by_id(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext&, html::document* d) {
        return wrap_element(ctx, d->get_element_by_id(defined_wstring_arg(ctx, argc, argv, 0).chars()));
    });
}
// While sub-resources are on their way the document is not complete.
JSValue get_ready_state(JSContext* ctx, JSValueConst self) {
    return document_call(ctx, self, [&](xcontext&, html::document* d) {
        // not_counted is a marker and not an amount, so it counts as nothing pending. Two requests
        // under way give "interactive"; zero or the marker gives "complete". There is no "loading"
        // answer.
        bool pending = d->pending_requests != html::document::not_counted && d->pending_requests != 0;
        return JS_NewString(ctx, pending ? "interactive" : "complete");
    });
}
JSValue doc_url(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext&, html::document* d) {
        tool::string url = d->doc_url();
        tool::string relative = defined_string_arg(ctx, argc, argv, 0);
        // An empty argument leaves the document's own URL as the answer; anything else is resolved
        // against it.
        if (!relative.is_empty()) url = tool::combine_url(url, relative);
        return conv<tool::string>::wrap(ctx, url.chars());
    });
}

// One method with three uses, chosen by the second argument: absent or undefined looks the image
// up, null removes it and tells whether there was one, and an image binds it to the URL and
// answers true.
JSValue bind_image(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext& c, html::document* d) -> JSValue {
        tool::string url = defined_string_arg(ctx, argc, argv, 0);
        if (argc < 2 || JS_IsUndefined(argv[1])) return wrap_image(ctx, d->get_image(url));
        if (JS_IsNull(argv[1])) {
            // Has to be asked before the drop, after which the lookup could no longer tell.
            bool had = d->get_image(url) != nullptr;
            d->drop_image(url);
            return JS_NewBool(ctx, had);
        }
        tool::handle<gool::image> img(image_ptr_of(argv[1]));
        // This is the calling context's view, not one taken from d. Without a view, or with a
        // value that is no image, nothing is bound and the answer is false.
        html::view* v = c.pview();
        if (!img || !v) return JS_FALSE;
        // image_arrived gets no URL of its own, so the image must carry it beforehand. An image
        // bound under a second URL keeps only the later one in this field.
        img->url = url;
        d->image_arrived(*v, img);
        return JS_TRUE;
    });
}

// The attributes are stored as they stand: the element is in no document
// yet, so there is nothing to restyle.
void take_attributes(JSContext* ctx, html::element* el, JSValueConst attributes) {
    // Undefined, null and primitive values mean no attributes and are not an error.
    if (!JS_IsObject(attributes)) return;
    JSPropertyEnum* tab = nullptr;
    uint32_t len = 0;
    // Only own enumerable string keys are listed; symbols and inherited properties are left out.
    if (JS_GetOwnPropertyNames(ctx, &tab, &len, attributes, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0)
        throw om::type_error("object expected");
    // The table and its atoms belong to this function. A destructor frees them because converting
    // a value below can throw out of the loop.
    struct names {
        JSContext* ctx;
        JSPropertyEnum* tab;
        uint32_t len;
        ~names() {
            for (uint32_t i = 0; i < len; ++i)
                JS_FreeAtom(ctx, tab[i].atom);
            js_free(ctx, tab);
        }
    } hold{ctx, tab, len};
    for (uint32_t i = 0; i < len; ++i) {
        const char* name = JS_AtomToCString(ctx, tab[i].atom);
        if (!name) continue;
        // The symbol is made while the C string is still held; name must not be used after the
        // release below.
        unsigned sym = gool::name::symbol(tool::chars(name, std::strlen(name)));
        JS_FreeCString(ctx, name);
        // Reading the property can run a script getter. Values are stored as text, so {width: 10}
        // sets width to "10".
        hvalue value(JS_GetProperty(ctx, attributes, tab[i].atom));
        el->atts.set(sym, to_wstring(ctx, value.get()).chars());
    }
}

JSValue new_element(xcontext& c, const tool::string& tag, JSValueConst attributes) {
    if (tag.is_empty()) throw om::type_error("tag expected");
    // The handle owns the element while its attributes are read. If that throws, the element goes
    // with the handle and the context has not yet been given anything to keep.
    tool::handle<html::element> el(new html::element(html::symbol_id(html::tag::symbol(tag, true))));
    take_attributes(c.ctx, el, attributes);
    return handed_over(c, el);
}

JSValue create_element(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext& c, html::document*) {
        // The second argument is an object of initial attributes, as in createElement("div", {id:
        // "a"}).
        return new_element(c, defined_string_arg(ctx, argc, argv, 0), argc > 1 ? argv[1] : JS_UNDEFINED);
    });
}
JSValue create_element_ns(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext& c, html::document*) {
        // The namespace in argument 0 is ignored; the tag name is argument 1, and no attributes
        // are taken.
        return new_element(c, defined_string_arg(ctx, argc, argv, 1), JS_UNDEFINED);
    });
}
JSValue create_text_node(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext& c, html::document*) {
        // The new node has no owner until handed_over puts it in a handle.
        return handed_over(c, new html::text(defined_wstring_arg(ctx, argc, argv, 0).chars()));
    });
}
JSValue create_comment_node(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return document_call(ctx, self, [&](xcontext& c, html::document*) {
        return handed_over(c, new html::comment(defined_wstring_arg(ctx, argc, argv, 0).chars()));
    });
}
// A fragment reaches script as a new object each time; nothing keeps it but
// its objects.
JSValue create_document_fragment(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return document_call(ctx, self, [&](xcontext&, html::document*) {
        tool::handle<html::document_fragment> f(new html::document_fragment());
        return wrap_element(ctx, f);
    });
}
// The title is not used.
JSValue create_html_document(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return document_call(ctx, self, [&](xcontext& c, html::document*) {
        tool::handle<html::document> doc(new html::document(tool::string(), html::tag::HTML));
        // The calling context keeps the new document, which starts with an empty URL and belongs
        // to no view of its own here.
        c.add_detached_node(doc);
        // HEAD goes in before BODY so that the two empty elements stand in document order.
        doc->append(tool::handle<html::node>(new html::element(html::tag::HEAD)), nullptr);
        doc->append(tool::handle<html::node>(new html::element(html::tag::BODY)), nullptr);
        return wrap_document(ctx, doc);
    });
}
JSValue create_document(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    // The answer is null whatever the arguments, but a receiver that is no live document still
    // fails in document_call.
    return document_call(ctx, self, [&](xcontext&, html::document*) { return JS_NULL; });
}

} // namespace

// Several names share a getter: globalThis with defaultView, and documentElement with
// implementation. As implementation is the document itself, implementation.createHTMLDocument()
// finds the method in this same table.
member_table Document_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "Document"),
        property("body", get_body),
        property("head", get_head),
        property("documentElement", get_self),
        property("globalThis", get_global_this),
        property("defaultView", get_global_this),
        method("querySelector", 1, query_selector),
        method("querySelectorAll", 1, query_selector_all),
        method("getElementById", 1, get_element_by_id),
        property("readyState", get_ready_state),
        method("url", 1, doc_url),
        method("bindImage", 2, bind_image),
        method("createElement", 2, create_element),
        method("createElementNS", 2, create_element_ns),
        method("createTextNode", 1, create_text_node),
        method("createComment", 1, create_comment_node),
        method("createDocumentFragment", 0, create_document_fragment),
        method("createNodeIterator", 3, create_node_iterator),
        method("createRange", 4, create_range),
        method("createHTMLDocument", 1, create_html_document),
        method("createDocument", 0, create_document),
        property("implementation", get_self),
    };
    return member_table(members, std::size(members));
}

// Element's class is the parent, which gives documents the Element members, so Element_class_id
// must be valid first. Documents have a finalizer of their own.
void init_Document_class(context& cx) {
    register_class(cx.ctx, {"Document", &Document_class_id, Document_finalizer, Document_def(), {},
                            Element_class_id, construct_empty<&Document_class_id>,
                            JS_PROP_CONFIGURABLE});
}

} // namespace qjs
