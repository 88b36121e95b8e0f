// The SVGElement class: Element's subclass for SVG elements.
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/runtime/context.h"
#include "engine/xdomjs/runtime/script_classes.h"
#include "html/dom/fragment.h"
#include "html/dom/tag.h"

namespace qjs {

namespace {

// The unwrap of self sits inside guarded, so an error it throws reaches the script as an
// exception.
JSValue create_rect(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
    return guarded(ctx, [&] {
        xcontext c(ctx);
        return svg_element_create_rect(c, conv<html::element*>::unwrap(ctx, self));
    });
}

} // namespace

member_table SVGElement_def() {
    static const JSCFunctionListEntry members[] = {
        constant("[Symbol.toStringTag]", "SVGElement"),
        method("createSVGRect", 0, create_rect),
    };
    return member_table(members, std::size(members));
}

// QuickJS keeps exotic methods per class id and does not inherit them through the prototype, so
// the subclass has to name Element's table itself.
extern JSClassExoticMethods Element_exotic;

// Element_class_id goes in by value, unlike the class's own id, so it must already be assigned
// when this runs.
void init_SVGElement_class(context& cx) {
    register_class(cx.ctx, {"SVGElement",
                            &SVGElement_class_id,
                            SVGElement_finalizer,
                            SVGElement_def(),
                            {},
                            Element_class_id,
                            construct_empty<&SVGElement_class_id>,
                            JS_PROP_CONFIGURABLE,
                            &Element_exotic});
}

// The element it is called on only has to be one.
JSValue svg_element_create_rect(xcontext& c, html::element*) {
    // The handle keeps the new element alive through both calls below and drops its reference on
    // return.
    tool::handle<html::element> rect(new html::detached_element(html::tag::RECT));
    c.add_detached_node(rect);
    return wrap_element(c.ctx, rect);
}

} // namespace qjs
