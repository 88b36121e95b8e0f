#include "html/layout/layout_setup.h"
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
            while (run.length || rest.length) {
                if (run.length) {
                    if (!is_space_seq(v, run)) {
                        if (is_only_one_inline_block(run))
                            push_child(v, el, static_cast<element*>(run[0].get()));
                        else
                            push_anonymous_para(v, el, run);
                    }
                } else {
                    node& n = *rest[0];
                    if (!is_display_none(v, n)) push_child(v, el, static_cast<element*>(&n));
                    rest = rest.sub(1);
                }
                run = scan_inlines(v, rest, stop);
            }
        }
    }
    el.flags &= ~element::LAYOUT_SETTING_UP;
    el.flags |= element::LAYOUT_SET;
    el.kind->fixup_layout(v, el);
    // note: the shared data of elements without layout never becomes ready.
    if (el.layout.get() != layout_data::null_data()) el.layout->content_ready = true;
}

} // namespace html
