#pragma once
// Choosing an element's layout kind and placing its laid-out children.
//
// setup_layout reads the element's computed display, visibility, float,
// flow and white-space and its child nodes, re-types the element in place to
// the kind they call for and pushes its laid-out children: block-level
// elements themselves, runs of inline content wrapped in anonymous "text"
// paragraphs, depth first.
//
// Kinds that live elsewhere (tables, horizontal and grid flows, images, SVG)
// are registered by their owners with set_layout_kind; until one is, its id
// sets up a plain block. Text blocks get their run through the text setup
// hook.
#include "html/dom/types.h"
#include "html/layout/layout_class.h"
#include "tool/array.h"

namespace html {

// Codes of the computed "display".
namespace display_code {
enum : int {
    NONE = 0,
    INLINE = 1,
    INLINE_BLOCK = 2,
    BLOCK = 3,
    CONTENTS = 4,
    LIST_ITEM = 5,
    TABLE = 6,
    INLINE_TABLE = 7,
    TABLE_BODY = 8, // also the row, header and footer groups
    TABLE_ROW = 9,
    TABLE_CELL = 10,
};
}

using node_list = tool::array<tool::handle<node>>;
using node_slice = tool::slice<tool::handle<node>>;

// Chooses the kind, re-types the element and places its children. A nested
// call on an element that is being set up returns at once.
void setup_layout(view& v, element& el);

// After children of a block came or went: brings its laid-out children up
// to its nodes in place, when the set-up would list the same children with
// the new ones among them (the list holds only its block-level children,
// and new ones are block-level too). The children it kept keep their
// layout; the next layout knows which ones the last one placed. False,
// changing nothing, when only a new set-up gives the list.
bool patch_laid_out_children(view& v, element& el);

// After a block-level child of a block changed inside (its text, its own
// children) but not its style: whether the block's list of laid-out
// children stands as it is. When it does, the block's last layout is noted
// as placing every child, so that the next one lays out the changed child
// and moves the rest.
bool keeps_laid_out_children(view& v, element& parent, element& child);

// The kind that the style and the content imply, changing nothing.
int discover_flow_type(view& v, element& el);

// Re-types the element by kind id (ids without a registered kind set up a
// block) and marks its layout set up; answers the element.
element* layout_kind_switch(view& v, element& el, int kind);

// The kind object of an id, and its registration (null: back to a block).
const layout_class* layout_kind_object(int kind);
void set_layout_kind(int kind, const layout_class* k);

// Makes the element a text block laying out `run` (the element's run of
// inline content); text_block::setup_on unless another is registered
// (null puts it back).
using text_setup_fn = element* (*)(view& v, element& el, node_slice run);
void set_text_block_setup(text_setup_fn f);
// Makes the element a text block over the run through that set-up.
element* setup_text_block(view& v, element& el, node_slice run);
// Lays out the run inside the element as an anonymous "text" paragraph
// (the view's) and answers it; the nodes keep their parent. The answer is
// counted: setting the paragraph up may lay its container out anew, which
// lets go of the paragraph it just took.
tool::handle<element> push_anonymous_para(view& v, element& el, node_slice run);

// The nodes as layout sees them (element::get_nodes): ::before, the content
// text or the children with display contents flattened, ::after.
void get_nodes(view& v, const element& el, node_list& out);
// Removes the leading run of inline-level nodes from `nodes` and answers it.
// A run holds text and boxless nodes, and inline elements unless
// `stop_at_elements`; then it also goes over collapsed elements and popups
// shown in their own windows, which take no room in the text.
node_slice scan_inlines(view& v, node_slice& nodes, bool stop_at_elements);
// Every node is white space, not displayed, collapsed or shown as a popup
// (true for none).
bool is_space_seq(view& v, node_slice nodes);
// Exactly one node, an element displayed inline-block.
bool is_only_one_inline_block(node_slice nodes);
// Display none or unset, or visibility none, for elements; text never;
// every other node always.
bool is_display_none(view& v, const node& n);
// Display inline, inline-block or inline-table.
bool is_inline_element(view& v, const element& el);

} // namespace html
