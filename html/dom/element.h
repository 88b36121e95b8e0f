#pragma once
// html::element: a node with a tag, attributes, children, UI state, a computed
// style and a layout kind. Documents and fragments derive from it; a layout
// kind is an object the element points at (see html/layout/layout_class.h).
//
// Every tree mutation takes an optional view: without one nothing is
// reported; with one the element first asks `view::mutator_rq` and then
// queues itself with `view::add_to_update`.
#include "gool/geom.h"
#include "html/css/states.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/node.h"
#include "html/layout/layout_class.h"

namespace tool {
class value;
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
struct element_context;
struct timer_def;

class element : public node, public tool::weakable {
public:
    explicit element(unsigned tag);
    ~element() override;
    void finalize() override;

    // Bits of `flags`.
    enum : uint64_t {
        FAST_MATCH_DISABLED = 1ull << 0, // a structural or sibling selector test was run on the element
        KEEP_STATE = 1ull << 1,       // states survive re-attachment
        ANCESTRY_VALID = 1ull << 2,   // cleared on every child-list change and re-parenting
        DETACHED_FROM_FLOW = 1ull << 3, // shown as a popup: out of its parent's flow
        INDEXES_VALID = 1ull << 7,    // children's index and element_index are current
        LAYOUT_SET = 1ull << 13,      // layout set up
        LAYOUT_SETTING_UP = 1ull << 14, // the layout kind is being chosen (nested set-ups return)
        ANONYMOUS = 1ull << 17,       // made by the model or layout to wrap inline content
        LAYOUT_SET_KIND = 1ull << 23, // layout kind established
        LAYOUT_LOCKED = 1ull << 24,
        STRAYING = 1ull << 26,
        SIZE_NOTIFICATION = 1ull << 28, // a size_change_notifier for the element is queued
        SIBLING_DEPENDENT = 1ull << 44, // a sibling combinator examined the element for a later sibling
        WANTS_SIZE_CHANGE = 1ull << 45,       // a listener of "sizechange" exists
        WANTS_VISIBILITY_CHANGE = 1ull << 46, // a listener of "visualstatechange" exists
    };
    // Bits of `state` this part of the model reads.
    enum : uint64_t {
        STATE_HOVER = 1ull << 1,
        STATE_NODE_KIND = 1ull << 15, // split makes a paragraph of the new half
        // Made by the parser, not written in the markup (a tbody around rows):
        // serialisation writes only its content.
        STATE_IMPLIED = STATE_NODE_KIND,
        STATE_OWNS_POPUP = 1ull << 16,
        STATE_DISABLED = 0x80,        // gets no mouse, key, focus, scroll or command events
        STATE_INCOMPLETE = 1ull << 11, // a request of the element has not brought its data yet
        STATE_BUSY = 1ull << 19,       // a request of the element is on the way
        STATE_POPUP = 1ull << 27,
    };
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
    // Makes the style and layout kind current. todo: the layout driver sets
    // the kind up again when the style asks for another; until then a set-up
    // kind is kept as it is.
    void check_layout(view& v);
    // Clears the layout-parent link.
    void clear_weak_link();
    int auto_width(view& v) { return kind->auto_width(v, *this); }
    int auto_height(view& v) { return kind->auto_height(v, *this); }
    bool is_layout_container() const { return kind->is_layout_container(); }
    bool is_block_container() const { return kind->is_block_container(); }
    bool is_horizontal_flow() const { return kind->is_horizontal_flow(); }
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
    // Tag, then "#id" and ".class" when those attributes are present.
    tool::string debug_signature() const;
    // Resolves the horizontal (vertical) margins, borders and paddings into
    // the layout data; answers their maxima (html/layout/box_measure.h).
    border_maxima measure_borders_x(view& v, gool::geom::size_t<int> container);
    border_maxima measure_borders_y(view& v, gool::geom::size_t<int> container);
    int layout_width(view& v, int width) { return kind->layout_width(v, *this, width); }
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
    // Every child is a space node.
    bool is_empty() const;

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

    // HTML serialisation (emit.cpp). An element marked implied or anonymous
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
    // from an ancestor); null when none.
    const style_set_holder* forced_style_set() const { return forced_set.get(); }
    // A new holder of its own that styles the subtree with the bag.
    void forced_style_set(style_bag* bag);
    // Takes the holder only in place of one shared from an ancestor.
    void forced_style_set(const style_set_holder* h);

    // Position tests on the current style.
    bool is_relative(view* v) const;
    bool is_positioned(view* v) const;
    // todo: also true for an element with a window of its own (kind other than 3).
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
    element* first_element() const;
    element* last_element() const;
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
    // Re-numbers the children (those whose parent this element is) unless
    // the indexes are valid.
    void check_indexes() const;
    element* element_of() const override { return const_cast<element*>(this); }
    element* ui_element_of() const override { return const_cast<element*>(this); }
    bool belongs_to(const node* n, bool include_self) const override;
    // The parent the user sees: a popup's anchor in place of its parent.
    element* ui_parent(view& v) const;
    // The same popup rule, else the owner or parent.
    element* ui_owner(view& v) const;
    // The ui_parent chain (from the owner or parent without include_self) meets el.
    bool belongs_to(view& v, const element* el, bool include_self) const;
    node* get_node_by_uid(int64_t id) override;
    element* get_element_by_uid(int64_t id);
    virtual document* document_of() const { return doc(); }
    // The style variable `name` (a gool::name symbol of the name without
    // "--"): the element's own variables, then those of `st`, then those of
    // its current style, then the ancestors'. todo: variable sets come with
    // the element styles; until then nothing is found.
    virtual bool get_var(const element_context& ctx, unsigned name, tool::value& out, const style* st) const {
        return false;
    }
    // The element receives this element's events in place of the parent.
    element* get_event_owner() const { return event_owner.ptr(); }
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
    bool append_nodes(tool::slice<tool::handle<node>> nodes, view* v) { return insert_nodes(children.size(), nodes, v); }
    virtual bool insert(int idx, tool::handle<node> n, view* v);
    virtual bool insert_nodes(int idx, tool::slice<tool::handle<node>> nodes, view* v);
    // Removes the children first .. end - 1 (end clamped to the count).
    virtual void remove_nodes(int first, int end, view* v);
    // Takes the child out of the array; later children move down.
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
    // todo: element caret steps (advance_forward and friends) come with caret navigation.

    // Invalidation.
    virtual void enqueue_style_change(view* v, STYLE_CHANGE_TYPE kind);
    // Forgets the layout (when set up) so that it is rebuilt.
    virtual element* drop_layout(view* v);
    virtual void drop_layout_tree(view* v, bool deep);
    void drop_styles(view* v);
    // todo: style resolution and state derivation fill these in.
    virtual void clear_style() {}
    virtual void drop_styles_and_states(view* v, bool deep) {}
    virtual void check_states() {}
    // The state selectors see: the stored bits with the derived ones (root
    // for a document, has-child with one child element, has-children with any).
    virtual ui_state get_state() const;

    // Runs the calc() expression of one of the element's lengths for the
    // converter at hand; undefined when it cannot run, else an integer or a
    // length in ppx.
    // todo: the calc() environments; until they exist no expression runs.
    virtual tool::value eval_calc(tool::eval::conduit* expr, bool horizontal, pixels& conv);

    // The border box relative to `reference` (0: the element itself).
    // todo: layout answers it once boxes are placed; until then every element
    // has an empty box.
    virtual gool::geom::rect_t<int> border_box(view& v, unsigned reference = 0) const;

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
    // todo: list markers come with their painter.
    virtual void draw_bullet(view& v, gool::graphics* g, point origin) {}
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
    // The image of the foreground (background) layer: an animation's, a
    // behavior's (foreground only), else the style's; the mirrored or
    // transposed variant when the style's mapping says so.
    virtual tool::handle<gool::image> provide_fore_image(view& v) const;
    virtual tool::handle<gool::image> provide_back_image(view& v) const;
    tool::handle<gool::image> get_fore_image(view& v) const;
    tool::handle<gool::image> get_back_image(view& v) const;
    // The element whose painting is in progress on this thread, or null.
    static thread_local element* drawing_element;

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
    void wants_event_handler(uint32_t group, uint32_t code);
    // The live-region setting for assistive technology; 0: none.
    // todo: the setting comes from the element's attributes and style.
    virtual int get_a11y_live(view& v) const { return 0; }
    // The element's own value when no behavior answers; false here.
    virtual bool default_get_value(view& v, tool::value& out, unsigned flag) { return false; }
    virtual bool default_set_value(view& v, const tool::value& val, unsigned flag) { return false; }
    // Debugging reports of the matched rules and the used properties.
    // todo: the style side fills them in; until then no rule and no property.
    virtual bool applied_style_rules_report(view& v, tool::value& out);
    virtual bool used_style_props_report(view& v, tool::value& out);
    // An internal event meant for this element alone.
    virtual void on_internal(view& v, event_behavior& evt) {}
    // A timer of the element expired; true keeps it going. By default the
    // view's on_element_timer decides.
    virtual bool on_timer(view& v, timer_def& t);
    // The data road: before a request of the element is loaded the element
    // (its behaviors first, through the view) may answer it; then it gets
    // the data. True when answered / consumed. A document counts its
    // pending requests down here.
    // todo: a document request replaces the element's content (loading).
    virtual bool on_data_request(view& v, request* rq);
    virtual bool on_data_arrived(view& v, request* rq);
    // Resolves the styles that were dropped for later. todo: style resolution.
    virtual void resolve_styles(view& v) {}

    unsigned tag;
    attribute_bag atts;
    uint64_t state = 0;
    uint64_t state_aux = 0;
    uint64_t state_dependencies = 0; // state bits that matched rules tested (selector matching adds them)
    uint64_t flags = 0;
    int32_t element_index = 0;
    int32_t child_index = -1; // place in the layout parent's laid-out children; -1 in none
    int32_t aux_index = 0;
    uint32_t content_changes = 0;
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
    tool::weak_handle<element> z_owner;
    tool::array<tool::handle<node>> children;
    const layout_class* kind;
    tool::handle<layout_data> layout;
    tool::handle<html::style> style;
    tool::handle<html::style> painted_style; // the style at the last paint; null before the first
    tool::weak_handle<element> event_owner;
    tool::handle<ctl> behavior;                     // the first attached behavior
    tool::handle<css_content> generated;            // null without generated parts
    tool::array<tool::handle<tool::resource>> side_data;
    tool::handle<style_set_holder> forced_set;

    // The style every new element points at.
    static html::style* null_style();

protected:
    // Inserting n here would put an element inside itself.
    bool would_contain_itself(const node* n) const;
    // Takes n out of the child list it is in; answers its former index here, or -1.
    int take_out(node* n, view* v);

public:
    // Sets the children's index from `from` on.
    void renumber(int from) const;
};

// Tells the view that the element leaves it: popups close, the parent is
// told about the lost child, the stacking context owner re-measures.
void handle_detachment(view* v, element* el, bool close_popups);

} // namespace html
