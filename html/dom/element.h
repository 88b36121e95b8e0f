#pragma once
// html::element: a node with a tag, attributes, children, UI state, a computed
// style and a layout kind. Documents and fragments derive from it; a layout
// kind is an object the element points at (see html/layout/layout_class.h).
//
// Every tree mutation takes an optional view: without one nothing is
// reported; with one the element first asks `view::mutator_rq` and then
// queues itself with `view::add_to_update`.
#include <functional>
#include <memory>
#include "gool/geom.h"
#include "html/css/states.h"
#include "html/css/style_vars.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/child_list.h"
#include "html/dom/node.h"
#include "html/layout/layout_class.h"
#include "html/view/event_target.h"

namespace tool {
class value;
template <typename K, typename V, unsigned N> class dictionary;
}
namespace gool {
class graphics;
class image;
} // namespace gool
namespace tool::eval {
class conduit;
}

namespace html {

class pixels;
struct border_maxima;
class style_bag;
class style_set_holder;
class request;
class filter_v;
class image_ref;
class selection_ctx;
struct element_context;
struct timer_def;
struct scroll_data;
class airborn_ctx;
class floats_ctx;
struct image_def;
enum SCROLL_MANNER : int;
enum EVENT_SOURCE : int;
using pointi = gool::geom::point_t<int>;
using sizei = gool::geom::size_t<int>;
using recti = gool::geom::rect_t<int>;
class style_prop_list;
class style_prop_map;
struct style_list;
class animation;
class animated_effect;
class context;
class style_def_callback;
class iwindow;
struct method_params;

// A list of {name symbol, value}: state names, "value", "data" or "html"
// with what to set (element::set_states).
using attribute_bag_v = style_vars;

// An edit of an element's own declaration map; true when it changed the map.
struct style_edit {
    virtual bool operator()(style_prop_map& map) = 0;
};

// The fields of an element that few elements ever set, held apart (made on
// the first write) so that an element of a parsed document stays small.
struct element_rare {
    tool::ustring lang;  // cache of get_lang; empty until computed
    tool::ustring theme; // cache of get_theme
    tool::weak_handle<element> z_owner;
    tool::weak_handle<element> event_owner;
    std::unique_ptr<html::style_vars> vars; // null until a variable is set
    tool::array<tool::handle<tool::resource>> side_data; // see element::side_data
};

class element : public node, public tool::weakable, public event_target {
public:
    explicit element(unsigned tag);
    ~element() override;
    void finalize() override;

    // Bits of `flags`.
    enum : uint64_t {
        FAST_MATCH_DISABLED = 1ull << 0, // a structural or sibling selector test was run on the element
        // The stored states were derived (or set by name) and survive
        // re-attachment: check_states leaves them alone.
        KEEP_STATE = 1ull << 1,
        ANCESTRY_VALID = 1ull << 2,   // cleared on every child-list change and re-parenting
        DETACHED_FROM_FLOW = 1ull << 3, // shown as a popup: out of its parent's flow
        ANCESTOR_READONLY = 1ull << 5, // cached with ANCESTRY_VALID: some ancestor is read-only
        ANCESTOR_DISABLED = 1ull << 6, // and disabled
        INDEXES_VALID = 1ull << 7,    // children's index and element_index are current (see below)
        // With INDEXES_VALID: no child was an element when the children were
        // numbered, and none came since (holds_no_elements).
        NO_CHILD_ELEMENTS = 1ull << 20,
        // With INDEXES_VALID: removals left the children's numbers shifted
        // alike, by the first child's `index` (element_index by the first
        // child element's), so reads subtract it and removing children one
        // by one from either end renumbers none. check_indexes makes the
        // numbers exact again. Without INDEXES_VALID: a removal left them
        // behind, and node_index() renumbers on its next read.
        CHILD_INDEXES_STALE = 1ull << 37,
        WINDOW_ROOT = 1ull << 8,      // the root of a window of its own
        // Every child element had its style when the children were last
        // walked: clearing a child's style clears it, so the walk of every
        // layout check passes over a long list only after a change.
        CHILD_STYLES_RESOLVED = 1ull << 9,
        CHILD_TRANSFORMED = 1ull << 12, // some child has a transform
        LAYOUT_SET = 1ull << 13,      // layout set up
        LAYOUT_SETTING_UP = 1ull << 14, // the layout kind is being chosen (nested set-ups return)
        MARKER_BLOCK = 1ull << 10,    // a detached text block made by create_text_block
        ANONYMOUS = 1ull << 17,       // made by the model or layout to wrap inline content
        SIZE_NOTIFICATION = 1ull << 22, // a size_change_notifier for the element is queued
        LAYOUT_SET_KIND = 1ull << 23, // layout kind established
        LAYOUT_LOCKED = 1ull << 24,
        DETERMINING_STYLE = 1ull << 25, // the style is being determined: clear_style keeps it
        STRAYING = 1ull << 26,
        HITS_OUTSIDE_BOX = 1ull << 28,  // the point search answers the element outside its hit box too
        STYLE_ATTR_SET = 1ull << 30,  // the style attribute was set since it was last parsed
        HTML_APPLIED = 1ull << 38,    // set_states applied HTML text (39 cleared with it)
        HTML_APPLIED_AUX = 1ull << 39,
        STYLE_CLEARED_AUX = 1ull << 43, // cleared by clear_style
        SIBLING_DEPENDENT = 1ull << 44, // a sibling combinator examined the element for a later sibling
        WANTS_SIZE_CHANGE = 1ull << 45,       // a listener of "sizechange" exists
        WANTS_VISIBILITY_CHANGE = 1ull << 46, // a listener of "visualstatechange" exists
        // Its layout holds relatively positioned children or inline content
        // without a z-index: they move by their offsets where they flow.
        RELATIVE_CONTENT = 1ull << 47,
        // A test of the siblings after the element ran (":last-child") whose
        // answer may change when a sibling is appended (with FAST_MATCH_DISABLED).
        END_DEPENDENT = 1ull << 50,
        // A descendant sized itself by the element's known width (height):
        // a new width changes that descendant's intrinsic widths.
        KNOWN_WIDTH_ASKED = 1ull << 48,
        KNOWN_HEIGHT_ASKED = 1ull << 49,
        // Whether input left the element empty, as last seen: 0 unknown, 1
        // not empty, 2 empty (bits 18-19, EMPTINESS_SHIFT).
        EMPTINESS = 3ull << 18,
        // Kept by the script layer; named here so that no other bit takes them.
        SCRIPT_PROCESSED = 1ull << 4,           // the script element was run
        ONCONTENTCHANGE = 1ull << 52,           // its class declares "oncontentchange": it hears "contentchange"
        GLOBAL_SUBSCRIPTION_OWNER = 1ull << 53, // holds subscriptions to global events
    };
    static constexpr int EMPTINESS_SHIFT = 18;
    // Bits of `state` this part of the model reads.
    enum : uint64_t {
        STATE_HOVER = 1ull << 1,
        STATE_NODE_KIND = 1ull << 15, // split makes a paragraph of the new half
        // Made by the engine, not written in the markup (a tbody the parser
        // put around rows, a context menu loaded for the element):
        // serialisation writes only its content.
        STATE_SYNTHETIC = STATE_NODE_KIND,
        STATE_IMPLIED = STATE_SYNTHETIC,
        STATE_OWNS_POPUP = 1ull << 16,
        STATE_DISABLED = 0x80,        // gets no mouse, key, focus, scroll or command events
        STATE_INCOMPLETE = 1ull << 11, // a request of the element has not brought its data yet
        STATE_BUSY = 1ull << 19,       // a request of the element is on the way
        STATE_SCROLL_ANIMATING = 1ull << 22, // a scroll animator moves the content
        STATE_POPUP = 1ull << 27,
        STATE_LINK = 1ull << 0,
        STATE_ACTIVE = 1ull << 2,
        STATE_FOCUS = 1ull << 3,
        STATE_VISITED = 1ull << 4,
        STATE_CURRENT = 1ull << 5,
        STATE_CHECKED = 1ull << 6,
        STATE_READONLY = 1ull << 8,
        STATE_EXPANDED = 1ull << 9,
        STATE_COLLAPSED = 1ull << 10,
        STATE_ANIMATING = 1ull << 12,
        STATE_FOCUSABLE = 1ull << 13,
        STATE_ANCHOR = 1ull << 14,
        STATE_TAB_FOCUS = 1ull << 17,
        STATE_EMPTY = 1ull << 18,
        STATE_DRAG_OVER = 1ull << 20,
        STATE_DROP_TARGET = 1ull << 21,
        STATE_DRAG_SOURCE = 1ull << 24,
        STATE_DROP_MARKER = 1ull << 25,
        STATE_PRESSED = 1ull << 26, // the main button went down on it and is still down
        STATE_LTR = 1ull << 28,
        STATE_RTL = 1ull << 29,
        STATE_READY = 1ull << 30,
        STATE_UNCHECKED = 1ull << 31,
        STATE_INVALID = 1ull << 32,
        STATE_PAIR_A = 1ull << 33, // an exclusive pair: a focus target by its kind,
        STATE_PAIR_B = 1ull << 34, // or never focused (out of tab order too)
        STATE_FOCUS_TARGET = STATE_PAIR_A,
        STATE_NO_FOCUS = STATE_PAIR_B,
        STATE_SELECTED = 1ull << 35,
        STATE_BLUR_BEHIND = 1ull << 54,
        STATE_WINDOW_ROOT = 1ull << 55,
        STATE_OWNS_FOCUS = 1ull << 56,
        STATE_CONTENT_NON_EDITABLE = 1ull << 57,
        STATE_CONTENT_EDITABLE = 1ull << 58,
        STATE_TREE_NODE = 1ull << 59,
        STATE_HAS_CHILDREN = 1ull << 61,
        STATE_HAS_CHILD = 1ull << 62,
        STATE_DOCUMENT = 1ull << 63,
    };
    // The part of the state word that setters may change.
    static constexpr uint64_t SETTABLE_STATES = 0x7c0000fffffffffull;
    // State bits a clone keeps.
    static constexpr uint64_t CLONED_STATE = 0x600000600008181ull;

    // Kinds and names.
    const void* type_id() const override;
    bool is_of_type(const void* marker) const override;
    tool::chars class_name() const override { return "html::element"; }
    NODE_TYPE node_type() const override { return ELEMENT_NODE; }
    tool::string node_name() const override;
    tool::string node_def() const override;
    // Tag name, then "#id" and ".word" for each class word when present.
    tool::string tag_selector_text() const;
    bool is_element() const override { return true; }
    bool is_br() const override;
    bool has_children() const override { return !children.is_empty(); }
    bool is_ancestor_of(const node* n) const override;
    unsigned tag_id() const { return symbol_id(tag); }
    // Behaviors answer their focusability from it.
    bool has_disabled_attr() const { return atts.exists(ATTR_DISABLED); }

    // Layout kind and style tests.
    LAYOUT_KIND layout_kind() const { return kind->kind(); }
    // Layout set-up and the element defaults layout relies on
    // (html/layout/element_layout.cpp).
    // Makes the style and the layout current: an element whose layout is set
    // up, valid and holds its placed children stays as it is; any other is
    // dropped and set up again (html/layout/layout_setup.h). Nothing while
    // the element is being set up or its layout is locked.
    void check_layout(view& v);
    // Chooses the layout kind and places the laid-out children
    // (html::setup_layout); documents keep their kind.
    virtual void setup_layout(view& v);
    // Clears the layout-parent link.
    void clear_weak_link();
    // One clipped line ends in an ellipsis: overflow-x hidden, no wrapping,
    // text-overflow ellipsis and content wider than the used width. The
    // multi-line form: overflow-y hidden, wrapping lines taller than the
    // used height (html/layout/used_size.cpp).
    bool need_ellipsis(view& v) const;
    bool need_multiline_ellipsis(view& v) const;
    // Layout validity (element_behaviors_layout.cpp). False with the null
    // style or no layout data; else the four intrinsic sizes are measured
    // and the laid-out size reported (the x and y forms: that axis's sizes).
    bool is_layout_valid() const;
    bool is_x_minmax_valid() const;
    bool is_y_minmax_valid() const;
    // The layout data forgets its intrinsic sizes.
    virtual void drop_minmax_dim();
    // The intrinsic sizes go; a valid container of floats also invalidates
    // every descendant's layout and forgets its floats.
    virtual void drop_content_layout(view* v);
    // A change inside cannot change the element's own size: a popup, an
    // airborne element, or one whose overflow is clipped and whose height
    // and width are given without intrinsic keywords.
    virtual bool stops_layout_propagation(view& v);
    // The view hears of each element of the subtree whose style binds a
    // script class (prototype) or aspects; nested documents are skipped.
    virtual void check_prototypes_tree(view& v);
    // Caches the element keeps for its subtree; documents drop theirs.
    virtual void drop_cache(view* v, bool deep) {}
    // On-demand layout (html/layout/layout_validation.cpp).
    // Flushes the view's pending updates unless the layout is valid; answers
    // whether it is valid then.
    bool ensure_measured(view& v);
    // The nearest element, from this one (include_self) or its layout parent
    // up, that clips or scrolls its overflow or is a popup with a parent;
    // the document when none.
    element* get_scrollable_container(view& v, bool include_self);
    // The margin box fits every client area up the owner-or-parent chain
    // until an element moved into a window of its own.
    bool can_be_seen_in_full(view& v);
    // The rectangle the content is clipped to (html::clip_rect) in the frame
    // `rel` (RELATIVE_TO); html/layout/block_draw.cpp.
    recti clip_box(view& v, unsigned rel);
    int auto_width(view& v) { return kind->auto_width(v, *this); }
    int auto_height(view& v) { return kind->auto_height(v, *this); }
    bool is_layout_container() const { return kind->is_layout_container(); }
    bool is_block_container() const { return kind->is_block_container(); }
    bool is_horizontal_flow() const { return kind->is_horizontal_flow(); }
    // Line metrics (html/layout/element_line_metrics.cpp). The first (last)
    // line of text: its top in this element, height and baseline from its
    // top; the layout kind answers, else the default that asks the UI
    // children in static flow. False leaves the outputs as they were.
    bool get_first_line_metrics(view& v, int& y, int& height, int& baseline);
    bool get_last_line_metrics(view& v, int& y, int& height, int& baseline);
    // A detached "::marker" text block holding the text (none when empty),
    // whose parent and layout parent are this element but which is not one
    // of its children: list markers lay their numbers out in one
    // (html/layout/text/text_block.cpp).
    tool::handle<element> create_text_block(view& v, tool::wchars text);
    bool base_first_line_metrics(view& v, int& y, int& height, int& baseline);
    bool base_last_line_metrics(view& v, int& y, int& height, int& baseline);
    // The element as an inline block on a line: ascent from its outer top
    // to its baseline, descent below it, height (0 for baseline alignment
    // without a box).
    void get_inline_block_metrics(view& v, int& ascent, int& descent, int& height);
    // The vertical shift of sub (down) and super (up, negative), summed over
    // the ancestors up to `stop`.
    int get_baseline_shift(view& v, const element* stop) const;
    // Told once the layout kind is set up (the element's layout data is
    // new then); the element itself does nothing.
    virtual void on_layout_set(view& v) {}
    // Places the first floated element of the first-child chain in the
    // container's floats context ahead of layout; false when none.
    bool scan_floats(view& v, element* container);
    // The element the "for" selector (searched with "at") names in the
    // document; the element itself without one or when none matches.
    element* get_target(view& v, bool deep);
    bookmark end_pos() const override;
    // The float code (1 left, 2 right, 0 none), sides exchanged right to left.
    int float_side(view& v) const;
    bool is_floated(view& v) const { return float_side(v) != 0; }
    bool is_relative_layer() const;
    // Relative with a z-index, or absolute, fixed or popup.
    bool is_positioned_layer(view& v) const;
    bool is_fixed_positioned(view& v) const;
    bool has_anchored_position(view& v) const;
    // Display unset or none, or visibility collapse or none.
    bool takes_no_space() const;
    // Has a parent and is out of its flow (a popup).
    bool is_detached() const;
    // The element itself or its nearest ancestor that is a table cell.
    element* containing_table_cell() const;
    // Sums of the flex weights of the style's box lengths on one axis.
    int horizontal_weight(view& v) const;
    int vertical_weight(view& v) const;
    // The nearest element, from this one up, that establishes a block
    // formatting context; null when none.
    element* bfc_root(view& v);
    // The first and last element the layout presents (generated parts included).
    element* first_ui_element() const;
    element* last_ui_element() const;
    // The UI siblings, as the layout of the owner or parent orders them.
    element* next_ui_element() const;
    element* prev_ui_element() const;
    // Tag, then "#id" and ".class" when those attributes are present.
    tool::string debug_signature() const;
    // Resolves the horizontal (vertical) margins, borders and paddings into
    // the layout data; answers their maxima (html/layout/box_measure.h).
    border_maxima measure_borders_x(view& v, gool::geom::size_t<int> container);
    border_maxima measure_borders_y(view& v, gool::geom::size_t<int> container);
    int layout_width(view& v, int width) { return kind->layout_width(v, *this, width); }
    // Hit testing (element_hit.cpp). Points are in the element's content
    // coordinates. The deepest element under the point, or null: an element
    // not visible for the mode is skipped; else the element must be hit
    // (_find_element), then positioned children, ::after, ::before, the
    // scrollbars (exact only), floats and the layout kind's children are
    // searched, the element itself last.
    element* find_element(view& v, gool::geom::point_t<int> p, FIND_MODE m, bool exact);
    // Whether the element itself is hit: the point (turned into local
    // coordinates in place) lies in the hit box (and in the rounded outline
    // of a clipping element), on a positioned child, on a scrollbar, or the
    // search is not exact or the element takes points outside its box
    // (HITS_OUTSIDE_BOX).
    element* _find_element(view& v, gool::geom::point_t<int>& p, FIND_MODE m, bool exact);
    // The shift of a relatively positioned element other than `el`: its
    // left (else minus right) and top (else minus bottom), plus what the
    // parent's layout adds for `el`; (0, 0) otherwise.
    gool::geom::point_t<int> rel_shift(view& v, const element* el);
    // Display inline, inline-block or inline-table, on the computed style
    // determined first. An element whose display was never set is not.
    bool is_inline_element(view& v);
    // Displayed with visibility other than none.
    bool it_takes_space(view* v) const;
    // Visible; for input (mode 1) also not disabled, not ignoring the
    // pointer and not under pictures of an effect the parent runs.
    bool is_it_visible_for(view& v, FIND_MODE m) const;

    // Metrics and point queries (element_metrics.cpp). The w3_ forms answer
    // CSS pixels.
    // The nearest positioned, cell, table or document element from the
    // parent up the layout parents; the view's document when none.
    element* w3_offset_parent(view& v);
    gool::geom::point_t<float> w3_offset_origin(view& v);
    gool::geom::size_t<float> w3_offset_size(view& v);
    gool::geom::size_t<float> w3_client_size(view& v);
    gool::geom::point_t<float> w3_client_origin(view& v);
    // Scrolling always scales by 96 / pixels per inch.
    gool::geom::point_t<float> w3_scroll_position(view& v);
    void w3_scroll_position(view& v, gool::geom::point_t<float> p);
    gool::geom::size_t<float> w3_scroll_size(view& v);
    // Device pixels per CSS pixel on each axis.
    gool::geom::point_t<float> pixels_per_dip(view& v) const;
    // The element the view finds at the view point belongs to this one.
    virtual bool is_inside(view& v, gool::geom::point_t<int> view_point);
    // A point in the element's own coordinates lies on its foreground
    // image, widened to at least 1.2 em around its centre.
    virtual bool is_on_icon(view& v, gool::geom::point_t<int> p);
    // No element from this one up paints a background colour.
    virtual bool no_pixels_behind(view& v);
    // The box, in the element's own coordinates, that its foreground image
    // takes for the layer `def`; empty without an image.
    gool::geom::rect_t<int> image_z_box(view& v, const image_def& def);
    int layout_height(view& v, int height) { return kind->layout_height(v, *this, height); }
    bool is_text_block() const { return layout_kind() == LAYOUT_TEXT_BLOCK; }
    bool is_table_row() const { return layout_kind() == LAYOUT_TABLE_ROW; }
    bool is_table_body() const { return layout_kind() == LAYOUT_TABLE_BODY; }
    bool is_table() const { return layout_kind() == LAYOUT_TABLE || layout_kind() == LAYOUT_TABLE_FIXED; }
    bool is_svg_root() const { return layout_kind() == LAYOUT_SVG_ROOT; }
    bool is_svg_element() const { return layout_kind() == LAYOUT_SVG_ELEMENT; }
    bool is_svg() const;
    bool is_inside_svg() const;
    bool is_table_cell() const;
    bool is_body() const;
    bool is_row_flow() const;
    bool is_caret_container() const { return is_document() || is_table_row() || is_text_block(); }
    bool is_root_block() const { return is_document(); }
    // One of the four pseudo-element tags, else 0.
    unsigned pseudo_element_tag() const;
    bool is_anonymous_text() const;
    // The current style says display none (or not set) or visibility none.
    bool is_not_rendered(view* v) const override;
    bool is_not_displayed() const { return is_not_rendered(nullptr); }
    bool is_collapsed(view* v) const override;
    bool is_hidden_by_style() const { return is_not_displayed() || is_collapsed(nullptr); }
    // A behavior answers first; else every child is a space node.
    bool is_empty() const;

    // Display tests on the computed style (element_display.cpp).
    // Display block, list-item, table or table-cell.
    virtual bool is_block_element(view& v) const;
    // Display inline-block or inline-table, else floated, else out of flow.
    virtual bool is_inline_block_element(view& v) const;
    // Laid out as a box of its own: displayed, visibility not none and not
    // inline; else floated; else out of flow.
    virtual bool is_box_element(view& v) const;
    // The tags whose content is not laid out as children (BR, BUTTON,
    // SELECT, HR, IMG, IFRAME, FRAME, PICTURE, ICON); inside a content-
    // editable parent also inline blocks that take space.
    bool is_atomic_box() const override;
    // Display table or inline-table; inline-table; table-cell; table-row,
    // or laid out as a table row.
    bool is_table_element(view& v) const;
    bool is_inline_table_element(view& v) const;
    bool is_cell_element(view& v) const;
    bool is_row_element(view& v) const;
    // Display inline, not floated and not out of the flow.
    bool is_inline_span_element(view& v) const;
    // Its owner (or parent) lays it out as part of a text flow.
    bool is_inside_text_flow() const;
    bool is_readonly() const { return (state & STATE_READONLY) != 0; }
    // The computed tab-size; 8 when not set.
    int get_tab_size() const;
    // An atomic box covers its rendering box; others their characters.
    recti rbox(view& v) const override;
    // The nearest element from this one up whose block layout is valid with
    // a laid-out width and height above 0, or that is shown as a popup, or
    // that has no parent.
    virtual element* nearest_known_box();
    // Displayed and visibility visible, or shown as a popup.
    bool is_it_visible(view* v) const override;
    // The disabled state bit; inside a content-editable parent also the
    // controls of types 2 to 25 except 4.
    bool is_disabled() const;
    // The control type: the first behavior's answer other than 1; else 33
    // for a shown popup whose role is "tooltip", 34 for an input or widget
    // of type "hidden" (exactly), else 0. The form with a view makes the
    // style current first.
    virtual int ctl_type() const;
    int ctl_type(view& v);

    // Content (element_text.cpp). Attached behaviors answer first, in
    // attachment order; the element's own rules are the fallback.
    //   a <br> gives "\r\n"; an element with an alt attribute its value;
    //   comments give nothing; an atomic box asked without `whole` its value
    //   attribute unless it holds only text.
    void emit_text(tool::array<char16_t>& out, bool whole) const override;
    // The UI children's UI text (generated parts included), or what the
    // layout kind presents.
    void get_ui_text(view& v, tool::array<char16_t>& out) const override;
    // A lone text child's characters, else emit_text with `whole`.
    virtual tool::ustring get_text(view& v) const;
    tool::ustring get_node_text() const override;
    void set_node_text(tool::wchars s, view* v) override;
    // The children become one text node with the text ("" too).
    virtual void set_text(view* v, tool::wchars s);
    // Sets the text as the element's value: a behavior that takes it, else
    // refresh and set_text.
    virtual void set_text_value(view& v, tool::wchars s);
    // Replaces the content with UTF-8 HTML: a behavior that takes it, else
    // view::set_element_html against the document's URL.
    virtual void set_html_value(view& v, tool::bytes html);
    // Queues a re-measure and repaint of the element.
    virtual void refresh(view* v);

    // HTML serialisation (emit.cpp). An element marked synthetic or anonymous
    // writes only its content; void elements close themselves ("<br/>");
    // raw-text elements (script, style, textarea ...) write their content
    // unescaped.
    void emit(ostream& os, emit_ctx* ctx) const override;
    // "<", name, attributes, then "/>" for a void element (answering false)
    // or ">".
    virtual bool emit_head(ostream& os, emit_ctx* ctx) const;
    virtual void emit_content(ostream& os, emit_ctx* ctx) const;
    virtual void emit_tail(ostream& os, emit_ctx* ctx) const;

    // Generated parts (::before, ::after, ::marker, ::shade); null when absent.
    element* marker_element() const;
    element* shade_element() const;
    // The elements laid out and drawn for the element: ::before, the content
    // children, ::after, ::marker, ::shade.
    void collect_ui_children(tool::array<tool::handle<element>>& out) const;
    // The children the element's layout presents: its child elements.
    virtual void ui_content_children(tool::array<tool::handle<element>>& out) const;

    // Side data (side_data.cpp): rarely present facts kept in one list.
    // The source line of the start tag; UNDEFINED_INT when never set. The
    // first line set wins.
    void line_no(int line);
    int line_no() const;
    // The origin key under which the style bag keeps a style element's rules.
    void sequential_id(const tool::string& id);
    tool::string sequential_id() const;
    // A value to apply later; reading it drops every value kept.
    void delay_value(const tool::value& v);
    tool::value delayed_value();
    // The HTML text last applied to the element, kept so that applying the
    // same text again can be skipped; null when none was applied.
    const tool::ustring* applied_html() const;
    void applied_html(const tool::ustring& html);
    // The forced style set in effect for the element (its own or one shared
    // from an ancestor, remembered at the first call); null when none.
    const style_set_holder* forced_style_set() const;
    // A new holder of its own that styles the subtree with the bag.
    void forced_style_set(style_bag* bag);
    // Takes the holder only in place of one shared from an ancestor.
    void forced_style_set(const style_set_holder* h);

    // Position tests on the current style.
    bool is_relative(view* v) const;
    bool is_positioned(view* v) const;
    // Position absolute, fixed or popup, or moved by the view (an element
    // window) other than over its own box, which keeps its place.
    bool is_out_of_flow(view* v) const;
    tool::handle<node> clone() const override { return clone_element(true, true).get(); }
    tool::handle<element> clone_node(bool deep, bool atts) const { return clone_element(deep, atts); }
    // The same tag, optionally the attributes and the cloned children; the
    // clone keeps the masked state and is flagged to keep it when attached.
    virtual tool::handle<element> clone_element(bool deep, bool copy_attributes) const;
    // Drops the current children and appends clones of the source's.
    void copy_content_from(view* v, const element& src);

    // Navigation. Element versions refresh the children's indexes first.
    node* first_node() const override { return children.is_empty() ? nullptr : children[0].get(); }
    node* last_node() const override { return children.is_empty() ? nullptr : children.last().get(); }
    // The first (last) node the element's content shows: a text block's
    // first (last) text run's node, null when it has none; else first_node
    // (last_node).
    node* first_visible_node() const { return kind->first_visible_node(*this); }
    node* last_visible_node() const { return kind->last_visible_node(*this); }
    element* first_element() const;
    element* last_element() const;
    // Known without a look at the children: none of them is an element.
    bool holds_no_elements() const {
        return (flags & (INDEXES_VALID | NO_CHILD_ELEMENTS)) == (INDEXES_VALID | NO_CHILD_ELEMENTS);
    }
    element* next_child(const element* c) const;
    element* prev_child(const element* c) const;
    element* next_sibling_element() const;
    element* prev_sibling_element() const;
    // First and last child that is neither a comment nor a space text.
    node* first_nonspace_node() const;
    node* last_nonspace_node() const;
    // The child element whose element index is n.
    element* child(int n) const;
    // Number of child elements.
    int n_children() const;
    // Index among the parent's child elements; 0 without parent.
    int element_index_in_parent() const;
    // The list item's number: counted back over the preceding list items of
    // the same list-style-type from the parent's "start" (1 when absent); an
    // item with a non-zero "value" on the way ends the count with it.
    int get_list_index() const;
    // Re-numbers the children (those whose parent this element is) unless
    // the indexes are exact.
    void check_indexes() const;
    // The children's numbers are shifted alike (CHILD_INDEXES_STALE).
    bool indexes_shifted() const {
        return (flags & (INDEXES_VALID | CHILD_INDEXES_STALE)) == (INDEXES_VALID | CHILD_INDEXES_STALE);
    }
    element* element_of() const override { return const_cast<element*>(this); }
    element* ui_element_of() const override { return const_cast<element*>(this); }
    bool belongs_to(const node* n, bool include_self) const override;
    // The parent the user sees: a popup's anchor in place of its parent.
    element* ui_parent(view& v) const;
    // The same popup rule, else the owner or parent.
    element* ui_owner(view& v) const;
    // The ui_parent chain (from the owner or parent without include_self) meets el.
    bool belongs_to(view& v, const element* el, bool include_self) const;
    // Nearest shared elements (common_ancestors.cpp), by parents, by the
    // user-visible parents (both elements of `v`, else null) and by owners;
    // the kind form goes up from the common parent to the first of the
    // layout kind.
    static element* find_common_parent(const element* a, const element* b);
    static element* find_common_parent(const element* a, const element* b, int kind);
    static element* find_common_ui_parent(view& v, const element* a, const element* b);
    static element* find_base(const element* a, const element* b);
    static element* find_ui_base(const element* a, const element* b);
    node* get_node_by_uid(int64_t id) override;
    element* get_element_by_uid(int64_t id);
    virtual document* document_of() const { return doc(); }
    // The style variable `name` (a gool::name symbol of the name without
    // "--"): the element's own variables, then those of `st`, then those of
    // its current style, then the ancestors'.
    virtual bool get_var(const element_context& ctx, unsigned name, tool::value& out, const style* st) const;
    // The element that receives this element's events in place of the
    // parent: a popup's anchor (the parent when it has none), else the
    // event owner while it lives, else the parent; null without a parent.
    virtual element* get_event_owner(view* v) const;
    element* get_event_owner() const { return get_event_owner(pview()); }
    // Sends the behavior event through the subtree: an element other than
    // the target that handles it keeps it from its own subtree. Every UI
    // child hears it once. True when someone handled it.
    virtual bool broadcast(view& v, event_behavior& e);
    // Calls `f` on each UI child (::before, the children the layout presents,
    // ::after), then on each child element not among them.
    void each_ui_child(const std::function<void(element*)>& f);
    bool set_event_owner(element* o);

    // Searches, depth first in document order.
    element* find_by_id(tool::wchars id, bool include_self, bool skip_documents);
    element* find_by_tag(unsigned t, bool include_self, bool skip_documents);
    // Own `for`, then the children (except `except`), then outward.
    element* find_for_id(tool::wchars id, element* except = nullptr);
    element* find_neighbour_id(tool::wchars id, element* except = nullptr, bool also_name = false);

    // An element has fewer than this many ancestors, however the tree was
    // built: walks over the tree (serialisation, text, destruction) recurse
    // once per level, and 100000 nested elements must not exhaust the stack.
    static constexpr int max_depth = 512;
    // Inserting n here would put one of its elements max_depth or more
    // levels below the root.
    bool too_deep_for(const node* n) const;

    // Child list. Inserting refuses the element itself, its ancestors and
    // subtrees that would nest too deeply (false, nothing changed); a node
    // in another child list leaves it first.
    virtual bool append(tool::handle<node> n, view* v);
    // Appends a node that has no parent and is no fragment, where the caller
    // has checked the depth limit (too_deep_for): the parser's append,
    // without append's walks up the tree. No view is told.
    void append_new(tool::handle<node> n);
    bool append_nodes(tool::slice<tool::handle<node>> nodes, view* v) { return insert_nodes(children.size(), nodes, v); }
    virtual bool insert(int idx, tool::handle<node> n, view* v);
    virtual bool insert_nodes(int idx, tool::slice<tool::handle<node>> nodes, view* v);
    // Removes the children first .. end - 1 (end clamped to the count).
    virtual void remove_nodes(int first, int end, view* v);
    // Takes the child out of the array; later children move down, their
    // indexes following in one pass.
    virtual void remove_child(node* n);
    virtual void detach_child(node* n, bool for_good, view* v);
    virtual void replace_child(node* old_child, tool::handle<node> new_child, view* v);
    virtual void clear(view* v);
    // After a batch of changes made without a view.
    virtual void commit_mutation(view* v, unsigned kinds, bool notify);
    tool::handle<node> split(view* v, int idx, bool force) override;
    int unsplit(view* v) override;
    bool remove(bool for_good, view* v) override;
    void got_parent(element* p, int idx) override;
    void unlink_from(element* p) override;
    void drop_owner() override;
    void stray(view* v) override;

    // Caret positions count children.
    void normalize(bookmark& b) const override;
    void denormalize(bookmark& b) const override;

    // Caret positions (element_caret.cpp). An element position is {element,
    // child index, after}: before or after that child; an unset position
    // counts as 0.
    // One structural step: into a child at its start, out after the last
    // child; a disabled element or a content-editable atomic box is passed
    // as one unit. ch becomes 0.
    bool advance_forward(bookmark& b, char16_t& ch) const override;
    bool advance_backward(bookmark& b, char16_t& ch) const override;
    bool is_start_pos(const bookmark& b) const override;
    bool is_end_pos(const bookmark& b) const override;
    // The start or end position of an atomic box.
    bool is_char_pos(view& v, const bookmark& b) const override;
    // Where a caret may stand at the element's own start or end: a br not
    // beside text, an atomic box, or a box that good_for_block_caret_position
    // accepts and no text block or text stands beside.
    bool is_caret_pos(view& v, const bookmark& b) const override;
    // The first (last) caret position reached from start_pos (end_pos) by
    // steps of `advance`; start_pos (end_pos) itself when none.
    bookmark start_caret_pos(view& v) const override;
    bookmark end_caret_pos(view& v) const override;
    // The first (last) position in the element's range that its node takes
    // as a caret position; start_pos (end_pos) when none.
    virtual bookmark first_content_caret_pos(view& v) const;
    virtual bookmark last_content_caret_pos(view& v) const;
    // Left and right mapped to backward and forward by the direction
    // property; next and previous step; other directions do not move.
    bool advance_caret_pos(view& v, bookmark& b, int dir, tool::array<char16_t>* chars) const override;
    // Moves the bookmark one unit of the kind inside this element (an
    // editing root); true when it moved. `p` is the view point that up and
    // down aim at.
    virtual bool advance(view& v, bookmark& b, ADVANCE_DIR dir, pointi p) const;
    // The class attribute holds the word (words are separated by single
    // spaces; case counts).
    bool is_of_class(const char* name) const;

    // Invalidation.
    virtual void enqueue_style_change(view* v, STYLE_CHANGE_TYPE kind);
    // Forgets the layout (when set up) so that it is rebuilt.
    virtual element* drop_layout(view* v);
    virtual void drop_layout_tree(view* v, bool deep);
    void drop_styles(view* v);
    // After a change of the child list: drops the styles of the children
    // whose selectors looked at their place (:nth-child, :first-child,
    // :last-child, '+', '~' and the like); the others keep theirs. When
    // children were only appended since the last call, those before them
    // keep theirs too unless a test looked at what follows them.
    void drop_positioned_styles(view* v);
    // Matching found that the child's style follows what comes after it.
    void note_end_dependent(const node* child);
    // Forgets the style (kept while it is being determined; the previous and
    // painted styles stay for comparison).
    virtual void clear_style();
    // The element's style went: its parent's walk must look at it again.
    void child_style_cleared() {
        element* p = parent.ptr();
        if (!p) return;
        if (p->flags & CHILD_STYLES_RESOLVED) {
            p->flags &= ~CHILD_STYLES_RESOLVED;
            p->unstyled_child = this;
            p->unstyled_place = index;
            p->unstyled_tail = false;
            return;
        }
        if (!p->unstyled_child || (p->unstyled_child == this && index == p->unstyled_place)) return;
        // Another child, being appended or standing at its place: the walk
        // goes from the first of them to the end.
        const bool listed = index >= 0 && index < p->children.size() && p->children[index].get() == this;
        if (!listed && index != p->children.size()) {
            p->unstyled_child = nullptr;
        } else {
            if (index < p->unstyled_place) {
                p->unstyled_child = this;
                p->unstyled_place = index;
            }
            p->unstyled_tail = true;
        }
    }
    // Children first: drops styles and states of every element whose style
    // is set (of every element with deep).
    virtual void drop_styles_and_states(view* v, bool deep);
    // Derives the stored states from the attributes once.
    virtual void check_states();
    // The state selectors see: the stored bits with the computed ones
    // (disabled and read-only from ancestors, focusable, empty, animating,
    // window root, tree node, has-child(ren), document).
    virtual ui_state get_state() const;

    // Runs the calc() expression of one of the element's lengths for the
    // converter at hand (html/css/calc_env.cpp): undefined without document
    // or view and while the same expression runs for the element already (a
    // length that reaches itself), 0 after a runtime error (reported), else
    // an integer or a length in ppx.
    virtual tool::value eval_calc(tool::eval::conduit* expr, bool horizontal, pixels& conv);

    // ---- Services (element_services.cpp): the element's window, images,
    // URL-valued attributes, behaviors' methods, custom events and control
    // type. None reports errors: what is missing gives null, false or 0.
    // The view's native window of the element.
    virtual iwindow* window(view& v) const;
    // The surface of the window hosting the windowed container, or null;
    // `pos` gets the element's position in that container.
    gool::graphics* surface(view& v, pointi& pos) const;
    // Calls f for the foreground and background images (one call when they
    // are the same image) of the element and of every descendant element.
    using image_visitor = std::function<void(tool::chars url, gool::image* img)>;
    virtual void used_images(view& v, const image_visitor& f);
    // The attribute as a URL resolved against the document's, else a style
    // variable of that name: a url() as written, other strings resolved,
    // other values as their text. False without document or either.
    bool get_attr_url(tool::chars name, tool::string& out) const;
    // The attribute (empty counts) or a style variable of that name exists.
    bool has_attr(tool::chars name) const;
    // Offers the call to the behaviors subscribed to method calls, in
    // order, until one handles it. Unhandled, a click (method 0) on a
    // focusable element moves the focus there; the answer stays false.
    bool call_behavior_method(view& v, method_params& p);
    // A custom event (code 240) of the element to itself; posting queues it
    // once however often it is posted before delivery.
    void post_custom_event(view& v, tool::wchars name, uint64_t reason);
    bool send_custom_event(view& v, tool::wchars name, uint64_t reason);
    // Loads the context menu at `url` (the element's style names it) and
    // builds it in the element's document: the new element is synthetic,
    // becomes the event's source and the document's popup. Null when there
    // is no document or the load fails or brings nothing; the event's
    // source is then unchanged.
    virtual element* create_context_menu(view& v, tool::chars url, event_behavior& e);
    // The element, as an anchor, takes a request to show `popup` beside it
    // over (showing it its own way): true, and the view shows nothing.
    virtual bool on_popup_request(view& v, element* popup) { return false; }

    // ---- Geometry -------------------------------------------------------
    // Where the element's boxes lie and how they are sized and placed, in
    // integer device pixels. The layout writes positions, sizes and edge
    // widths into the layout data; these members read and compose them. An
    // element without layout data answers zero sizes and empty boxes.
    // Files: element_geometry.cpp (boxes, distances), element_frames.cpp
    // (positions, parents, transforms), element_dimensions.cpp (declared and
    // min/max sizes, extras), element_scroll.cpp (scrolling),
    // element_position.cpp (setters, alignment, delayed measuring),
    // element_containers.cpp (positioning containers, visibility chains,
    // language, theme).

    // The frame of a box or position; other values act as TO_SELF.
    enum RELATIVE_TO : unsigned {
        TO_SELF = 0,          // the content box is (0, 0, width, height)
        TO_PARENT = 1,        // pos: the layout parent's content coordinates
        TO_LAYOUT_PARENT = 2, // layout_parent_pos, the same as pos
        TO_DOCUMENT = 3,
        TO_VIEW = 4,
        TO_SCREEN = 5,
        TO_WINDOW = 6, // the windowed container
    };
    // More bits of `flags`.
    enum : uint64_t {
        DELAYED_MEASURE_ALLOWED = 1ull << 15, // width changes of a scroller may wait 20 ms
        DELAYED_MEASURE_PENDING = 1ull << 16,
        MARKER_REPLACED = 1ull << 40, // ::marker placed for the current size
        SHADE_REPLACED = 1ull << 41,  // ::shade placed for the current size
        // Some child's style was matched against its place among its
        // siblings (FAST_MATCH_DISABLED on that child): a change of the
        // child list restyles those children, and only those.
        POSITIONED_CHILDREN = 1ull << 42,
    };
    // Bits of `flags` the script layer keeps: which optional methods the
    // element's script class answers (read when the class is examined), and
    // a component the reactor made that waits for its mount.
    enum : uint64_t {
        SCRIPT_ON_SIZE_CHANGE = 1ull << 55,
        SCRIPT_ON_SIZE_CHANGING = 1ull << 56,
        SCRIPT_ON_VISIBILITY_CHANGE = 1ull << 57,
        SCRIPT_PAINT_BACKGROUND = 1ull << 58,
        SCRIPT_PAINT_CONTENT = 1ull << 59,
        SCRIPT_PAINT_FOREGROUND = 1ull << 60,
        SCRIPT_PAINT_OUTLINE = 1ull << 61,
        SCRIPT_IS_POINT_INSIDE = 1ull << 62,
    };
    // The delayed-measure timer: view timer id 5 of kind 1 (internal).
    static constexpr uint64_t DELAYED_MEASURE_TIMER = 5;

    // Positions. pos adds a relative element's left/top (else -right/-bottom)
    // offsets unless it has a z-index (then its layer places it).
    pointi pos(view& v) const;
    sizei dim() const;         // the layout size
    sizei content_dim() const; // the minimum content size
    pointi layout_parent_pos(view& v) const { return pos(v); }
    virtual pointi doc_pos(view& v) const;
    virtual pointi view_pos(view& v) const;
    pointi window_pos(view& v) const;
    pointi screen_pos(view& v) const;
    // This element's view position minus other's.
    pointi rel_pos(view& v, const element* other) const;
    // The position of a positioned descendant in this element's content
    // coordinates (its containing block places it there).
    virtual pointi positioned_pos(view& v, const element* child) const;
    // The frame's origin of the RELATIVE_TO code (TO_SELF: (0, 0)).
    pointi origin_of(view& v, unsigned rel) const;

    // Parents.
    using node::layout_parent;
    // The element whose content coordinates pos uses.
    virtual element* layout_parent(view& v) const;
    // The element whose frame the element is placed in.
    virtual element* pos_parent(view& v) const;
    // The nearest element, from the window up, shown in a window of its own;
    // null when the element is in the view's main window.
    element* get_windowed_container(view& v, bool include_self) const;

    // Transforms. `transform` composes the element's own CSS transform into
    // mtx (points go through the element's matrix first); `view_mtx` the
    // whole mapping from the element's frame to the view.
    virtual void transform(view& v, gool::geom::trans_affine<float>& mtx) const;
    virtual void view_mtx(view& v, gool::geom::trans_affine<float>& mtx) const;
    // The CSS transform with its origin (relative to origin) composed into m.
    void compute_mtx(view& v, gool::geom::trans_affine<float>& m, pointi origin) const;
    // Both convert in place, truncating, and answer the converted point.
    pointi transform_view_to_local(view& v, pointi& p) const;
    pointi transform_local_to_view(view& v, pointi& p) const;
    virtual pointi translate(view& v, pointi p) const;
    virtual pointi inverse_translate(view& v, pointi p) const;

    // Boxes in the frame `rel` (RELATIVE_TO).
    recti content_box(view& v, unsigned rel = TO_SELF) const;
    recti padding_box(view& v, unsigned rel = TO_SELF) const;
    // The content box grown by the outer padding and the outer border.
    virtual recti border_box(view& v, unsigned rel = TO_SELF) const;
    recti margin_box(view& v, unsigned rel = TO_SELF) const;
    // The border box with the outline and the box shadows.
    recti outline_box(view& v, unsigned rel = TO_SELF) const;
    // The area to repaint for the element: outline, shadows, negative
    // margins, list marker side, generated marker and shade, transform. It
    // places ::marker and ::shade once per size change.
    recti rendering_box(view& v, unsigned rel = TO_SELF) const;
    recti background_clip_box(view& v, unsigned rel = TO_SELF) const;
    recti foreground_clip_box(view& v, unsigned rel = TO_SELF) const;
    recti foreground_image_box(view& v, unsigned rel = TO_SELF) const;
    // The border box grown by the outline and the hit margins: where the
    // element answers the pointer.
    virtual recti hit_box(view& v, unsigned rel = TO_SELF) const;

    // Per-side distances {left, top, right, bottom}.
    recti padding_distance(view& v) const;
    recti border_distance(view& v) const; // borders and paddings, outer and inner
    recti margin_distance(view& v) const; // border_distance plus the margins
    recti outer_distance(view& v) const { return margin_distance(v); }
    recti hit_margin_distance(view& v) const;     // border box to hit box
    recti outline_distance(view& v) const;        // content box to outline box
    recti outline_border_distance(view& v) const; // border box to outline box

    // Intrinsic sizes, computed on first use and cached in the layout data.
    void calc_intrinsic_widths(view& v) { kind->calc_intrinsic_widths(v, *this); }
    virtual int min_content_width(view& v);
    virtual int max_content_width(view& v);
    virtual int min_content_height(view& v);
    virtual int max_content_height(view& v);
    // Sizes the style declares (an airborne record's size first); 0 when
    // unset, the max forms 2147483647.
    virtual int declared_width(view& v);
    virtual int declared_min_width(view& v);
    virtual int declared_max_width(view& v);
    virtual int declared_height(view& v);
    virtual int declared_min_height(view& v);
    virtual int declared_max_height(view& v);
    virtual int min_defined_width(view& v, bool use_width);
    virtual int min_defined_height(view& v, bool use_height);
    // The limits layout sizes within; the max forms answer UNDEFINED_INT for
    // no maximum.
    virtual int min_width(view& v, int container_width);
    virtual int max_width(view& v, int container_width);
    virtual int min_height(view& v, sizei container);
    virtual int max_height(view& v, sizei container);
    // Sizes an element the view places out of the flow (a popup): its
    // extras against `base`, its used width and height within `available`
    // (0 on an axis: unlimited), flex units shared over `base`
    // (html/layout/positioned.cpp).
    void measure_oof(view& v, sizei base, sizei available);
    // Sets the used width and height to exactly `size` (a popup whose
    // window was resized).
    void measure_oof(view& v, sizei size);
    // Whole-pixel sums of the style's edges on one axis: margins, paddings
    // and borders; paddings and borders; a cell's paddings and borders (a
    // collapsed border counts half, the second side taking the odd pixel).
    virtual int outer_int_x_extra(view& v);
    virtual int borpad_int_x_extra(view& v);
    virtual int cell_int_x_extra(view& v, bool collapsed);
    virtual int outer_int_y_extra(view& v);
    virtual int borpad_int_y_extra(view& v);
    virtual int cell_int_y_extra(view& v, bool collapsed);
    int min_inline_margin_box_width(view& v);
    // The floats context of the layout data, made on demand with `create`.
    floats_ctx* fctx(view& v, bool create);

    // Scrolling.
    virtual pointi scroll_pos() const;
    virtual pointi target_scroll_pos() const;
    // The scroll position plus the content alignment offsets.
    pointi offset_scroll_pos() const;
    virtual void scroll_pos_x(view& v, int x, bool flag);
    virtual void scroll_pos_y(view& v, int y, bool flag);
    void set_scroll_pos_xy(view& v, pointi p, bool x_flag, bool y_flag);
    // Content coordinates before scrolling to those after: p - offset_scroll_pos.
    pointi scroll_translate(view& v, pointi p) const;
    virtual recti client_rect(view& v) const;
    virtual recti get_content_outline(view& v) const;
    virtual bool can_scroll_h(view& v) const;
    virtual bool can_scroll_v(view& v) const;
    virtual bool scrollable_h(view& v, const scroll_data& d) const;
    virtual bool scrollable_v(view& v, const scroll_data& d) const;
    bool allow_overscroll_x(view& v, bool flag) const;
    bool allow_overscroll_y(view& v, bool flag) const;
    // Behaviors answer first. Always true.
    virtual bool get_scroll_data(view& v, scroll_data& d);
    // Bits: 1 above the top, 2 below the bottom, 4 left of the start, 8
    // right of the end; `out` gets the position clamped.
    virtual unsigned is_scroll_over(view& v, pointi* out);
    // Waits in the update queue while the layout is pending.
    virtual bool set_scroll_pos(view& v, pointi p, SCROLL_MANNER manner, bool flag);
    virtual bool do_set_scroll_pos(view& v, pointi p, SCROLL_MANNER manner, bool flag);
    virtual void update_scrollbars(view& v);
    // Behaviors first, else a kinetic scroll per non-zero axis.
    void start_scroll_animation(view& v, gool::geom::size_t<float> delta, EVENT_SOURCE source);
    // Brings a position beyond the ends back by animation (the spring-back
    // after a kinetic overscroll); true when it started one. Nothing while
    // a scroll animation runs or wheel scrolling is not animated.
    bool check_overscroll(view& v);
    // Scrolls this element (and its scrollable ancestors) so that the
    // descendant `target` shows (html/view/element_scrolling.cpp).
    virtual bool scroll_to_view(view& v, element* target, bool to_top, SCROLL_MANNER manner, bool no_chain);
    // Whether a control inside may take wheel events as value changes: the
    // focus is inside, or no UI ancestor scrolls vertically.
    virtual bool is_safe_to_wheel(view& v);
    // The wheel's default: scrolls by one wheel step per event.
    bool on_wheel(view& v, event_mouse& e);
    // Bits of `flags`: the axes a touch-surface pan may scroll, recorded at
    // the gesture's start.
    enum : uint64_t {
        GESTURE_PAN_X = 1ull << 50,
        GESTURE_PAN_Y = 1ull << 51,
    };

    // Setters layout places and sizes the element with. "In place" ones
    // also write the stored value back into their argument.
    virtual void set_pos(pointi p);
    virtual void set_x_pos(int x);
    virtual void set_y_pos(int y);
    virtual void set_border_pos(pointi& p);   // in place
    virtual void set_x_border_pos(int x);
    virtual void set_y_border_pos(int y);
    virtual void set_margin_pos(pointi& p);   // in place
    virtual void set_cell_pos(pointi& p, bool collapsed); // in place
    virtual void set_dim(sizei sz);
    virtual void set_border_dim(sizei& sz);   // in place
    // Lay the content out at the width (height); answer the resulting height
    // (width).
    virtual int set_width(view& v, int width);
    virtual int set_height(view& v, int height);
    virtual int set_border_width(view& v, int width);
    virtual int set_border_height(view& v, int height);
    virtual int set_cell_width(view& v, int width, bool collapsed);
    virtual int set_cell_height(view& v, int height, bool collapsed);
    // The same arithmetic written straight into the size, no layout.
    virtual void set_cell_width_nm(view& v, int width, bool collapsed);
    virtual void set_cell_height_nm(view& v, int height, bool collapsed);
    // The content alignment offsets of content that overflows a
    // non-scrolling element.
    virtual bool do_h_align(view& v);
    virtual bool do_v_align(view& v);
    // Places a generated element (::marker, ::shade) over the padding box.
    void replace_css_element(view& v, element* generated);
    virtual bool do_delayed_measure(view& v);

    // Positioning containers, visibility chains, language and theme.
    element* floats_parent(view& v) const;
    bool is_floats_container(view& v) const;
    bool is_abs_pos_container(view& v) const;
    bool is_abs_pos_root_container(view& v) const;
    // The containing block of a positioned element; registers the element
    // in that block's stacking context.
    element* abs_pos_parent(view& v) const;
    // The positioning container the element's position and ancestors name,
    // whatever context lists it; nothing is registered.
    element* find_abs_pos_container(view& v) const;
    element* check_positioned_containment(view& v) const;
    // Walks up to `stop`, a popup or the top.
    bool is_visible(view& v, const element* stop = nullptr) const;
    bool takes_space(view& v, const element* stop = nullptr) const;
    bool is_drawable(view& v, const element* stop = nullptr) const;
    // The caret at one of the element's own positions: its border box, a
    // line 0..10, after at the end position (html/layout/text/text_block_paint.cpp).
    bool get_caret_metrics(view& v, const bookmark& b, caret_metrics& out) const;
    // Marks the element's part of a selection that does not stand in text
    // (html/layout/text/text_block_paint.cpp).
    void draw_selection(view& v, gool::graphics* g, pointi origin, selection_ctx* sel);
    // Lower-cased, inherited (a popup from its anchor) and cached.
    tool::ustring get_lang() const override;
    tool::ustring get_theme() const override;

    // The record of an element the view moved out of the flow; null otherwise.
    tool::handle<airborn_ctx> move_ctx;
    // ---- End of geometry ------------------------------------------------

    // Painting (html/paint/element_paint.cpp, element_transform.cpp). Every
    // draw operation takes the origin of the element's content box in the
    // graphics' coordinates; boxes are taken relative to it.
    using point = gool::geom::point_t<int>;
    // Paints the element with its subtree: not at all when the view skips it,
    // it is not drawable or its opacity is 0; otherwise inside the opacity
    // layer (also the filter's), under its transform, layer by layer.
    virtual void draw(view& v, gool::graphics* g, point origin, bool animate = true);
    // The content layer alone, without opacity, filter or transform.
    virtual void draw_content_only(view& v, gool::graphics* g, point origin, bool animate);
    // Visible (displayed, visibility visible, or shown as a popup) and not
    // fully transparent.
    virtual bool is_it_drawable(view& v) const;
    // Paints as its parent does (its parent is the graphics' current element
    // while it paints): the text block's anonymous text wrappers.
    virtual bool paints_as_parent() const { return false; }
    // The layers. The background paints the positioned descendants behind
    // the content and the generated parts of the behind group.
    virtual void draw_background(view& v, gool::graphics* g, point origin);
    // The box shadow, then the border, of the border box.
    virtual void draw_border(view& v, gool::graphics* g, point origin);
    // The layout kind paints the children; `clip` lets the overflow clip them.
    virtual void draw_content(view& v, gool::graphics* g, point origin, bool clip);
    virtual void draw_foreground(view& v, gool::graphics* g, point origin);
    // The list marker beside the first line (html/paint/list_markers.cpp).
    virtual void draw_bullet(view& v, gool::graphics* g, point origin);
    // The outline around the border box; origin is the element's content
    // origin (html/paint/outlines.cpp).
    virtual void draw_outline(view& v, gool::graphics* g, point origin);
    // The outline pass over the subtree: the children's outlines (children),
    // this element's own (own), under this element's transform (transformed).
    virtual void draw_outlines(view& v, gool::graphics* g, point origin, bool children, bool own,
                               bool transformed);
    // Paints the ::marker, then the ::shade element when it belongs to the
    // phase's group: the front group (z-index set, 0 or more) for a phase
    // above 0, the behind group for 0 and below.
    virtual void draw_shadow_dom(view& v, gool::graphics* g, point origin, int phase);
    // Whether the foreground layer paints although the style shows none.
    virtual bool has_custom_foreground(view& v) const { return false; }
    // Composes the element's transform about its transform origin into m.
    virtual bool compute_mtx(view& v, gool::geom::trans_affine<float>& m, point origin);
    // Drops the cached layer surface (once: `done` is set when it did).
    virtual void invalidate_surface(view& v, const gool::geom::rect_t<int>& r, bool& done);
    // Re-measures after a content change; true when the caller's pass must
    // go on, false when the layout was valid.
    virtual bool commit_measure(view& v);
    // Lays the element out again at its current size.
    void _commit_measure(view& v);
    // Repaints what lies behind the element inside r (from its nearest
    // isolating ancestor) into a layer filtered by the backdrop list.
    void do_draw_backdrop(view& v, gool::graphics* g, const gool::geom::rect_t<int>& r, const filter_v& backdrop);
    // The image of the foreground (background) layer: an animation's, a
    // behavior's (foreground only), else the style's; the mirrored or
    // transposed variant when the style's mapping says so.
    virtual tool::handle<gool::image> provide_fore_image(view& v) const;
    virtual tool::handle<gool::image> provide_back_image(view& v) const;
    tool::handle<gool::image> get_fore_image(view& v) const;
    tool::handle<gool::image> get_back_image(view& v) const;
    // The element whose painting is in progress on this thread, or null.
    static thread_local element* drawing_element;
    // Runs the mutator as a content change (html/paint/effect_animator.cpp):
    // with animations on and an effect given or in the used style, a worker
    // animation makes the change under the effect and is answered; otherwise
    // the change runs at once in a mutation scope, the update queue is
    // flushed and null is answered. `state` is an effect_animator::STATE.
    tool::handle<animation> animated_update(view& v, std::function<bool(view&, element*)> mutator,
                                            animated_effect* effect, uint32_t state);

    // What the view calls (event delivery and style resolution complete them).
    // The element's own handlers of events; true when handled. Until the
    // element defaults exist each hands the event to view::on_element_event
    // (html/view/event_dispatch.cpp).
    virtual bool on(view& v, event_mouse& evt);
    virtual bool on(view& v, event_key& evt);
    virtual bool on(view& v, event_focus& evt);
    virtual bool on(view& v, event_scroll& evt);
    virtual bool on(view& v, event_command& evt);
    virtual bool on(view& v, event_behavior& evt);
    virtual bool on(view& v, event_gesture& evt);
    virtual bool on(view& v, event_exchange& evt);
    // A listener for (group, code) was added: "sizechange" and
    // "visualstatechange" listeners mark the element for those notifications.
    void wants_event_handler(uint32_t group, uint32_t code) override;
    // As an event target: its script object and itself.
    bool get_expando(context& ctx, void*& object) override {
        object = expando;
        return object != nullptr;
    }
    element* target_element() override { return this; }
    // Accessibility queries (element_a11y.cpp). Behaviors answer first
    // where they know better (children, state, focus, atomicity, value).
    enum NAVDIR : int {
        NAVDIR_UP = 1,    // previous UI sibling in a block container
        NAVDIR_DOWN = 2,  // next UI sibling in a block container
        NAVDIR_LEFT = 3,  // previous UI sibling in a row
        NAVDIR_RIGHT = 4, // next UI sibling in a row
        NAVDIR_NEXT = 5,
        NAVDIR_PREVIOUS = 6,
        NAVDIR_FIRSTCHILD = 7,
        NAVDIR_LASTCHILD = 8,
    };
    virtual tool::handle<element> a11y_navigate(NAVDIR dir);
    // Appends the text children that are not white space and the visible
    // child elements; false when a behavior answered instead.
    virtual bool a11y_get_children(tool::array<tool::handle<node>>& out);
    // The accessible element at a point in view coordinates, or null.
    virtual tool::handle<element> a11y_find_element(view& v, pointi p);
    virtual bool a11y_is_atomic(view& v);
    virtual bool a11y_get_state(view& v, ui_state& st);
    virtual tool::handle<element> a11y_get_focus(view& v);
    // Delivers behavior event 146 to the element at once.
    virtual bool a11y_do_default_action(view& v);
    // "aria-label", else the texts of the "aria-labelledby" ids, else the
    // UI text of buttons, of the label naming the element, or of a label
    // parent. True when a name was found.
    virtual bool a11y_get_name(view& v, tool::ustring& out);
    // "aria-description", else the texts of the "aria-describedby" ids.
    virtual bool a11y_get_desc(view& v, tool::ustring& out);
    virtual bool a11y_get_value(view& v, tool::ustring& out);
    // is_it_visible; menus and popups count as visible even when hidden.
    virtual bool a11y_is_visible(view& v);
    // The live-region politeness of "aria-live": 0 off, 1 "polite", 2
    // "assertive" (compared exactly).
    virtual int get_a11y_live(view& v) const;
    // Values (element_behaviors.cpp). Both go through the view, which asks
    // the behaviors in order, then the element's default (an image element's
    // default is its layout kind's: the image).
    virtual bool get_value(view& v, tool::value& out, unsigned flag);
    virtual bool set_value(view& v, const tool::value& val, unsigned flag);
    // An INPUT's `value` attribute as text; else the `value` attribute typed
    // by `as`, else a non-empty `key` as a string of units 0xFFFF, else
    // (without the flag) the element's text.
    virtual bool default_get_value(view& v, tool::value& out, unsigned flag);
    // INPUT and OPTION set their `value` attribute; other elements answer
    // false with the flag, else take the value's text as their content.
    virtual bool default_set_value(view& v, const tool::value& val, unsigned flag);
    // The `value` attribute typed by `as` ("string", "integer", "float",
    // "numeric", another word: the most specific value); false without one.
    bool get_attr_value(tool::value& out) const;
    // Tree maintenance and style reports (element_maintenance.cpp).
    // Exchanges the places of two elements (an absent parent passes to the
    // other). Refused, nothing changed: a row or a data cell paired with
    // anything but its own kind, an element paired with itself, and a pair
    // where one contains the other.
    static bool swap_locations(element* a, element* b, view* v);
    // Makes the layout of the element and of every UI descendant valid.
    void check_layout_tree(view& v);
    // True when a scrolling container here or up to two levels down takes a
    // delayed measurement; otherwise the element is restyled at once.
    bool request_delayed_measure(view& v, bool flag);
    // The URL of the element's document; empty without one.
    tool::string doc_url() const;
    // Debugging reports: the used properties of the computed style (a map,
    // undefined when none is set) and the declarations of each source of
    // the style but the inherited base, in cascade order (an array of maps).
    virtual bool applied_style_rules_report(view& v, tool::value& out);
    virtual bool used_style_props_report(view& v, tool::value& out);
    // An internal event meant for this element alone (the view delivers a
    // posted event whose flags16 low byte is set here and nowhere else).
    // Code 2 asks for the focus: a focusable element takes it; true when
    // handled.
    virtual bool on_internal(view& v, event_behavior& evt);
    // A timer of the element expired; true keeps it going. By default the
    // view's on_element_timer decides.
    virtual bool on_timer(view& v, timer_def& t);
    // The data road: before a request of the element is loaded the element
    // (its behaviors first, through the view) may answer it; then it gets
    // the data. True when answered / consumed. A document counts its
    // pending requests down here. Arrived data goes to the behaviors, then
    // HTML (once per request) replaces the element's content, then the
    // parent hears of it.
    virtual bool on_data_request(view& v, request* rq);
    virtual bool on_data_arrived(view& v, request* rq);
    // An image of the document arrived: a style change when the element's
    // style shows it as background or foreground, then the behaviors hear of it.
    virtual void accept_image(view& v, const image_ref& ref);
    // get_style, then resolve_styles on every child element without a style.
    virtual void resolve_styles(view& v);

    // ---- Element style resolution (element_style.cpp, element_states.cpp,
    // generated_content.cpp, inline_style.cpp). An element keeps four style
    // handles: `style` (in effect: what layout and painting read; the cascade
    // result or an animated private copy), `cascaded_style` (the cascade
    // result, interned unless private), `previous_style` (seen by the last
    // style change, to classify the next) and `painted_style` (last painted;
    // transitions start from it). The null style means "not determined".

    // The style in effect, determined first when needed (parents first).
    // Without a document (d null and none found) the current style answers.
    html::style* get_style(view& v, document* d = nullptr);
    // The same without borrowing a sibling's style.
    html::style* get_style_no_cache(view& v, document* d = nullptr);
    // The same with the document's view; no determination without both.
    html::style* get_style() const;
    // The pipeline: states, the parent's style, sharing or the cascade, then
    // what the change needs (layout drop, images, generated content,
    // on_style_changed with notify). Answers cascaded_style.
    virtual html::style* determine_style(view& v, document* d, bool notify, bool no_share);
    // A similar preceding sibling's style when it may be shared, else null.
    virtual html::style* get_similar_style(view& v);
    // The parent's style, or the view's default style for a root.
    virtual html::style* get_base_style(view& v);
    // Fills the cascade's list, lowest precedence first; answers the base style.
    virtual tool::handle<html::style> get_style_list(view& v, document* d, style_list& list);
    // The cascade: sets cascaded_style and style.
    virtual void resolve_style(view& v, document* d);
    // Cascades run in this process: what a restyle costs is counted, not timed.
    static uint64_t cascades_run();
    // Tag-specific corrections after the cascade, then the mapping,
    // border-collapse and auto side margins of every element.
    virtual void fixup_style(view& v, document* d, html::style& st);
    // Determines the style again at once; children are re-resolved only when
    // the new style shows them.
    virtual void reset_styles(view& v);
    // Queues a re-measure and restyle; without a view just clears the style.
    void drop_style(view* v);
    // Clears the style, and with a view lets go of the view's hover, focus
    // and capture pointers to the element.
    virtual void drop_style_and_state(view* v);
    // Re-places the element in its stacking context.
    void drop_positioned(view* v);
    // The style of text carrying the character mark.
    tool::handle<html::style> resolve_style_for_mark(view& v, char_mark_t mark);
    // The style constant `name` of the element's style set, else the
    // document's; undefined when none.
    tool::value get_style_const(view& v, tool::chars name);
    // Reports each source of the element's style except the inherited base.
    void get_applied_styles(view& v, style_def_callback& cb);
    // Binds a forced style set of the element's own (the styleset attribute);
    // answers `after`.
    bool forced_style_set(const tool::string& url, const tool::string& name, bool after);
    // The element whose style the child may share, as the layout kind says
    // (the previous sibling; in a table row, the cell above).
    virtual element* similar_neighbour(element* child);
    // The style of `other` when this element may take it as its own: same
    // tag, kind, states, attributes and style sources, neither animated nor
    // with behaviors; null otherwise. Given the document, ids may differ
    // where none of its selectors, nor the stock sheets', tests them.
    html::style* style_shared_with(element& other, document* ids_of = nullptr, bool placed_too = false);
    // The style of a sibling matched by its place (FAST_MATCH_DISABLED) that
    // was cascaded last under the same parent, when this element answers
    // that sibling's tests of place alike; null otherwise.
    html::style* style_shared_by_place(element& parent, document* ids_of);
    // The declarations of presentational attributes, or null
    // (presentational_attributes.cpp).
    virtual tool::handle<style_prop_list> apply_attributes(view& v, document* d);
    // Classifies the change from previous_style and reacts to it
    // (style_change.cpp).
    virtual void on_style_changed(view& v, document* d);

    // States (element_states.cpp).
    // Sets states, the value, the data or the HTML by name, read from the
    // last item to the first; false when nothing known was asked.
    bool set_states(context& ctx, const attribute_bag_v& bag, bool keep_focused);
    // Sets a named property of the element's script object (made when it has
    // none); installed by the script runtime, null until one exists. A state
    // bag's "data" goes there.
    static bool (*set_script_property)(context& ctx, element* el, tool::chars name, const tool::value& v);
    // Sets (clears) settable state bits with their side effects: pairs
    // exclude each other (checked/unchecked, expanded/collapsed, bits 33/34,
    // content-editable/non-editable), a new current item resets its
    // siblings' and is announced, a disabled element lets the focus go to
    // its owner, an open popup keeps owns-popup, clearing popup closes the
    // popup; rules that depend on the bits restyle through the update
    // queue. True when the element is in a document (state_on also when
    // every bit was set already).
    bool state_on(view& v, ui_state bits);
    bool state_off(view& v, ui_state bits);
    // The public forms for scripts and behaviors: focus goes through the
    // view, current and checked are offered to the behaviors of the owners
    // first (a radio group applies them itself); a null view changes the
    // bits alone. False when nothing was asked or there is no view.
    bool set_state(ui_state bits, view* v);
    bool reset_state(ui_state bits, view* v);
    // The disabled (read-only) state changed: the element and every
    // descendant get "disabledstatechange" (0x12; read-only 0x1B) with the
    // element as target and reason 1 for on. The disabled one is posted, so
    // it runs after the current event, and the element's own window follows
    // at once; the read-only one is delivered now.
    virtual void notify_disabled_status_change(view& v, bool on);
    virtual void notify_readonly_status_change(view& v, bool on);
    // The focus bits: focus, and tab-focus when the keyboard moved it; off
    // clears focus, tab-focus and active. Rules that depend on them restyle.
    // False when the element is in no document.
    bool state_focus_on(view& v, bool by_keyboard);
    bool state_focus_off(view& v);

    // Generated content (generated_content.cpp).
    // Creates, keeps or drops the generated parts the style asks for.
    void set_style_generated_content(view& v, html::style* st);
    // The nodes layout places inside the element: ::before, the content text
    // or the children (display contents flattened), ::after.
    tool::slice<tool::handle<node>> get_nodes(view& v, tool::array<tool::handle<node>>& out);

    // Inline style (inline_style.cpp): the element's own declarations.
    // Parses the style attribute into inline_rules unless they exist; true
    // when it did.
    bool cloack_style_attribute();
    // Runs the edit on inline_rules (made when missing unless only_existing)
    // and queues the restyle the map asks for; answers the edit's answer.
    virtual bool update_a_style(view* v, document* d, style_edit& edit, bool only_existing);
    void set_style_attribute(unsigned property, tool::wchars text);
    void set_style_attribute(unsigned property, const tool::value& val);
    void remove_style_attribute(unsigned property);
    void remove_style_attributes();
    void set_style_attributes(context& ctx, const style_prop_list& list);
    // Applies inline_rules onto a private copy of cascaded_style without a
    // cascade; answers cascaded_style.
    html::style* apply_a_style(view& v, document* d, bool notify);
    // Style variables set on the element; false when nothing changed.
    bool set_style_variable(view* v, tool::chars name, const tool::value& val, bool restyle);
    bool set_style_variables(view* v, const tool::dictionary<tool::string, tool::value, 11>& vars);

    tool::handle<html::style> cascaded_style;
    tool::handle<html::style> previous_style;
    tool::handle<html::style> painted_style;
    tool::handle<style_prop_map> inline_rules; // null when none
    // Style variables set on the element, merged into its styles; few
    // elements have any, so the set is made on the first one.
    const html::style_vars& own_vars() const { return rare && rare->vars ? *rare->vars : no_vars(); }
    html::style_vars& own_vars_for_write() {
        element_rare& r = rare_for_write();
        if (!r.vars) r.vars.reset(new html::style_vars());
        return *r.vars;
    }
    static const html::style_vars& no_vars();
    tool::handle<animation> animations;        // head of the running animations
private:
    html::style* style_of(view& v, document* d, bool no_share);

public:
    // ---- end of element style resolution

    // ---- Attributes, style change handling and attribute sensitivity
    // (element_attributes.cpp, presentational_attributes.cpp,
    // style_change.cpp). Hooks run only for connected elements; a
    // disconnected one only stores the value. Restyles wait in the view's
    // update queue, and a batch mutation (mutator_rq refusing) queues none.

    // Stores the value and restyles what depends on it; false when the
    // attribute already held the value (nobody is told then).
    bool set_attr(unsigned name, tool::wchars value, view* v);
    // False when the attribute was absent.
    bool remove_attr(unsigned name, view* v);
    // After a write to `atts` that bypassed set_attr: the document's id
    // table learns the element's id (one given up needs no call).
    void note_id();
    // Replaces the attribute set (the id stays unless with_id); true when
    // anything changed.
    bool set_attributes(context& ctx, const attribute_bag& bag, bool with_id);
    // Every behavior's on_attr_change, in list order.
    void notify_attribute_change(view& v, unsigned name);
    // Per-attribute hooks keeping states, ids, language and theme in step;
    // true when the attribute was handled.
    virtual bool on_set_attr(unsigned id, tool::wchars value);
    virtual bool on_remove_attr(unsigned id, tool::wchars old_value);
    // Clear the cached language (theme), tell the behaviors, recurse.
    void on_lang_change(view* v);
    void on_theme_change(view* v);
    // Tells the behaviors that the direction may have changed, recursively.
    void on_dir_change(view* v);
    // Style rules may depend on the attribute; deep: the change reaches
    // other elements (descendants, siblings) too.
    bool is_sensitive_attr(unsigned name, bool& deep) const;
    // width, height, x and y: they size or place the element, no restyle.
    static bool is_positioned_attr(unsigned name);
    // The attribute, else the style variable of that name: attr(n) and
    // parent-attr(n) follow to that attribute, anything else is its text.
    bool get_attr_or_var(tool::chars name, tool::ustring& out) const;
    // Where a setting was found by find_setting.
    enum SETTING_SOURCE { SETTING_ABSENT, SETTING_ATTRIBUTE, SETTING_VARIABLE };
    // The setting `name`: the attribute's text in `text` (an empty one
    // skipped when `skip_empty`), else the style variable's value in `var`,
    // attr(n) and parent-attr(n) followed to the setting n of the element
    // (its owner for a generated part) or its parent. A chain of more than 32
    // such hops (x: attr(x) without an attribute x) is absent.
    SETTING_SOURCE find_setting(tool::chars name, bool skip_empty, tool::ustring& text, tool::value& var) const;
    // The same read as a boolean ("no", "off", "false" are false).
    bool get_bool_attr_or_var(tool::chars name, bool& out) const;

    // Style-attached behaviors.
    // Names of the attached behaviors (not empty, not starting with a space).
    void get_behavior_names(tool::array<tool::string>& out) const;
    ctl* get_named_behavior(tool::chars name) const;
    // Unlinks and detaches the first behavior of the name (one that wants to
    // stay attached is skipped); answers it.
    tool::handle<ctl> detach_named_behavior(view& v, tool::chars name);
    // Creates the named behavior and attaches it first (second for one that
    // asks for it); a refused one is detached again and reported.
    void attach_behavior(view& v, tool::chars name);
    // Detaches the behavior when it is in the list: its detach runs, then it
    // is unlinked. Nothing for an unlisted one.
    void detach_behavior(view& v, ctl* c);
    // Behavior list (element_behaviors.cpp). Appends the behavior and answers
    // its attach; one already listed stays where it is and answers true.
    bool attach_behavior(view& v, ctl* c);
    unsigned behavior_count() const;
    // The n-th behavior from 0; null past the end.
    ctl* behavior_no(unsigned n) const;
    // The first behavior of the type, or of `second` when that is not 0.
    ctl* get_behavior(int type, int second = 0) const;
    // Calls `f` on each behavior in order, holding the current one, until it
    // answers true. A behavior that detaches itself does not end the walk.
    bool each_behavior(const std::function<bool(ctl*)>& f);
    // The first behavior's name; "" without behaviors.
    tool::string behavior_name() const;
    // The first behavior that answers a place fills `r`.
    bool get_caret_location(view& v, gool::geom::rect_t<int>& r);
    bool get_selection_location(view& v, gool::geom::rect_t<int>& r);
    // The first selection a behavior of this element or an ancestor answers.
    selection_ctx* get_selection_ctx() const;
    // With the style resolved, whether a behavior wants keyboard input.
    virtual bool wants_keyboard(view& v, tool::string* out);

    // Focus (element_behaviors.cpp). Out of the tab order.
    static constexpr int32_t NO_TAB_INDEX = int32_t(0x80000000u);
    // Out of the tab order with state bit 34 or 60; else the `tabindex`
    // attribute's integer (empty or without digits: 0); without one 0 for a
    // focus target by kind (state bit 33) or a focusable behavior.
    int32_t tab_index() const;
    // Never with state bit 34, when hidden or disabled; else with a tab
    // index, a focusable behavior or a scrolling overflow.
    virtual bool is_focusable(view& v) const;
    // Takes the whole list off, then detaches each behavior in order.
    void detach_behaviors(view* v);
    // Transitions, effects and keyframe animations for a change from `before`
    // to cascaded_style; answers the transition animator started, or null.
    animation* check_animations(view& v, document* d, html::style* before, STYLE_CHANGE_TYPE kind);
    // Repaints the rendering and hit area of the nearest known box.
    void refresh_area(view& v);
    // Rebuilds the scrollbars after an overflow change (update_scrollbars),
    // unless the element has lost its style or layout meanwhile.
    virtual void refresh_scrollbars(view& v);

    // Bits of `flags` style change handling uses.
    enum : uint64_t {
        HAS_LETTER_SPACING = 1ull << 27,
        REATTACHING_BEHAVIORS = 1ull << 29, // no animation check meanwhile
    };
    // ---- end of attributes and style change handling

    attribute_bag atts;
    uint64_t state = 0;
    uint64_t state_dependencies = 0; // state bits that matched rules tested (selector matching adds them)
    uint64_t flags = 0;
    int32_t element_index = 0;
    int32_t child_index = -1; // place in the layout parent's laid-out children; -1 in none
    // The one child whose style went since CHILD_STYLES_RESOLVED was last
    // set, and its place then; null for none known (or several). Only
    // compared, never followed: a child at that place that is this element
    // is the one. With unstyled_tail, others after it lost theirs too (the
    // lines a long text adds, the line that was last): the walk starts at
    // that place.
    const element* unstyled_child = nullptr;
    int32_t unstyled_place = -1;
    bool unstyled_tail = false;
    unsigned tag;
    // Mutation kinds not yet told (the low four bits), and CHANGED_BELOW:
    // a descendant has some, so the telling walks down only such paths.
    uint32_t content_changes = 0;
    static constexpr uint32_t CHANGED_BELOW = 0x10;
    // Bits of `painters`: a script painter per layer, and the content
    // suppressed (the default content painter paints none).
    enum : uint8_t {
        PAINT_BACKGROUND = 1,
        PAINT_CONTENT = 2,
        PAINT_FOREGROUND = 4,
        PAINT_OUTLINE = 8,
        CONTENT_SUPPRESSED = 16,
    };
    uint8_t painters = 0;
    // A component host the Reactor made: its script view mounts it (calls
    // componentDidMount) when its style is first resolved in a document.
    bool pending_mount = false;
    // Set with pending_mount, and again when a host gets a new instance.
    bool component_host = false;
    // The touch gestures a script asked for: 1 pan-horizontal, 2 pan-vertical,
    // 4 zoom, 8 rotation.
    uint8_t wanted_gestures = 0;
    // Whether the Reactor patches the element's children: 0 as its behavior
    // says (a plain element is patched), 1 never, 2 always.
    uint8_t reconciliation_mode : 2 = 0;
    child_list children;
    const layout_class* kind;
    tool::handle<layout_data> layout;
    tool::handle<html::style> style;
    tool::handle<ctl> behavior;                     // the first attached behavior
    tool::handle<css_content> generated;            // null without generated parts
    tool::handle<style_set_holder> forced_set;
    // Fields few elements ever set; null until one is written.
    std::unique_ptr<element_rare> rare;
    element_rare& rare_for_write() {
        if (!rare) rare.reset(new element_rare());
        return *rare;
    }
    // The stacking context owner that lists the element (set while layout
    // keeps it in that owner's z-order), else null.
    element* z_owner() const { return rare ? rare->z_owner.ptr() : nullptr; }
    void set_z_owner(element* o) {
        if (o) rare_for_write().z_owner = o;
        else if (rare) rare->z_owner.reset();
    }
    element* event_owner() const { return rare ? rare->event_owner.ptr() : nullptr; }
    // Side data (side_data.cpp): rarely present facts kept in one list.
    const tool::array<tool::handle<tool::resource>>& side_data() const {
        return rare ? rare->side_data : no_side_data();
    }
    tool::array<tool::handle<tool::resource>>& side_data_for_write() { return rare_for_write().side_data; }
    static const tool::array<tool::handle<tool::resource>>& no_side_data();

    // The style every new element points at.
    static html::style* null_style();

protected:
    // Inserting n here would put an element inside itself.
    bool would_contain_itself(const node* n) const;
    // Takes n out of the child list it is in; answers its former index here, or -1.
    int take_out(node* n, view* v);
    // Where n is in the children by its index (renumbering only when
    // removals left it behind), or -1.
    int child_position(const node* n) const;
    // The same, searching the list when n's index is not its own here.
    int find_child(const node* n) const;
    // Keeps current indexes current for a child just appended (its index
    // is set): appending one by one would otherwise renumber the whole list
    // at each next read.
    void number_last_child();

public:
    // Sets the children's index from `from` on.
    void renumber(int from) const;
    // The same with the element indexes, from current ones before `from`.
    void renumber_elements(int from) const;
};

// The style variable `name` seen from the element: its own variables, then
// those of its style (determined with the context's view and document),
// then its owner's or parent's; false, `out` untouched, when none has it.
bool parent_get_var(const element_context& ctx, const element* el, unsigned name, tool::value& out);

// The element's style is determined (not the null style).
bool has_valid_style(view& v, const element* el);
// False for the same record, else whether the two differ by value.
bool styles_are_different(const style* a, const style* b);
// Displayed, taking space, not positioned out of flow and not a popup.
bool in_static_flow(view& v, const element& el);

// The search behind element::request_delayed_measure: the element, then its
// child elements with one level less, while depth is 1 or more.
bool do_request_delayed_measure(view& v, element* el, bool flag, int depth);

// Tells the view that the element leaves it: popups close, the parent is
// told about the lost child, the stacking context owner re-measures.
void handle_detachment(view* v, element* el, bool close_popups);

// The node as an element; null for text, comments and null.
inline element* as_element(node* n) { return n && n->is_element() ? static_cast<element*>(n) : nullptr; }

} // namespace html
