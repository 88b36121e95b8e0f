#include "html/layout/layout_setup.h"
#include <algorithm>
#include <cstring>
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/generated_content.h"
#include "html/dom/tag.h"
#include "html/layout/block.h"
#include "html/layout/block_grid.h"
#include "html/layout/block_horizontal.h"
#include "html/layout/block_horizontal_wrap.h"
#include "html/layout/block_image.h"
#include "html/layout/block_stack.h"
#include "html/layout/block_table.h"
#include "html/layout/block_vertical.h"
#include "html/layout/block_vertical_wrap.h"
#include "html/layout/layout_data.h"
#include "html/layout/text/text_block.h"
#include "html/svg/svg_element.h"
#include "html/svg/svg_root.h"
#include "html/view/user_exit.h"
#include "html/view/view.h"

namespace html {

namespace {

enum : int { VISIBILITY_NONE = 3 };
constexpr int N_KINDS = 19;

const layout_class* kinds[N_KINDS] = {};
text_setup_fn text_setup = nullptr;

int display_of(const style& s) { return s.display.is_defined() ? int(s.display.raw()) : -1; }
int flow_of(const style& s) { return s.flow.code.is_defined() ? int(s.flow.code.raw()) : 0; }
bool is_table_display(int d) { return d == display_code::TABLE || d == display_code::INLINE_TABLE; }
bool shown_as_popup(const element& el) { return el.is_detached(); }
// Moved out of the flow by the view (its airborne list).
bool is_airborne(view& v, const element& el) { return v.is_airborne(&el); }
// A popup waiting to be shown (collapsed) or shown in a window of its own
// stands outside its parent's inline content, as an undisplayed element
// does: "Open recent<menu>…</menu> ▸" stays one line of text.
bool stands_outside_text(const element& el) {
    return el.is_collapsed(nullptr) || (el.state & element::STATE_POPUP) || shown_as_popup(el);
}
// Boxless for grouping text into runs: not displayed, or, where inline
// elements join the run, standing outside the text.
bool boxless_in_run(view& v, const node& n, bool stop_at_elements) {
    if (is_display_none(v, n)) return true;
    return !stop_at_elements && n.is_element() && stands_outside_text(static_cast<const element&>(n));
}

void push_child(view& v, element& el, element* child) { el.layout->push(v, &el, child); }

} // namespace

tool::handle<element> push_anonymous_para(view& v, element& el, node_slice run) {
    tool::handle<element> a = v.get_anonymous_para(tag::TEXT);
    // Its nodes keep their parent: the walk over them is never skipped.
    a->flags &= ~element::CHILD_STYLES_RESOLVED;
    for (const tool::handle<node>& n : run)
        a->children.push(n);
    push_child(v, el, a.get());
    return a;
}

namespace {

bool is_generated_part(const node& n) {
    if (!n.is_element()) return false;
    unsigned t = static_cast<const element&>(n).pseudo_element_tag();
    return t == tag::BEFORE || t == tag::AFTER;
}

// In a text flow a generated part ends no run: a paragraph whose ::before
// is a block keeps its text, the part standing in the flow as a box of its
// own. The run grows over such parts and the inline content after them.
node_slice run_through_generated_parts(view& v, node_slice all, node_slice& rest) {
    while (rest.length && is_generated_part(*rest[0])) {
        rest = rest.sub(1);
        scan_inlines(v, rest, false);
    }
    return all.sub(0, all.length - rest.length);
}

} // namespace

const layout_class* layout_kind_object(int kind) {
    if (kind >= 0 && kind < N_KINDS && kinds[kind]) return kinds[kind];
    switch (kind) {
    case LAYOUT_VERTICAL:
        return &block_vertical::instance();
    case LAYOUT_VERTICAL_WRAP:
        return &block_vertical_wrap::instance();
    case LAYOUT_GRID:
        return &block_grid::instance();
    case LAYOUT_NONE:
        return &null_layout::instance();
    case LAYOUT_TEXT_BLOCK:
        return &text_block::instance();
    case LAYOUT_IMAGE:
        return &block_image::instance();
    case LAYOUT_HORIZONTAL:
        return &block_horizontal::instance();
    case LAYOUT_HORIZONTAL_WRAP:
        return &block_horizontal_wrap::instance();
    case LAYOUT_STACK:
        return &block_stack::instance();
    case LAYOUT_TABLE:
        return &block_table::instance();
    case LAYOUT_TABLE_FIXED:
        return &block_table_fixed::instance();
    case LAYOUT_TABLE_BODY:
        return &block_table_body::instance();
    case LAYOUT_TABLE_ROW:
        return &block_table_row::instance();
    case LAYOUT_SVG_ROOT:
        return &block_svg::instance();
    case LAYOUT_SVG_ELEMENT:
        return &block_svg_element::instance();
    default:
        return &block::instance();
    }
}

void set_layout_kind(int kind, const layout_class* k) {
    if (kind >= 0 && kind < N_KINDS) kinds[kind] = k;
}

void set_text_block_setup(text_setup_fn f) { text_setup = f; }

element* setup_text_block(view& v, element& el, node_slice run) {
    element* e = text_setup ? text_setup(v, el, run) : text_block::setup_on(v, el, run);
    el.flags |= element::LAYOUT_SET;
    el.on_layout_set(v);
    return e;
}

element* layout_kind_switch(view& v, element& el, int kind) {
    // Ids that name no kind of their own (0, 6, 13 and beyond) set up a block.
    bool own = kind == LAYOUT_VERTICAL || kind == LAYOUT_HORIZONTAL ||
               kind == LAYOUT_HORIZONTAL_WRAP || kind == LAYOUT_VERTICAL_WRAP ||
               kind == LAYOUT_GRID || kind == LAYOUT_TABLE || kind == LAYOUT_TABLE_FIXED ||
               kind == LAYOUT_STACK || kind == LAYOUT_TABLE_ROW || kind == LAYOUT_TABLE_BODY ||
               kind == LAYOUT_TEXT_BLOCK || kind == LAYOUT_NONE || kind == LAYOUT_IMAGE || kind == LAYOUT_SVG_ROOT ||
               kind == LAYOUT_SVG_ELEMENT;
    const layout_class* k = layout_kind_object(own ? kind : LAYOUT_BLOCK);
    k->setup_on(v, el);
    el.flags |= element::LAYOUT_SET;
    el.on_layout_set(v);
    return &el;
}

void get_nodes(view& v, const element& el, node_list& out) {
    // note: an editable block may gain its leading text node here.
    const_cast<element&>(el).get_nodes(v, out);
}

bool is_display_none(view& v, const node& n) {
    if (n.is_text()) return false;
    if (!n.is_element()) return true;
    const style& s = *static_cast<const element&>(n).style;
    return display_of(s) <= display_code::NONE || s.visibility.val(0) == VISIBILITY_NONE;
}

bool is_inline_element(view& v, const element& el) {
    int d = display_of(*el.style);
    return d == display_code::INLINE || d == display_code::INLINE_BLOCK ||
           d == display_code::INLINE_TABLE;
}

node_slice scan_inlines(view& v, node_slice& nodes, bool stop_at_elements) {
    size_t n = 0;
    for (; n < nodes.length; ++n) {
        const node& x = *nodes[n];
        if (!boxless_in_run(v, x, stop_at_elements) && x.is_element() &&
            (stop_at_elements || !is_inline_element(v, static_cast<const element&>(x))))
            break;
    }
    node_slice run = nodes.sub(0, n);
    nodes = nodes.sub(n);
    return run;
}

bool is_space_seq(view& v, node_slice nodes) {
    for (const tool::handle<node>& n : nodes)
        if (!n->is_space() && !boxless_in_run(v, *n, false)) return false;
    return true;
}

bool is_only_one_inline_block(node_slice nodes) {
    return nodes.length == 1 && nodes[0]->is_element() &&
           display_of(*static_cast<const element&>(*nodes[0]).style) == display_code::INLINE_BLOCK;
}

int discover_flow_type(view& v, element& el) {
    const style& s = *el.style;
    if (int f = flow_of(s)) return f;
    int d = display_of(s);
    if (d <= display_code::NONE || s.visibility.val(0) == VISIBILITY_NONE) return 0;
    if (is_table_display(d))
        return el.atts.exists(ATTR_FIXEDLAYOUT) ? LAYOUT_TABLE_FIXED : LAYOUT_TABLE;
    if (d == display_code::TABLE_BODY) return LAYOUT_TABLE_BODY;
    if (d == display_code::TABLE_ROW) return LAYOUT_TABLE_ROW;
    if (d != display_code::INLINE_BLOCK && d != display_code::BLOCK &&
        d != display_code::LIST_ITEM && d != display_code::TABLE_CELL)
        return 0;
    node_list nodes;
    get_nodes(v, el, nodes);
    node_slice rest = nodes.items();
    node_slice run = scan_inlines(v, rest, false);
    if (run.length && run[0]->is_space() && s.white_space.val(0) <= 1) run = run.sub(1);
    return rest.is_empty() && !is_space_seq(v, run) ? LAYOUT_TEXT_BLOCK : LAYOUT_BLOCK;
}

void setup_layout(view& v, element& el) {
    const style& s = *el.style;
    int disp = display_of(s);
    int d;
    if (disp <= display_code::NONE || s.visibility.val(0) == VISIBILITY_NONE) {
        if (!shown_as_popup(el) && !is_airborne(v, el)) return;
        d = display_code::BLOCK;
    } else if (disp == display_code::CONTENTS) {
        return;
    } else if (disp == display_code::INLINE) {
        int fs = el.float_side(v);
        element* p = el.parent.ptr();
        if (fs == 1 || fs == 2 || el.is_out_of_flow(&v))
            d = display_code::INLINE_BLOCK;
        else if ((p && flow_of(*p->style) != 0) || shown_as_popup(el))
            d = display_code::BLOCK;
        else
            return; // part of the container's inline content
    } else {
        d = disp;
    }
    if (el.flags & element::LAYOUT_SETTING_UP) return;
    el.flags |= element::LAYOUT_SETTING_UP;
    tool::handle<element> hold(&el);

    int k = flow_of(s);
    bool immediate = false, finished = false;
    auto set_up = [&](int kind) {
        layout_kind_switch(v, el, kind);
        immediate = true;
    };
    element* p = el.parent.ptr();
    // A table body inside a table; elsewhere a vertical container.
    auto set_up_table_body = [&] {
        int pf = p ? flow_of(*p->style) : 0;
        if (p && (is_table_display(display_of(*p->style)) || pf == LAYOUT_TABLE ||
                  pf == LAYOUT_TABLE_FIXED)) {
            k = LAYOUT_TABLE_BODY;
            set_up(k);
        } else {
            set_up(LAYOUT_BLOCK);
            k = LAYOUT_VERTICAL;
        }
    };
    switch (k) {
    case 0:
        if (is_table_display(d)) {
            k = el.atts.exists(ATTR_FIXEDLAYOUT) ? LAYOUT_TABLE_FIXED : LAYOUT_TABLE;
            set_up(k);
        } else if (d == display_code::TABLE_BODY) {
            set_up_table_body();
        } else if (d == display_code::TABLE_ROW) {
            if (p) p->check_layout(v);
            if (p && (p->is_table() || p->is_table_body())) {
                layout_kind_switch(v, el, LAYOUT_TABLE_ROW);
                finished = true;
            } else {
                k = LAYOUT_VERTICAL;
            }
        }
        break;
    case LAYOUT_TABLE:
    case LAYOUT_TABLE_FIXED:
    case LAYOUT_IMAGE:
    case LAYOUT_SVG_ROOT:
    case LAYOUT_SVG_ELEMENT:
        set_up(k);
        break;
    case LAYOUT_TABLE_ROW:
        if (p && p->is_table_body()) {
            layout_kind_switch(v, el, LAYOUT_TABLE_ROW);
            finished = true;
        } else {
            layout_kind_switch(v, el, LAYOUT_BLOCK);
            k = LAYOUT_VERTICAL;
        }
        break;
    case LAYOUT_TABLE_BODY:
        set_up_table_body();
        break;
    default:
        break;
    }

    if (!finished) {
        // Inline children's displays must be current before the scan.
        if (!immediate)
            for (const tool::handle<node>& n : el.children)
                if (n->is_element() &&
                    display_of(*static_cast<element&>(*n).style) == display_code::INLINE)
                    static_cast<element&>(*n).resolve_styles(v);

        node_list nodes;
        get_nodes(v, el, nodes);
        node_slice rest = nodes.items();
        bool stop = k != LAYOUT_BLOCK && k != LAYOUT_TEXT_BLOCK;
        node_slice run = scan_inlines(v, rest, stop);
        if (k == LAYOUT_TEXT_BLOCK) run = run_through_generated_parts(v, nodes.items(), rest);
        int ws = s.white_space.val(0);
        if (run.length >= 2 && ws <= 1 && run[0]->is_space()) run = run.sub(1);
        // A text element holding a block-level child ("<p>a <div>b</div> c</p>")
        // is laid out as a block: its runs become anonymous paragraphs around
        // the child, and nothing after the child is lost.
        if (k == LAYOUT_TEXT_BLOCK && !rest.is_empty()) k = LAYOUT_BLOCK;

        auto make_text_block = [&] { setup_text_block(v, el, run); };
        if (k == LAYOUT_TEXT_BLOCK) {
            make_text_block();
        } else if (rest.is_empty()) {
            if (k == LAYOUT_BLOCK) {
                if (run.length)
                    make_text_block();
                else
                    layout_kind_switch(v, el, LAYOUT_BLOCK);
            } else if (!is_space_seq(v, run)) {
                layout_kind_switch(v, el, k);
                push_anonymous_para(v, el, run);
            } else if (!immediate) {
                layout_kind_switch(v, el, LAYOUT_BLOCK);
            }
        } else {
            layout_kind_switch(v, el, k);
            if (immediate)
                el.layout->drop_minmax_dim();
            else
                el.layout->drop();
            // A plain block (or vertical flow) listing only its own
            // block-level children may have that list patched when children
            // come or go.
            block::layout_data* bd =
                (k == LAYOUT_BLOCK || k == LAYOUT_VERTICAL) && block::stacks_children(el) ? block::data_of(el) : nullptr;
            bool blocks_only = bd != nullptr;
            while (run.length || rest.length) {
                // A block of very many children holds the window while they
                // are set up: once the user wants out (a close, a signal) the
                // rest wait, and a later update sets the block up anew, for a
                // window that stays.
                if (long_work_cut(&v)) {
                    blocks_only = false;
                    v.add_to_update(&el, CHANGE_MODEL);
                    break;
                }
                if (run.length) {
                    if (!is_space_seq(v, run)) {
                        blocks_only = false;
                        if (is_only_one_inline_block(run))
                            push_child(v, el, static_cast<element*>(run[0].get()));
                        else
                            push_anonymous_para(v, el, run);
                    }
                } else {
                    node& n = *rest[0];
                    if (n.parent.ptr() != &el) blocks_only = false;
                    if (!is_display_none(v, n)) push_child(v, el, static_cast<element*>(&n));
                    rest = rest.sub(1);
                }
                run = scan_inlines(v, rest, stop);
            }
            if (bd && block::data_of(el) == bd) bd->blocks_only = blocks_only && !el.generated;
        }
    }
    el.flags &= ~element::LAYOUT_SETTING_UP;
    el.flags |= element::LAYOUT_SET;
    el.kind->fixup_layout(v, el);
    // note: the shared data of elements without layout never becomes ready.
    if (el.layout.get() != layout_data::null_data()) el.layout->content_ready = true;
}

namespace {

bool styled(const element& e) { return e.style && e.style.get() != element::null_style(); }

// A node the set-up passes over between block-level children: white space,
// and what takes no box.
bool passed_over(view& v, const node& n) {
    if (n.is_text()) return n.is_space();
    if (!n.is_element()) return true;
    const element& e = static_cast<const element&>(n);
    return styled(e) && boxless_in_run(v, e, false);
}

// A styled child that the set-up of a block pushes as it stands.
bool block_level_as_is(view& v, const element& e) {
    if ((e.flags & element::ANONYMOUS) || is_airborne(v, e)) return false;
    const int d = display_of(*e.style);
    return (d == display_code::BLOCK || d == display_code::LIST_ITEM || d == display_code::TABLE) &&
           !boxless_in_run(v, e, false);
}

// A child the set-up would push as it stands: a block-level element of the
// block's own, not in its list yet (one that is moved there).
bool pushed_as_is(view& v, element& parent, const layout_class::element_list& list, node& n) {
    if (!n.is_element() || n.parent.ptr() != &parent) return false;
    element& e = static_cast<element&>(n);
    const int at = e.child_index;
    if (at >= 0 && at < list.size() && list[at].get() == &e) return false;
    e.get_style(v);
    return block_level_as_is(v, e);
}

} // namespace

bool patch_laid_out_children(view& v, element& el) {
    block::layout_data* bd = block::data_of(el);
    if (!bd || !bd->blocks_only || !(el.flags & element::LAYOUT_SET) || !bd->content_ready ||
        !block::stacks_children(el) || !bd->placed.is_empty() || el.generated || !styled(el) ||
        (el.flags & (element::LAYOUT_SETTING_UP | element::LAYOUT_LOCKED)))
        return false;
    const child_list& nodes = el.children;
    // The set-up of an editable block may put a text node first.
    if ((el.state & element::STATE_CONTENT_EDITABLE) && shall_contain_text_at_start(&el) &&
        (nodes.is_empty() || !(nodes[0]->is_text() || nodes[0]->is_comment())))
        return false;
    layout_class::element_list& list = bd->children;
    // The common head and tail, by identity; the nodes passed over are
    // looked at, the children kept are not.
    int i = 0, j = 0;
    const int n = nodes.size(), m = list.size();
    while (i < n) {
        if (j < m && nodes[i].get() == list[j].get()) ++i, ++j;
        else if (passed_over(v, *nodes[i])) ++i;
        else break;
    }
    int ie = n, je = m;
    while (ie > i) {
        if (je > j && nodes[ie - 1].get() == list[je - 1].get()) --ie, --je;
        else if (passed_over(v, *nodes[ie - 1])) --ie;
        else break;
    }
    // Between them: children that went, and new block-level ones.
    for (int k = j; k < je; ++k)
        if (list[k]->parent.ptr() == &el) return false;
    tool::array<tool::handle<element>> added;
    for (int k = i; k < ie; ++k) {
        node& x = *nodes[k];
        if (pushed_as_is(v, el, list, x)) added.push(tool::handle<element>(static_cast<element*>(&x)));
        else if (!passed_over(v, x)) return false;
    }
    // A list emptied, or left with a run the set-up treats otherwise.
    if (m - (je - j) + added.size() == 0) return false;

    for (int k = j; k < je; ++k) list[k]->clear_weak_link();
    // Splice the new children in place of the gone ones; the handles move
    // as plain pointers.
    static_assert(sizeof(tool::handle<element>) == sizeof(element*));
    const int gone = je - j, grow = added.size() - gone;
    for (int k = j; k < je; ++k) list[k] = nullptr;
    if (grow > 0) list.size(m + grow);
    auto* raw = reinterpret_cast<element**>(list.head());
    if (grow) std::memmove(static_cast<void*>(raw + je + grow), raw + je, size_t(m - je) * sizeof(element*));
    if (grow > 0) {
        for (int k = je; k < je + grow; ++k) raw[k] = nullptr; // moved up
    } else if (grow < 0) {
        for (int k = m + grow; k < m; ++k) raw[k] = nullptr; // moved down
        list.size(m + grow);
    }
    for (int k = 0; k < added.size(); ++k) list[j + k] = added[k];
    const int renumber_end = grow ? list.size() : j + added.size();
    for (int k = j; k < renumber_end; ++k) list[k]->child_index = k;
    // What the next layout may take over: the head and tail kept.
    if (bd->placed_width != UNDEFINED_INT) {
        const int head = bd->kept_head >= 0 ? std::min(bd->kept_head, j) : j;
        const int tail = bd->kept_head >= 0 ? std::min(bd->kept_tail, m - je) : m - je;
        bd->kept_head = head;
        bd->kept_tail = tail;
    }
    for (const tool::handle<element>& c : added) {
        c->set_layout_parent(&el);
        c->check_layout(v);
        if (c->style->transforms) el.flags |= element::CHILD_TRANSFORMED;
    }
    return true;
}

bool keeps_laid_out_children(view& v, element& parent, element& child) {
    block::layout_data* bd = block::data_of(parent);
    if (!bd || !bd->blocks_only || !(parent.flags & element::LAYOUT_SET) || !bd->content_ready ||
        !block::stacks_children(parent) || parent.generated ||
        (parent.flags & (element::LAYOUT_SETTING_UP | element::LAYOUT_LOCKED)))
        return false;
    const int at = child.child_index;
    if (child.parent.ptr() != &parent || at < 0 || at >= bd->children.size() || bd->children[at].get() != &child)
        return false;
    // A child whose style went may no longer be listed as it is.
    if (!styled(child) || !block_level_as_is(v, child)) return false;
    if (bd->kept_head < 0 && bd->placed.is_empty() && bd->placed_width != UNDEFINED_INT) {
        bd->kept_head = bd->children.size();
        bd->kept_tail = 0;
    }
    return true;
}

} // namespace html
