// The Text class: character data and the whole text of a run of text nodes.
#include "engine/xdomjs/dom/node_members.h"
#include "engine/xdomjs/runtime/context.h"
#include "html/dom/text.h"

namespace qjs {

namespace {

JSValue get_whole_text(JSContext* ctx, JSValueConst self) {
    return guarded(ctx, [&] {
        html::text* t = conv<html::text*>::unwrap(ctx, self);
        if (!t) throw om::type_error("Element was deleted");
        // Named so that the units outlive the view that chars() hands to the conversion.
        tool::ustring s = whole_text(t);
        return conv<tool::ustring>::wrap(ctx, s.chars());
    });
}

} // namespace

member_table Text_def() {
    // Only wholeText is implemented here; the other getters are the shared node ones. data alone
    // has a setter, so the rest are read-only to scripts.
    static const JSCFunctionListEntry members[] = {
        property("[Symbol.toStringTag]", node_def_of),
        property("data", node_data, node_set_data),
        property("length", node_length),
        property("wholeText", get_whole_text),
    };
    return member_table(members, std::size(members));
}

void init_Text_class(context& cx) {
    register_class(cx.ctx, {"Text",
                            &Text_class_id,
                            Node_finalizer,
                            Text_def(),
                            {},
                            Node_class_id,
                            construct_empty<&Text_class_id>,
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE});
}

// A comment or an element ends the run.
tool::ustring whole_text(html::text* t) {
    // With siblings "a", "b", an element and "c", a call on "b" steps back to "a" and gives "ab";
    // a call on "c" stops at the element at once and gives "c".
    tool::array<char16_t> out;
    html::node* first = t;
    for (html::node* p = t->prev_node(); p && p->is_text(); p = p->prev_node())
        first = p;
    // Starting from the first node of the run, not from t, makes the result the same whichever
    // node of the run was asked.
    for (html::node* n = first; n && n->is_text(); n = n->next_node())
        out.push(n->chars());
    return tool::ustring(out.items());
}

} // namespace qjs
