// The Comment class: a comment's character data.
#include "engine/xdomjs/dom/node_members.h"
#include "engine/xdomjs/runtime/context.h"

namespace qjs {

// "data" has a getter and a setter while "length" has a getter only, so script changes the length
// by assigning data. The array is static because the returned table still refers to it.
member_table Comment_def() {
    static const JSCFunctionListEntry members[] = {
        property("[Symbol.toStringTag]", node_def_of),
        property("data", node_data, node_set_data),
        property("length", node_length),
    };
    return member_table(members, std::size(members));
}

// Node's class is the parent and Node's finalizer is shared, so Node_class_id must be valid before
// this runs.
void init_Comment_class(context& cx) {
    register_class(cx.ctx, {"Comment",
                            &Comment_class_id,
                            Node_finalizer,
                            Comment_def(),
                            {},
                            Node_class_id,
                            construct_empty<&Comment_class_id>,
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE});
}

} // namespace qjs
