// The host API header first: its type of the factory name is not the macro.
#include "html/behaviors/selects.h"
#include "sdk/eom_passport.h"
#include <algorithm>
#include <climits>
#include <new>
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "html/view/iwindow.h"
#include "html/view/key_names.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"
#include "html/view/view_callback.h"
#include "tool/function_value.h"
#include "tool/unicode.h"

namespace html::behavior {

// Runs option lists: single, multiple and checkmark selects and three kinds of tree. Mouse, key
// and command events find an option and pass it to select_option, which updates the state bits on
// the elements together with current_option and selected_option; notify_change then tells the
// listeners. The derived classes replace select_option, on_option and the notify methods to give
// clicks and keys another meaning. While a quiet_scope is alive the notifications are dropped, so
// changes made by scripts stay silent. The state bits and the two option pointers describe the
// same selection and have to change together.
tool::handle<select_ctl_factory> _select_ctl_factory;
tool::handle<select_multiple_ctl_factory> _select_multiple_ctl_factory;
tool::handle<select_checkmarks_ctl_factory> _select_checkmarks_ctl_factory;
tool::handle<tree_ctl_factory> _tree_ctl_factory;
tool::handle<tree_view_ctl_factory> _tree_view_ctl_factory;
tool::handle<tree_checkmarks_ctl_factory> _tree_checkmarks_ctl_factory;

namespace {

// CHECKED and UNCHECKED are separate bits, so code that sets one has to name the other in the mask
// to clear it.
constexpr uint64_t CURRENT = element::STATE_CURRENT;
constexpr uint64_t CHECKED = element::STATE_CHECKED;
constexpr uint64_t UNCHECKED = element::STATE_UNCHECKED;
constexpr uint64_t ANCHOR = element::STATE_ANCHOR;
constexpr uint64_t EXPANDED = element::STATE_EXPANDED;
constexpr uint64_t COLLAPSED = element::STATE_COLLAPSED;
constexpr uint64_t INCOMPLETE = element::STATE_INCOMPLETE;
constexpr uint64_t NODE = element::STATE_TREE_NODE;
constexpr uint64_t PRESSED = element::STATE_PRESSED;

enum : uint32_t {
    KEY_SPACE = 32,
    KEY_A = 65,
};
// Ctrl on this platform does what Command does elsewhere.
constexpr uint32_t TOGGLE_ALT = ALT_CONTROL;
constexpr int TREE_COLLAPSE = ELEMENT_COLLAPSED, TREE_EXPAND = ELEMENT_EXPANDED;
// Room that get_auto_width adds beside the widest content, whether or not a scrollbar shows.
constexpr int SCROLLBAR_WIDTH = 16;

// The name is looked up on the first call and kept, so the lookup does not run during static
// initialization.
unsigned selected_name() {
    static const unsigned n = gool::name::symbol(tool::chars("selected"));
    return n;
}

bool has_option_role(const element* el) {
    tool::ustring role;
    return el->atts.get(ATTR_ROLE, role) && role.chars() == tool::wchars(u"option");
}

bool is_option_tag(const element* el) { return el->tag_id() == tag::OPTION; }
bool is_any_option(const element* el) { return is_option_tag(el) || has_option_role(el); }

// Writes the bits of mask to the option's state and has it repainted and restyled.
void write_states(view& v, element* el, uint64_t mask, uint64_t bits) {
    // Bits outside mask are ignored and mask bits missing from bits are cleared: mask CURRENT |
    // CHECKED with bits CHECKED turns CHECKED on and CURRENT off.
    const uint64_t next = (el->state & ~mask) | (bits & mask);
    // An unchanged state queues neither a repaint nor a restyle.
    if (next == el->state) return;
    el->state = next;
    v.refresh(el, recti());
    v.add_to_update(el, CHANGE_STYLE_RESET);
}

// Depth-first, document order, below root (root itself excluded).
element* next_in_tree(const element* root, element* e) {
    if (element* c = e->first_element()) return c;
    // Without children, the walk climbs until some ancestor has a next sibling. Reaching root ends
    // it, so elements outside root are not visited.
    for (; e && e != root; e = e->parent_element()) {
        element* p = e->parent_element();
        if (!p) return nullptr;
        if (element* n = p->next_child(e)) return n;
        if (p == root) return nullptr;
    }
    return nullptr;
}

// f returns false to stop the walk. The next element is looked up from e after f returns, so f
// must not take e out of the tree.
template <typename F> void for_each_below(element* root, F f) {
    for (element* e = root->first_element(); e; e = next_in_tree(root, e))
        if (!f(e)) return;
}

// UI order (what the layout presents), depth first below the list.
element* ui_next(const element* root, element* e) {
    if (element* c = e->first_ui_element()) return c;
    for (; e && e != root; e = e->parent_element()) {
        if (element* n = e->next_ui_element()) return n;
        if (e->parent_element() == root) return nullptr;
    }
    return nullptr;
}

element* ui_last_deep(element* e) {
    while (element* c = e->last_ui_element()) e = c;
    return e;
}

// Reverses ui_next. With A holding B and C, followed by D, going back from D gives C, then B, then
// A.
element* ui_prev(const element* root, element* e) {
    if (element* p = e->prev_ui_element()) return ui_last_deep(p);
    element* up = e->parent_element();
    return up == root ? nullptr : up;
}

// Returns a slice of the same characters, not a copy, so the string passed in must outlive the
// result. No-break spaces (0xA0) are cut as well.
tool::wchars trimmed(tool::wchars s) {
    auto space = [](char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0; };
    while (s.length && space(s[0])) ++s.start, --s.length;
    while (s.length && space(s[s.length - 1])) --s.length;
    return s;
}

// The first UTF-16 unit of the element's text, 0 when it has none; reads the
// first non-empty text node instead of building the whole text.
char16_t first_text_unit(const element* el) {
    for (const tool::handle<node>& n : el->children) {
        if (n->is_element()) {
            // A child element without text gives 0, and the search goes on with its next sibling.
            if (char16_t c = first_text_unit(static_cast<const element*>(n.get()))) return c;
        } else if (n->is_text()) {
            const tool::wchars s = static_cast<const text*>(n.get())->chars();
            if (s.length) return s[0];
        }
    }
    return 0;
}

tool::value as_string(const tool::ustring& s) { return tool::value(s); }

// Reads a sign and leading digits and ignores what follows: " -12px" gives -12, and text without
// digits gives 0. Capping at INT_MAX after each digit keeps n from overflowing: "99999999999"
// gives 2147483647, with a minus sign -2147483647.
tool::value as_integer(const tool::ustring& s) {
    tool::wchars t = trimmed(s.chars());
    long long n = 0;
    bool neg = false;
    size_t i = 0;
    if (i < t.length && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    const size_t digits = i;
    for (; i < t.length && t[i] >= '0' && t[i] <= '9'; ++i) n = std::min<long long>(n * 10 + (t[i] - '0'), INT_MAX);
    if (i == digits) return tool::value(0);
    return tool::value(int(neg ? -n : n));
}

tool::value as_float(const tool::ustring& s) { return tool::value(tool::value(s).get_double(0)); }

// An integer for sign and digits, a float for any other number, else the text.
tool::value as_numeric(const tool::ustring& s) {
    tool::wchars t = trimmed(s.chars());
    size_t i = (t.length && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool digits = i < t.length;
    for (size_t k = i; k < t.length && digits; ++k) digits = t[k] >= '0' && t[k] <= '9';
    // Nine digits fit in an int whatever they are, while ten may not, so longer runs are left to
    // from_string.
    if (digits && t.length - i <= 9) return as_integer(s);
    tool::value n = tool::value::from_string(tool::ustring(t));
    const unsigned type = n.type();
    // Text that parses to some other type comes back as the original string, untrimmed.
    if (type == tool::value::T_INT || type == tool::value::T_FLOAT) return n;
    return tool::value(s);
}


bool is_popup_with_parent(const element* el) { return el->tag_id() == tag::POPUP && el->parent_element(); }

} // namespace

// --- option tests and helpers

value_converter_fn converter_for(const tool::ustring& as) {
    // A name that is not listed here gives plain strings, as a missing attribute does in attach.
    const tool::wchars a = as.chars();
    if (a == tool::wchars(u"integer")) return &as_integer;
    if (a == tool::wchars(u"float")) return &as_float;
    if (a == tool::wchars(u"numeric")) return &as_numeric;
    if (a == tool::wchars(u"auto")) return &tool::value::from_string;
    return &as_string;
}

bool is_option_filter(view&, element* el) { return is_any_option(el) && !(el->state & element::STATE_DISABLED); }

bool is_select_option_filter(view& v, element* el) { return is_option_filter(v, el) && el->is_it_visible(&v); }

// In a tree a node is represented by its caption, the first UI child, which need not be an option
// itself. So leaves and captions pass while the node option fails, and current_option may then
// point at a caption.
bool is_select_leaf_filter(view& v, element* el) {
    if (is_option_tag(el) && !(el->get_state() & NODE)) return el->is_visible(v);
    element* p = el->parent_element();
    return p && is_option_tag(p) && (p->get_state() & NODE) && p->first_ui_element() == el && el->is_visible(v);
}

bool is_visible_option(view& v, element* el) { return is_option_tag(el) && el->is_visible(v); }

// The value attribute comes first, then key, then the trimmed text; only the value attribute goes
// through conv. An empty value attribute skips conv, so an integer list does not read it as 0.
tool::value option_value(view& v, value_converter_fn conv, element* opt) {
    tool::ustring text;
    if (opt->atts.get(ATTR_VALUE, text)) return text.length() ? conv(text) : tool::value(tool::ustring());
    if (opt->atts.get(ATTR_KEY, text)) return tool::value(text);
    const tool::ustring all = opt->get_text(v);
    return tool::value(tool::ustring(trimmed(all.chars())));
}

// Only an option with another option as a direct child has a separate caption. Otherwise the
// option stands for itself.
element* get_option_caption(view& v, element* opt) {
    for (element* c = opt->first_element(); c; c = opt->next_child(c))
        if (is_option_tag(c)) {
            element* cap = opt->first_ui_element();
            return cap ? cap : opt;
        }
    return opt;
}

// An option counts as visible when it lies fully inside the list or covers it from top to bottom.
// For a list from 0 to 100, an option at 20 to 40 passes, one at 90 to 120 fails and one at -10 to
// 150 passes.
bool is_option_visible(view& v, element* list, element* opt) {
    const recti l = list->content_box(v, element::TO_VIEW), o = opt->content_box(v, element::TO_VIEW);
    if (o.s.y >= l.s.y && o.e.y <= l.e.y) return true;
    return o.s.y <= l.s.y && o.e.y >= l.e.y;
}

// --- select

const char* select_ctl::behavior_name() const { return factory_name(_select_ctl_factory, "select"); }

// A popup of type select counts at once; for other elements the control type of the parent
// decides. An element without a parent is not a drop-down list.
bool select_ctl::is_dropdown_list(view& v, element* el) {
    element* p = el->parent_element();
    if (!p) return false;
    if (el->tag_id() == tag::POPUP && el->atts.get(ATTR_TYPE).chars() == tool::wchars(u"select")) return true;
    return p->ctl_type(v) == 10;
}

element* select_ctl::get_control_element(view& v, element* el) {
    return is_dropdown_list(v, el) ? el->parent_element() : el;
}

bool select_ctl::belongs(element* opt) const {
    return opt && list_element && opt->belongs_to(list_element, true);
}

bool select_ctl::is_this_option(view& v, element* el) {
    return el && is_option_filter(v, el) && belongs(el);
}

// A null from starts at the first element. The walk stops at the next element that passes accepts
// and gives null at the end, without wrapping round.
element* select_ctl::next_option(view& v, element* list, element* from) {
    for (element* e = from ? ui_next(list, from) : list->first_ui_element(); e; e = ui_next(list, e))
        if (passes(v, e)) return e;
    return nullptr;
}

element* select_ctl::prev_option(view& v, element* list, element* from) {
    // Going backwards from nothing starts at the deepest last element, not the last top-level one,
    // so options nested in the final group come first.
    element* e = from ? ui_prev(list, from) : (list->last_ui_element() ? ui_last_deep(list->last_ui_element()) : nullptr);
    for (; e; e = ui_prev(list, e))
        if (passes(v, e)) return e;
    return nullptr;
}

element* select_ctl::get_first_option(view& v, element* list) { return next_option(v, list, nullptr); }
element* select_ctl::get_last_option(view& v, element* list) { return prev_option(v, list, nullptr); }

// Climbs from whatever was hit, such as text inside an option, to the nearest option around it.
// The list itself is not tested.
element* select_ctl::get_target_option(view& v, element* list, element* el) {
    for (; el && el != list; el = el->parent_element())
        if (passes(v, el)) return el;
    return nullptr;
}

bool select_ctl::attach(view& v, element* el) {
    list_element = el;
    current_option = nullptr;
    tool::ustring as;
    // In a drop-down the author puts the attributes on the outer control, so the conversion is
    // read from the parent.
    const element* owner = is_dropdown_list(v, el) ? el->parent_element() : el;
    // Has to be set before set_value below, which compares converted option values.
    value_converter = owner->atts.get(ATTR_AS, as) ? converter_for(as) : &as_string;
    tool::value val;
    // A value on the element wins: the method returns before the options' selected attributes are
    // looked at.
    if (el->get_attr_value(val)) {
        set_value(v, el, val);
        el->check_layout(v);
        return true;
    }
    element* found = nullptr;
    // Returning false after the first marked option ends the walk, so later marks have no effect
    // in a single list.
    for_each_below(el, [&](element* e) {
        if (!passes(v, e) || !e->atts.exists(selected_name())) return true;
        write_states(v, e, CURRENT | CHECKED | UNCHECKED, CURRENT | CHECKED);
        current_option = e;
        selected_option = e;
        found = e;
        return false;
    });
    // A drop-down with no marked option makes the first one current but not checked, so the
    // keyboard has a starting point while nothing counts as selected.
    if (!found && is_dropdown_list(v, el))
        if (element* first = get_first_option(v, el)) {
            write_states(v, first, CURRENT, CURRENT);
            current_option = first;
        }
    el->check_layout(v);
    return true;
}

void select_ctl::detach(view& v, element* el) {
    current_option = nullptr;
    selected_option = nullptr;
    list_element = nullptr;
}

// Sets set_bits first and then removes clear_bits. Nothing is written or reported when the option
// already has the wanted state, so repeated calls are harmless.
void select_ctl::set_option_state(view& v, element* list, element* option, uint64_t set_bits, uint64_t clear_bits) {
    if (set_bits & ~option->state) {
        if (set_bits & CURRENT) {
            element* prev = current_option.ptr();
            // CURRENT moves: the option that current_option names loses the bit before the new one
            // gets it.
            if (prev && prev != option) write_states(v, prev, CURRENT, 0);
            current_option = option;
        }
        // UNCHECKED joins the mask when CHECKED is set, so the two do not stay on together.
        write_states(v, option, set_bits | (set_bits & CHECKED ? UNCHECKED : 0), set_bits);
        // The reason carries the direction, not the device: BY_KEY goes with a check being set and
        // BY_MOUSE with one being removed, also when a click caused it.
        if (set_bits & CHECKED) notify_state_changing(v, list, option, BY_KEY);
    }
    if (option->state & clear_bits) {
        // Only a check that was there is reported as gone.
        const bool unchecks = clear_bits & option->state & CHECKED;
        write_states(v, option, clear_bits, 0);
        if (unchecks) notify_state_changing(v, list, option, BY_MOUSE);
        // Clearing CURRENT on any option also takes it from the one in current_option, which may
        // be a different element, and leaves the list without a current option.
        if (clear_bits & CURRENT) {
            if (element* cur = current_option.ptr()) write_states(v, cur, CURRENT, 0);
            current_option = nullptr;
        }
    }
}

bool select_ctl::drop_selection(view& v, element* list, bool also_anchor) {
    // Keeping ANCHOR lets a later Shift+click extend from the same option again.
    const uint64_t bits = selected_state_bits() | (also_anchor ? ANCHOR : 0);
    bool any = false;
    for_each_below(list, [&](element* e) {
        // Every option, also one the filter skips: a value can select a
        // disabled option, and dropping must not leave it selected.
        if ((e->state & (CURRENT | CHECKED | ANCHOR)) && is_any_option(e)) {
            clear_option_state(v, list, e, bits);
            any = true;
        }
        return true;
    });
    // Both pointers are reset even if the walk found nothing, as they may name options that carry
    // no state bits any more.
    current_option = nullptr;
    selected_option = nullptr;
    return any;
}

bool select_ctl::select_option(view& v, element* list, element* option, uint32_t alts, SET_WHAT what) {
    // SET_CURRENT moves only the keyboard position and leaves the check marks alone, which the
    // checkmark lists build on.
    const uint64_t bits = what == SET_SELECTED ? CURRENT | CHECKED : CURRENT;
    if (element* cur = current_option.ptr()) {
        // The option already has every wanted bit, so there is no state change and no scrolling.
        if (cur == option && (cur->state & bits) == bits) return true;
        clear_option_state(v, list, cur, bits);
    }
    if (what == SET_SELECTED) {
        // After a SET_CURRENT move the selected option can differ from the current one, so its
        // bits have to be cleared separately.
        element* sel = selected_option.ptr();
        if (sel && sel != current_option.ptr()) clear_option_state(v, list, sel, bits);
        current_option = option;
        selected_option = option;
    } else {
        current_option = option;
    }
    // A current state that script or markup left elsewhere goes too.
    tool::array<tool::handle<element>> stale;
    // The elements are gathered first and changed after the walk, so the walk does not depend on
    // what a state change does to the tree.
    for_each_below(list, [&](element* e) {
        if ((e->state & CURRENT) && e != option) stale.push(e);
        return true;
    });
    for (auto& e : stale) e->state_off(v, CURRENT);
    // current_option names the option already, so set_option_state finds no previous one to clear.
    set_option_state(v, list, option, bits, 0);
    // A node's box can span its whole subtree, so the caption is what gets scrolled into view.
    if (option->get_state() & NODE) {
        if (element* cap = option->first_ui_element()) list->scroll_to_view(v, cap, false, SCROLL_IMMEDIATE, true);
    } else if (list->is_it_visible(&v)) {
        list->scroll_to_view(v, option, false, SCROLL_IMMEDIATE, true);
    }
    return true;
}

// Directions 10 and -10 move one column right or left, 11 and -11 one row down or up. Leaving the
// grid gives the last option when going forward and the first when going back: with three columns,
// 10 from column 2 gives column 3, hence the last option. refused is set when the cell exists but
// is not selectable.
element* select_ctl::cell_target(view& v, element* list, int direction, bool& refused) {
    refused = false;
    const bool forward = direction == 10 || direction == 11;
    element* cur = current_option.ptr();
    auto fallback = [&] { return forward ? get_last_option(v, list) : get_first_option(v, list); };
    if (!cur) return fallback();
    const layout_class* k = list->kind;
    const int rows = k->n_rows(*list), cols = k->n_cols(*list);
    int row = -1, col = -1;
    // An option nested inside a cell counts as being in that cell. row stays -1 when no cell holds
    // the current option, and the fallback applies.
    for (int r = 0; r < rows && row < 0; ++r)
        for (int c = 0; c < cols; ++c)
            if (element* at = k->at(*list, r, c); at && (at == cur || cur->belongs_to(at, true))) {
                row = r, col = c;
                break;
            }
    if (row < 0) return fallback();
    switch (direction) {
    case 10: ++col; break;
    case -10:
        // Tested before the decrement, so a negative column is not asked for.
        if (col == 0) return get_first_option(v, list);
        --col;
        break;
    case 11: ++row; break;
    default:
        if (row == 0) return get_first_option(v, list);
        --row;
        break;
    }
    // Only the upper ends need a test here, as the cases above return before row or col could turn
    // negative.
    element* t = row < rows && col < cols ? k->at(*list, row, col) : nullptr;
    if (!t) return fallback();
    if (!passes(v, t)) {
        refused = true;
        return nullptr;
    }
    return t;
}

// Direction 0 picks a starting option, 1 and -1 step by one, 2 and -2 by a page, 3 and -3 go to
// the ends, and the codes from 10 up move by grid cells. Returns false when nothing was selected,
// which leaves a key event unhandled.
bool select_ctl::select_next_option(view& v, element* list, int direction, uint32_t alts, int reason) {
    // A current option that has left the list is forgotten, so the move starts from an end of the
    // list instead.
    if (element* cur = current_option.ptr(); cur && !cur->belongs_to(list, false)) current_option = nullptr;
    element* cur = current_option.ptr();
    element* target = nullptr;
    switch (direction) {
    // An option marked selected in the markup is selected; without one the first option only
    // becomes current. No change event is posted in either case.
    case 0: {
        element* sel = nullptr;
        for (element* e = get_first_option(v, list); e && !sel; e = next_option(v, list, e))
            if (e->atts.exists(selected_name())) sel = e;
        if (sel) return select_option(v, list, sel, alts, SET_SELECTED);
        element* first = get_first_option(v, list);
        return first && select_option(v, list, first, alts, SET_CURRENT);
    }
    case 1: target = cur ? next_option(v, list, cur) : get_first_option(v, list); break;
    case -1: target = cur ? prev_option(v, list, cur) : get_last_option(v, list); break;
    case -3: target = get_first_option(v, list); break;
    case 3: target = get_last_option(v, list); break;
    case 2:
        if (!cur) {
            target = get_first_option(v, list);
            break;
        }
        // A page down first goes to the last option still in view. Only when the very next option
        // is out of view does it move by a full list height.
        for (element* e = next_option(v, list, cur); e; e = next_option(v, list, e)) {
            if (is_option_visible(v, list, e)) {
                target = e;
                continue;
            }
            if (!target) { // already past the box: one page below the current option
                // With the current option's top at 80 and a list 100 high the goal is 180, so of
                // options 20 high the one from 160 to 180 is taken.
                const int goal = cur->border_box(v, element::TO_VIEW).s.y + list->content_box(v).height();
                for (element* f = e; f; f = next_option(v, list, f)) {
                    // Set before the test, so when the list ends short of the goal the last option
                    // visited is the target.
                    target = f;
                    if (f->border_box(v, element::TO_VIEW).e.y >= goal) break;
                }
            }
            break;
        }
        break;
    case -2:
        if (!cur) {
            target = get_last_option(v, list);
            break;
        }
        // Mirrors the page down: first up to the topmost option in view, then by one list height.
        for (element* e = prev_option(v, list, cur); e; e = prev_option(v, list, e)) {
            if (is_option_visible(v, list, e)) {
                target = e;
                continue;
            }
            if (!target) {
                // With the current option's bottom at 20 and a list 100 high the goal is -80, and
                // the first option whose top is at or above that is taken.
                const int goal = cur->border_box(v, element::TO_VIEW).e.y - list->content_box(v).height();
                for (element* f = e; f; f = prev_option(v, list, f)) {
                    target = f;
                    if (f->border_box(v, element::TO_VIEW).s.y <= goal) break;
                }
            }
            break;
        }
        break;
    case 10:
    case -10:
    case 11:
    case -11: {
        bool refused = false;
        target = cell_target(v, list, direction, refused);
        // An unselectable cell stops the move instead of sending it to an end of the list.
        if (refused) return false;
        break;
    }
    default: return false;
    }
    if (!target) return false;
    // Handlers run by the two calls below may remove the option, so it is held.
    tool::handle<element> held(target);
    select_option(v, list, target, alts, SET_SELECTED);
    notify_change(v, list, target, reason);
    return true;
}

// Typing the same letter steps through the matches. With Ant, Apple, Bee and Avocado and Apple
// current, "a" gives Avocado, and the next "a" wraps round to Ant. Letters are compared in upper
// case.
bool select_ctl::select_by_char(view& v, element* list, uint32_t ch) {
    const unsigned up = tool::uctoupper(ch);
    element *first = nullptr, *after = nullptr;
    bool seen_current = false;
    for_each_below(list, [&](element* e) {
        if (!is_any_option(e) || (e->get_state() & NODE)) return true;
        if (tool::uctoupper(first_text_unit(e)) != up) return true;
        if (!first) first = e;
        if (e->state & CURRENT) {
            // If several options are current, each one restarts the search, so the match after the
            // last of them wins.
            seen_current = true;
            after = nullptr;
        } else if (seen_current && !after) {
            after = e;
        }
        return true;
    });
    element* target = after ? after : first;
    if (!target) return false;
    tool::handle<element> held(target);
    select_option(v, list, target, 0, SET_SELECTED);
    notify_change(v, list, target, BY_KEY);
    return true;
}

bool select_ctl::get_value(view& v, element* el, tool::value& out) {
    element* sel = selected_option.ptr();
    out = sel ? option_value(v, value_converter, sel) : tool::value();
    return true;
}

// Selects the first option whose value equals val, without events. A value that no option has
// clears the selection, just as undefined does.
bool select_ctl::set_value(view& v, element* el, const tool::value& val) {
    quiet_scope q(*this);
    element* found = nullptr;
    if (!val.is_undefined())
        for_each_below(el, [&](element* e) {
            if (is_any_option(e) && option_value(v, value_converter, e).equal(val, true)) found = e;
            return !found;
        });
    // The wanted option is selected already, so its anchor and the scroll position stay as they
    // are.
    if (found && found == selected_option.ptr()) return true;
    tool::handle<element> held(found);
    drop_selection(v, el, true);
    if (found) select_option(v, el, found, 0, SET_SELECTED);
    return true;
}

bool select_ctl::a11y_get_focus(view& v, element* el, tool::handle<element>& out) {
    element* cur = current_option.ptr();
    if (!cur) return false;
    out = cur;
    return true;
}

bool select_ctl::a11y_get_value(view& v, element* el, tool::ustring& out) {
    element* sel = selected_option.ptr();
    if (!sel) return false;
    out = sel->get_text(v);
    return true;
}

bool select_ctl::get_auto_width(view& v, element* el, int& out) {
    out = el->max_content_width(v) + SCROLLBAR_WIDTH;
    return true;
}

// The height is the first option's height times the size attribute, 8 by default. The list of a
// popup reads size from its parent, where the author wrote it.
bool select_ctl::get_auto_height(view& v, element* el, int& out) {
    element* size_of = is_popup_with_parent(el) ? el->parent_element() : el;
    const int size = get_attr(size_of, "size", 8);
    // 0, and a nonsensical negative count, leave the layout's own height.
    if (size <= 0) return false;
    // 64 bits, so that a large size attribute cannot overflow the product before it is clamped to
    // the int range.
    int64_t h;
    if (element* first = get_first_option(v, el)) {
        const recti bd = first->border_distance(v);
        const html::style* fs = first->get_style(v);
        int oh = 0;
        // A flexible or undefined height gives no fixed number, so oh stays 0 and the content
        // height is used instead.
        if (fs && fs->height.is_defined() && !fs->height.is_flex())
            oh = int(pixels(v, first, fs->height, {}).height_f());
        if (oh <= 0) oh = first->max_content_height(v);
        h = (int64_t(oh) + bd.s.y + bd.e.y) * size;
    } else {
        const html::style* s = el->get_style(v);
        // An empty list has no option to measure, so the font size stands in for the height of a
        // row.
        h = s ? int64_t(int(pixels(v, el, s->font_size, {}).height_f())) * size : 0;
    }
    h = std::clamp<int64_t>(h, 0, INT_MAX);
    if (is_popup_with_parent(el)) {
        const int64_t b = el->parent_element()->border_box(v).height();
        const int64_t work = v.screen_workarea().height();
        // The popup gets at most two fifths of the work area left beside its parent, but no less
        // than the parent's height. With a work area of 1000 and a parent of 30 the limit is 388:
        // a list of 500 becomes 388 and one of 20 becomes 30.
        const int64_t s = (work - b) * 2 / 5;
        h = std::max(b, std::min(h, s));
    }
    out = int(h);
    return true;
}

// --- events

bool select_ctl::notify_changing(view& v, element* list, element* option, int reason) {
    if (quiet) return false;
    // True means that a handler took the event, and notify_change then posts nothing.
    return send_event(v, option, list, SELECT_SELECTION_CHANGING, uint64_t(reason));
}

void select_ctl::notify_change(view& v, element* list, element* option, int reason) {
    // Callers select the option before they come here, so a handler that takes the changing event
    // holds back the changed event but does not undo the selection.
    if (quiet || notify_changing(v, list, option, reason)) return;
    const int code = is_dropdown_list(v, list) ? POPUP_SELECTION_CHANGED : SELECT_SELECTION_CHANGED;
    post_event(v, list, list, code, uint64_t(reason), true);
}

void select_ctl::notify_state_changing(view& v, element* list, element* option, int reason) {
    if (quiet) return;
    // A handler may change option states in turn; the scope keeps those changes from sending
    // further events.
    quiet_scope q(*this);
    send_event(v, list, list, SELECT_SELECTION_CHANGING, uint64_t(reason));
}

void select_ctl::notify_state_change(view& v, element* list, element* option, int reason) {
    if (quiet) return;
    quiet_scope q(*this);
    send_event(v, list, list, SELECT_STATE_CHANGED, uint64_t(reason));
}

bool select_ctl::on(view& v, element* el, event_mouse& e) {
    element* option = get_target_option(v, el, e.target.get());
    // The events of a press the list held come to the list itself (the
    // release too, once the hold ends): the option is the one under the
    // pointer, as for a release on a mark or a drag over the options.
    if (!option && e.target.get() == el)
        option = get_target_option(v, el, v.find_element(e.pos_view(), FIND_INPUT));
    switch (e.cmd) {
    case MOUSE_DOWN:
        if (e.buttons == 1) {
            // The capture brings the moves and the release to the list even when the pointer
            // leaves it.
            v.set_capture(el);
            v.set_focus(el, 1, false);
        }
        break;
    case MOUSE_MOVE:
    case MOUSE_DCLICK:
        // Moves and double clicks count only while the list is pressed, so plain hovering selects
        // nothing.
        if (!(el->state & PRESSED)) return false;
        break;
    case MOUSE_UP:
        if (!(el->state & PRESSED)) return false;
        // Released before the test for an option below, so a release outside the options still
        // gives up the capture.
        v.set_capture(nullptr);
        break;
    default: return false;
    }
    if (!option) return false;
    tool::handle<element> held(option);
    return on_option(v, el, e, option);
}

bool select_ctl::on_option(view& v, element* list, event_mouse& e, element* option) {
    if (e.cmd == MOUSE_MOVE && (e.buttons & 1)) {
        // During a drag each move over the same option is ignored, so an option is reported once
        // as the pointer enters it.
        if (option != current_option.ptr()) {
            select_option(v, list, option, e.alts, SET_SELECTED);
            notify_change(v, list, option, BY_MOUSE);
        }
        return true;
    }
    if (e.cmd == MOUSE_DOWN && e.get_button() == 1) {
        // A single list ignores a press on its selection; a multiple one
        // toggles or extends with it.
        if (selection_mode() == 0 && option == selected_option.ptr()) return true;
        select_option(v, list, option, e.alts, SET_SELECTED);
        notify_change(v, list, option, e.on_icon ? BY_MOUSE_ON_ICON : BY_MOUSE);
        return true;
    }
    return false;
}

bool select_ctl::on(view& v, element* el, event_key& e) {
    // A character typed with any modifier bit other than 0x20 is left to others, such as
    // shortcuts.
    if (e.cmd == KEY_CHAR) return (e.alts & ~0x20u) == 0 && select_by_char(v, el, e.code);
    if (e.cmd != KEY_DOWN) return false;
    // The keys along the flow step through the options and the keys across it move by grid cells.
    // Right is thus 1 in a horizontal list and 10 in a vertical one.
    const bool horizontal = el->is_horizontal_flow();
    int dir;
    switch (e.code) {
    case KEY_RIGHT: dir = horizontal ? 1 : 10; break;
    case KEY_LEFT: dir = horizontal ? -1 : -10; break;
    case KEY_DOWN_ARROW: dir = horizontal ? 11 : 1; break;
    case KEY_UP_ARROW: dir = horizontal ? -11 : -1; break;
    case KEY_PAGE_UP: dir = -2; break;
    case KEY_PAGE_DOWN: dir = 2; break;
    case KEY_HOME: dir = -3; break;
    case KEY_END: dir = 3; break;
    default: return false;
    }
    return select_next_option(v, el, dir, e.alts, BY_KEY);
}

bool select_ctl::on(view& v, element* el, event_focus& e) { return e.cmd == 0 || e.cmd == 1; }

bool select_ctl::on(view& v, element* el, event_behavior& e) {
    const int code = e.event_code();
    // When content changes, the current or selected option may have been taken out of the list. It
    // loses its bit and its pointer here, and returning false lets others see the event too.
    if (code == CONTENT_CHANGED && e.is_sinking()) {
        if (element* cur = current_option.ptr(); cur && !cur->belongs_to(el, false)) {
            write_states(v, cur, CURRENT, 0);
            current_option = nullptr;
        }
        if (element* sel = selected_option.ptr(); sel && !sel->belongs_to(el, false)) {
            write_states(v, sel, CHECKED, 0);
            selected_option = nullptr;
        }
        return false;
    }
    if (selection_mode() != 0 || e.is_sinking()) return false;
    if (code == CURRENT_STATE_CHANGED && is_this_option(v, e.source())) {
        // With quiet set the state change happens during one of this class's own updates, so it is
        // swallowed without selecting again.
        if (!quiet) {
            tool::handle<element> src(e.source());
            quiet_scope q(*this);
            select_option(v, el, src, 0, SET_SELECTED);
        }
        return true;
    }
    if (code == ACTIVATE_CHILD && e.target && e.target.get() != el && is_this_option(v, e.target.get())) {
        tool::handle<element> t(e.target);
        // Unlike the state change above, an activation reports the new selection.
        if (select_option(v, el, t, 0, SET_SELECTED)) notify_change(v, el, t, BY_ACTIVATION);
        return true;
    }
    return false;
}

bool select_ctl::on(view& v, element* el, event_command& e) {
    if (e.name.chars() != tool::wchars(u"set-current")) return false;
    element* option = get_target_option(v, el, e.target.get());
    if (!option || (option->state & element::STATE_DISABLED)) return false;
    const int code = e.event_code();
    // Code 0 returns true without a change, so it answers whether the command applies to this
    // option; code 1 carries it out.
    if (code == 0) return true;
    if (code != 1) return false;
    tool::handle<element> held(option);
    quiet_scope q(*this);
    v.reset_current_in(el);
    select_option(v, el, option, 0, SET_SELECTED);
    return true;
}

// --- script interface

element* select_ctl::api_current_option() { return selected_option.ptr(); }

bool select_ctl::api_set_current_option(element* option) {
    view* v = list_element ? list_element->pview() : nullptr;
    if (!v) return false;
    tool::handle<element> held(option);
    quiet_scope q(*this);
    // Null clears the selection. The option that is selected already skips the drop, which would
    // only clear and set the same bits.
    if (!option || option != selected_option.ptr()) drop_selection(*v, list_element, true);
    if (option) select_option(*v, list_element, option, 0, SET_SELECTED);
    return true;
}

element* select_ctl::api_option_by_value(const tool::value& val) {
    view* v = list_element ? list_element->pview() : nullptr;
    if (!v || val.is_undefined()) return nullptr;
    element* found = nullptr;
    for_each_below(list_element, [&](element* e) {
        if (passes(*v, e) && option_value(*v, value_converter, e).equal(val, true)) found = e;
        return !found;
    });
    return found;
}

namespace {

select_ctl* list_of(eom_asset_t* a) { return static_cast<select_ctl*>(ctl::from_asset(a)); }
tool::value element_value(element* el) {
    // Scripts get null, not undefined, where there is no element.
    return el ? tool::value(static_cast<tool::resource*>(el)) : tool::value::make_null();
}

bool get_options(eom_asset_t* a, VALUE* out) {
    passport_value(out) = element_value(list_of(a)->list_element);
    return true;
}

bool get_current_option(eom_asset_t* a, VALUE* out) {
    passport_value(out) = element_value(list_of(a)->api_current_option());
    return true;
}

bool set_current_option(eom_asset_t* a, VALUE* in) {
    list_of(a)->api_set_current_option(element_of(passport_value(in)));
    return true;
}

bool option_by_value(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    passport_value(out) = element_value(argc ? list_of(a)->api_option_by_value(passport_value(argv)) : nullptr);
    return true;
}

} // namespace

eom_passport_t* select_ctl::asset_get_passport() {
    static const passport_property props[] = {
        {"options", &get_options, nullptr},
        {"currentOption", &get_current_option, &set_current_option},
    };
    static const passport_method methods[] = {{"optionByValue", 1, &option_by_value}};
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("select", props, methods);
}

// --- multiple lists

void select_ctl::attach_multiple(view& v, element* list, bool first_only_current) {
    list_element = list;
    current_option = nullptr;
    for (element* e = get_first_option(v, list); e; e = next_option(v, list, e)) {
        if (!e->atts.exists(selected_name())) continue;
        const bool first = !current_option.ptr();
        // With first_only_current just the first marked option becomes current, while without it
        // each marked option does. In both cases current_option names the first.
        const bool cur = first || !first_only_current;
        write_states(v, e, CURRENT | CHECKED | UNCHECKED, (cur ? CURRENT : 0) | CHECKED);
        if (first) current_option = e;
    }
    list->check_layout(v);
}

// Checks the options from a to b, whichever comes first. With five options and a = 4, b = 2, the
// walk meets 2, sets last to 4 and checks 2, 3 and 4. When a and b are the same, only that option
// is checked.
void select_ctl::fill_selection_multiple(view& v, element* list, element* a, element* b) {
    element* last = nullptr;
    for (element* e = get_first_option(v, list); e; e = next_option(v, list, e)) {
        if (!last) {
            if (e != a && e != b) continue;
            last = e == a ? b : a;
        }
        set_option_state(v, list, e, CHECKED, 0);
        if (e == last) break;
    }
}

// Replaces the whole selection: an array checks one option for each item, any other defined value
// one option, and undefined none. Items that match no option are skipped.
bool select_ctl::set_value_multiple(view& v, element* list, const tool::value& val) {
    quiet_scope q(*this);
    if (element* cur = current_option.ptr()) write_states(v, cur, CURRENT, 0);
    drop_selection(v, list, true);
    auto check = [&](const tool::value& one) {
        element* found = nullptr;
        for_each_below(list, [&](element* e) {
            // Nodes do not match, only leaves. Of several options with equal values the first one
            // is checked.
            if (is_any_option(e) && !(e->get_state() & NODE) && option_value(v, value_converter, e).equal(one, true))
                found = e;
            return !found;
        });
        // Written directly, so the option gains the check without becoming current.
        if (found) write_states(v, found, CHECKED | UNCHECKED, CHECKED);
    };
    if (tool::array_value* a = val.is_array() ? val.get_array() : nullptr) {
        for (const tool::value& one : a->items) check(one);
    } else if (val.is_proxy()) {
        // val is const, so the script object is resolved in a copy. If no array comes out of it,
        // the value is matched as a single one.
        tool::value items = val;
        items.resolve_objects();
        if (tool::array_value* r = items.is_array() ? items.get_array() : nullptr)
            for (const tool::value& one : r->items) check(one);
        else check(val);
    } else if (!val.is_undefined()) {
        check(val);
    }
    current_option = nullptr;
    return true;
}

// Values come in document order, and nodes are left out even when checked. With nothing checked
// out stays undefined.
bool select_ctl::get_value_multiple(view& v, element* list, tool::value& out) {
    out = tool::value();
    for_each_below(list, [&](element* e) {
        if ((e->state & CHECKED) && !(e->get_state() & NODE) && is_any_option(e))
            out.push(option_value(v, value_converter, e));
        return true;
    });
    return true;
}

const char* select_multiple_ctl::behavior_name() const {
    return factory_name(_select_multiple_ctl_factory, "select-multiple");
}

bool select_multiple_ctl::attach(view& v, element* el) {
    attach_multiple(v, el, false);
    return true;
}

// Ctrl toggles one option, Shift checks the range from the anchor in place of the old selection,
// and Ctrl+Shift adds that range to it. With none of these the option becomes the only one checked
// and the new anchor.
bool select_multiple_ctl::select_option(view& v, element* list, element* option, uint32_t alts, SET_WHAT) {
    // Other bits in alts are masked out, so they cannot spoil the exact comparison with
    // TOGGLE_ALT.
    const uint32_t mods = alts & (ALT_CONTROL | ALT_SHIFT | ALT_OPTION | ALT_COMMAND);
    if (mods == TOGGLE_ALT) {
        // The option toggled is the one a later Shift+click extends from.
        for (element* e = get_first_option(v, list); e; e = next_option(v, list, e))
            if (e != option && (e->state & ANCHOR)) write_states(v, e, ANCHOR, 0);
        if (option->state & CHECKED) {
            set_option_state(v, list, option, ANCHOR | CURRENT, CHECKED);
        } else {
            set_option_state(v, list, option, ANCHOR | CURRENT | CHECKED, 0);
        }
    } else if (mods & ALT_SHIFT) {
        element* anchor = nullptr;
        for (element* e = get_first_option(v, list); e && !anchor; e = next_option(v, list, e))
            if (e->state & ANCHOR) anchor = e;
        tool::handle<element> held(anchor);
        // The anchor is spared here, so several Shift+clicks in a row extend from the same option:
        // anchor 2, then clicks on 5 and 3, leave 2 and 3 checked.
        if (!(mods & TOGGLE_ALT)) drop_selection(v, list, false);
        if (anchor) fill_selection_multiple(v, list, anchor, option);
        else set_option_state(v, list, option, CURRENT, CHECKED);
    } else {
        drop_selection(v, list, true);
        set_option_state(v, list, option, ANCHOR | CURRENT | CHECKED, 0);
    }
    // With Ctrl+Shift nothing was dropped, so the earlier current option still has its bit and
    // loses it here.
    if (element* cur = current_option.ptr(); cur && cur != option) write_states(v, cur, CURRENT, 0);
    write_states(v, option, CURRENT, CURRENT);
    current_option = option;
    selected_option = option;
    v.ensure_visible(option, false, SCROLL_FROM_STYLE);
    return true;
}

element* select_multiple_ctl::api_current_option() { return current_option.ptr(); }

bool select_multiple_ctl::api_set_current_option(element* option) {
    view* v = list_element ? list_element->pview() : nullptr;
    if (!v) return false;
    // Null leaves the selection as it is, whereas a single list clears it.
    if (option && option != current_option.ptr()) {
        tool::handle<element> held(option);
        quiet_scope q(*this);
        select_option(*v, list_element, option, 0, SET_SELECTED);
    }
    return true;
}

// --- checkmark lists

const char* select_checkmarks_ctl::behavior_name() const {
    return factory_name(_select_checkmarks_ctl_factory, "select-checkmarks");
}

bool select_checkmarks_ctl::attach(view& v, element* el) {
    attach_multiple(v, el, true);
    return true;
}

// Whatever the caller asks for, a selection only moves the current option. The checks change
// through on_option and the keys.
bool select_checkmarks_ctl::select_option(view& v, element* list, element* option, uint32_t alts, SET_WHAT) {
    return select_ctl::select_option(v, list, option, alts, SET_CURRENT);
}

// A check changes on release, not on press, so a press merely makes the option current.
bool select_checkmarks_ctl::on_option(view& v, element* list, event_mouse& e, element* option) {
    bool toggled = false;
    // In a drop-down's list the whole option is the check box: a person
    // clicks the line, not the small mark.
    const bool whole = (list->state & element::STATE_POPUP) != 0;
    if (e.cmd == MOUSE_UP && e.get_button() == 1 && (e.on_icon == option || whole)) {
        if (option->state & CHECKED) clear_option_state(v, list, option, CHECKED);
        else set_option_state(v, list, option, CHECKED, 0);
        toggled = true;
    }
    // select_ctl::on_option returns false for a release, so toggled is what marks the event as
    // handled.
    return select_ctl::on_option(v, list, e, option) || toggled;
}

bool select_checkmarks_ctl::on(view& v, element* el, event_key& e) {
    if (e.cmd == KEY_DOWN && e.code == KEY_SPACE) {
        if (tool::handle<element> cur = current_option.get()) {
            if (cur->state & CHECKED) clear_option_state(v, el, cur, CHECKED);
            else set_option_state(v, el, cur, CHECKED, 0);
            notify_change(v, el, cur, BY_KEY);
            return true;
        }
    }
    if (e.cmd == KEY_DOWN && e.code == KEY_A && (e.alts & TOGGLE_ALT)) {
        element* first = get_first_option(v, el);
        // The first option decides for the whole list: if it is unchecked they are all checked,
        // otherwise all are cleared.
        const bool check = first && !(first->state & CHECKED);
        for (element* o = first; o; o = next_option(v, el, o)) {
            if (check) set_option_state(v, el, o, CHECKED, 0);
            else clear_option_state(v, el, o, CHECKED);
        }
        return true;
    }
    return select_ctl::on(v, el, e);
}

void select_checkmarks_ctl::notify_change(view& v, element* list, element* option, int reason) {
    // Unlike select_ctl::notify_change, no changing event goes out first, so a handler cannot hold
    // this one back.
    if (!quiet) post_event(v, option, list, CHECKMARK_CLICK, uint64_t(reason));
}

// The current option answers for checkmark lists; setting it keeps the checks.
element* select_checkmarks_ctl::api_current_option() { return current_option.ptr(); }

bool select_checkmarks_ctl::api_set_current_option(element* option) {
    view* v = list_element ? list_element->pview() : nullptr;
    if (!v) return false;
    tool::handle<element> held(option);
    quiet_scope q(*this);
    if (option) select_ctl::select_option(*v, list_element, option, 0, SET_CURRENT);
    else if (element* cur = current_option.ptr()) clear_option_state(*v, list_element, cur, CURRENT);
    return true;
}

// --- tree

namespace {

// The list itself does not count as being in the list, and null gives false.
bool is_in(const element* list, const element* e) { return e && e != list && e->belongs_to(list, false); }

bool is_node_option(const element* e) { return e && is_option_tag(e) && (e->get_state() & NODE); }

// The option of a tree that the element lies in or is, up to the list.
element* nearest_node(view& v, element* list, element* e, bool expanded_only) {
    for (; e && e != list; e = e->parent_element())
        if (is_node_option(e) && (!expanded_only || (e->state & EXPANDED))) return e;
    return nullptr;
}

// The state changes before the event is posted, so its handlers see the node as already expanded
// or collapsed.
void set_expansion(view& v, element* n, bool expand) {
    n->state_on(v, expand ? EXPANDED : COLLAPSED);
    post_event(v, n, n, expand ? TREE_EXPAND : TREE_COLLAPSE, 0);
}

bool is_rtl(const element* list) { return list->state & element::STATE_RTL; }

} // namespace

const char* tree_ctl::behavior_name() const { return factory_name(_tree_ctl_factory, "tree"); }

// On the caption of an expanded node this collapses the node; anywhere else it moves to the
// caption of the nearest expanded node around e. From a leaf Apple under Fruit, the first Left
// goes to Fruit and the second collapses it.
bool tree_ctl::collapse_node(view& v, element* list, element* e, bool step) {
    tool::handle<element> n(nearest_node(v, list, e, true));
    if (!n || !is_in(list, n)) return false;
    element* p = e->parent_element();
    if (p && p->first_ui_element() == e && is_node_option(p) && (p->state & EXPANDED)) {
        set_expansion(v, n, false);
        if (step)
            if (element* cap = n->first_ui_element()) select_option(v, list, cap, 0, SET_CURRENT);
        return true;
    }
    if (element* cap = n->first_ui_element()) select_option(v, list, cap, 0, SET_CURRENT);
    return true;
}

bool tree_ctl::expand_node(view& v, element* list, element* e, bool step) {
    // In this tree a node is reached through its caption. An element that is itself an option is a
    // leaf and has nothing to expand.
    if (!e || is_option_tag(e)) return false;
    tool::handle<element> n(nearest_node(v, list, e, false));
    if (!n || !is_in(list, n)) return false;
    // With step set, the caption becomes current after the expansion; a click on the icon passes
    // false and leaves the current option alone.
    if (n->state & COLLAPSED) {
        set_expansion(v, n, true);
        if (step)
            if (element* cap = n->first_ui_element()) select_option(v, list, cap, 0, SET_CURRENT);
        return true;
    }
    // The node is open already, so the key moves on to the next option, which is the first one
    // inside it when it has any.
    return step && select_next_option(v, list, 1, 0, BY_MOUSE);
}

// Only a caption, the first UI child of a node, toggles. Anything else returns false, so a double
// click on a leaf falls to other handling.
bool tree_ctl::toggle_node(view& v, element* list, element* e, bool step) {
    element* p = e ? e->parent_element() : nullptr;
    if (!p || p->first_ui_element() != e || !is_node_option(p)) return false;
    return (p->state & EXPANDED) ? collapse_node(v, list, e, step) : expand_node(v, list, e, step);
}

bool tree_ctl::on(view& v, element* el, event_key& e) {
    if (e.cmd == KEY_DOWN && (e.code == KEY_RIGHT || e.code == KEY_LEFT)) {
        // Both keys act on the current option: with none they do nothing.
        tool::handle<element> cur = current_option.get();
        if (!is_in(el, cur)) return false;
        // In a right-to-left list the two keys trade places: Left expands and Right collapses.
        const bool expand = (e.code == KEY_RIGHT) != is_rtl(el);
        return expand ? expand_node(v, el, cur, true) : collapse_node(v, el, cur, true);
    }
    return select_ctl::on(v, el, e);
}

bool tree_ctl::on(view& v, element* el, event_mouse& e) {
    // A press on a node's icon is used up here, even if the node has no caption to toggle, so it
    // does not select anything.
    if ((e.cmd == MOUSE_DOWN || e.cmd == MOUSE_DCLICK) && is_node_option(e.on_icon) && is_in(el, e.on_icon)) {
        tool::handle<element> cap(e.on_icon->first_ui_element());
        if (cap) toggle_node(v, el, cap, false);
        return true;
    }
    return select_ctl::on(v, el, e);
}

bool tree_ctl::on_option(view& v, element* list, event_mouse& e, element* option) {
    // The option passed in is the caption, so the node to test is its parent.
    if (e.cmd == MOUSE_DCLICK && e.get_button() == 1 && is_node_option(option->parent_element()))
        return toggle_node(v, list, option, true);
    return select_ctl::on_option(v, list, e, option);
}

// --- tree view

const char* tree_view_ctl::behavior_name() const { return factory_name(_tree_view_ctl_factory, "tree-view"); }

// Here option is the node itself, not its caption as in tree_ctl. An expanded node is collapsed;
// from a leaf or a collapsed node, step moves to the parent node.
bool tree_view_ctl::collapse_node(view& v, element* list, element* option, bool step) {
    if (!is_in(list, option)) return false;
    if (option->state & EXPANDED) {
        tool::handle<element> held(option);
        set_expansion(v, option, false);
        list->commit_measure(v);
        return true;
    }
    if (!step) return false;
    // The search starts at the parent, as option would otherwise find itself. At the top level
    // there is no node above, and the result is false.
    element* n = nearest_node(v, list, option->parent_element(), false);
    return n && is_in(list, n) && select_option(v, list, n, 0, SET_CURRENT);
}

bool tree_view_ctl::expand_node(view& v, element* list, element* option, bool step) {
    // A leaf returns false, so Right on it does not move on to the next option.
    if (!option || !(option->get_state() & NODE) || !is_in(list, option)) return false;
    if (option->state & COLLAPSED) {
        tool::handle<element> held(option);
        set_expansion(v, option, true);
        list->commit_measure(v);
        return true;
    }
    return step && select_next_option(v, list, 1, 0, BY_MOUSE);
}

// option must not be null: its state is read before either callee could test it.
bool tree_view_ctl::toggle_node(view& v, element* list, element* option, bool step) {
    return (option->state & EXPANDED) ? collapse_node(v, list, option, step) : expand_node(v, list, option, step);
}

bool tree_view_ctl::on(view& v, element* el, event_key& e) {
    if (e.cmd == KEY_DOWN && (e.code == KEY_RIGHT || e.code == KEY_LEFT)) {
        tool::handle<element> cur = current_option.get();
        if (!is_in(el, cur)) return false;
        const bool expand = (e.code == KEY_RIGHT) != is_rtl(el);
        return expand ? expand_node(v, el, cur, true) : collapse_node(v, el, cur, true);
    }
    return select_ctl::on(v, el, e);
}

bool tree_view_ctl::on(view& v, element* el, event_mouse& e) {
    if (e.on_icon && is_in(el, e.on_icon)) {
        element* opt = nullptr;
        // The icon may sit on an element inside the option, so this climbs to the nearest element
        // that is an option by tag or role.
        for (element* p = e.on_icon; p && p != el && !opt; p = p->parent_element())
            if (is_any_option(p) || tool::ustring(get_attr(p, "role")).chars() == tool::wchars(u"option")) opt = p;
        if ((e.cmd == MOUSE_DOWN || e.cmd == MOUSE_DCLICK) && is_node_option(opt)) {
            tool::handle<element> icon(e.on_icon);
            toggle_node(v, el, icon, false);
            return true;
        }
        if (e.cmd == MOUSE_UP && is_node_option(opt) && e.on_icon == opt) return true;
    }
    return select_ctl::on(v, el, e);
}

bool tree_view_ctl::on_option(view& v, element* list, event_mouse& e, element* option) {
    if (e.cmd == MOUSE_DCLICK && e.get_button() == 1 && is_node_option(option)) {
        element* cap = option->first_ui_element();
        // Only a double click within the caption toggles, so one elsewhere in the node's subtree
        // leaves it as it is.
        if (cap && e.target && e.target->belongs_to(cap, true)) return toggle_node(v, list, option, true);
    }
    return select_ctl::on_option(v, list, e, option);
}

// --- tree with checkmarks

const char* tree_checkmarks_ctl::behavior_name() const {
    return factory_name(_tree_checkmarks_ctl_factory, "tree-checkmarks");
}

// INCOMPLETE is tested first, so an option carrying both bits counts as mixed.
tree_checkmarks_ctl::CHECKMARK tree_checkmarks_ctl::checkmark_of(const element* opt) {
    if (opt->state & INCOMPLETE) return CHECK_MIXED;
    return (opt->state & CHECKED) ? CHECK_ON : CHECK_OFF;
}

void tree_checkmarks_ctl::set_checkmark(view& v, element* opt, CHECKMARK m) {
    if (checkmark_of(opt) == m) return;
    // The three bits are cleared together and at most one is set again. CHECK_OFF leaves them all
    // off, UNCHECKED included.
    const uint64_t mask = CHECKED | INCOMPLETE | UNCHECKED;
    write_states(v, opt, mask, m == CHECK_ON ? CHECKED : m == CHECK_MIXED ? INCOMPLETE : uint64_t(0));
}

// Rebuilds node marks from the leaves up: each nested node is worked out from its own children
// before it counts for its parent. Disabled options are neither changed nor counted.
tree_checkmarks_ctl::CHECKMARK tree_checkmarks_ctl::update_node_states(view& v, element* root) {
    bool any_checked = false, any_unchecked = false, any_mixed = false;
    for (element* c = root->first_element(); c; c = root->next_child(c)) {
        if (!is_option_tag(c) || !is_option_filter(v, c)) continue;
        CHECKMARK m = (c->get_state() & NODE) ? update_node_states(v, c) : checkmark_of(c);
        set_checkmark(v, c, m);
        any_checked |= m == CHECK_ON, any_unchecked |= m == CHECK_OFF, any_mixed |= m == CHECK_MIXED;
    }
    // One checked and one unchecked child make a mixed parent, and a mixed child makes each node
    // above it mixed. A node without enabled options ends as CHECK_OFF.
    if (any_mixed || (any_checked && any_unchecked)) return CHECK_MIXED;
    return any_checked ? CHECK_ON : CHECK_OFF;
}

// Works out a node's mark from the marks already stored below it and writes nothing. The walk
// stops at the first mixed one, since that settles the result.
tree_checkmarks_ctl::CHECKMARK tree_checkmarks_ctl::update_from_descendants(view& v, element* node) {
    bool checked = false, unchecked = false, mixed = false;
    for_each_below(node, [&](element* e) {
        if (!is_option_filter(v, e)) return true;
        const CHECKMARK m = checkmark_of(e);
        mixed |= m == CHECK_MIXED, checked |= m == CHECK_ON, unchecked |= m == CHECK_OFF;
        return !mixed;
    });
    if (mixed || (checked && unchecked)) return CHECK_MIXED;
    return checked ? CHECK_ON : CHECK_OFF;
}

void tree_checkmarks_ctl::toggle_checkmark(view& v, element* list, element* el, int) {
    element* o = el;
    while (o && o != list && !is_option_tag(o)) o = o->parent_element();
    if (!o || !is_in(list, o)) return;
    tool::handle<element> held(o);
    // A mixed mark turns on, as an unchecked one does; only a fully checked option turns off.
    const CHECKMARK m = checkmark_of(o) == CHECK_ON ? CHECK_OFF : CHECK_ON;
    // A node hands its new mark to its whole subtree, apart from disabled options, which keep
    // theirs.
    if (o->get_state() & NODE)
        for_each_below(o, [&](element* e) {
            if (is_option_filter(v, e)) set_checkmark(v, e, m);
            return true;
        });
    set_checkmark(v, o, m);
    // Goes from the inside out, because update_from_descendants also reads nested nodes, whose
    // marks have to be up to date by then.
    for (element* p = o->parent_element(); p && p != list; p = p->parent_element())
        if (is_node_option(p)) set_checkmark(v, p, update_from_descendants(v, p));
    const int reason = m == CHECK_ON ? BY_KEY : BY_MOUSE;
    // notify_change in this class does not send the changing event itself, so both are called. The
    // result is not used, as the marks have changed already.
    notify_changing(v, list, o, reason);
    notify_change(v, list, o, reason);
}

bool tree_checkmarks_ctl::notify_changing(view& v, element* list, element* option, int reason) {
    return !quiet && send_event(v, option, list, SELECT_VALUE_CHANGED, uint64_t(reason));
}

void tree_checkmarks_ctl::notify_change(view& v, element* list, element* option, int reason) {
    if (!quiet) post_event(v, option, list, SELECT_SELECTION_CHANGED, uint64_t(reason));
}

bool tree_checkmarks_ctl::attach(view& v, element* el) {
    attach_multiple(v, el, false);
    // The markup may mark only leaves, so the marks of the nodes are derived once the checks are
    // in place.
    update_node_states(v, el);
    return true;
}

bool tree_checkmarks_ctl::set_value(view& v, element* el, const tool::value& val) {
    quiet_scope q(*this);
    set_value_multiple(v, el, val);
    // set_value_multiple checks leaves only, so the nodes would keep outdated marks without this.
    update_node_states(v, el);
    return true;
}

// Moving through the tree changes just the current option, and checks stay with toggle_checkmark.
bool tree_checkmarks_ctl::select_option(view& v, element* list, element* option, uint32_t alts, SET_WHAT) {
    select_ctl::select_option(v, list, option, alts, SET_CURRENT);
    return true;
}

bool tree_checkmarks_ctl::on(view& v, element* el, event_key& e) {
    if (e.cmd == KEY_DOWN && e.code == KEY_SPACE)
        if (tool::handle<element> cur = current_option.get()) {
            toggle_checkmark(v, el, cur, BY_KEY);
            return true;
        }
    return tree_view_ctl::on(v, el, e);
}

bool tree_checkmarks_ctl::on(view& v, element* el, event_behavior& e) {
    // Added or removed options can change what the nodes above them should show. The event still
    // goes on to select_ctl::on afterwards.
    if (e.cmd == CONTENT_CHANGED) update_node_states(v, el);
    else if (e.cmd == BUTTON_CLICK && e.target) {
        // The button may lie inside an option; toggle_checkmark climbs from it to the option
        // around it.
        tool::handle<element> t(e.target);
        toggle_checkmark(v, el, t, BY_MOUSE);
        return true;
    }
    return select_ctl::on(v, el, e);
}

bool tree_checkmarks_ctl::on_option(view& v, element* list, event_mouse& e, element* option) {
    if (e.cmd == MOUSE_UP && e.get_button() == 1 && e.on_icon) {
        // A node's mark sits on its caption and a leaf's on the option itself, so the icon is
        // compared with a different element in each case.
        const bool node_icon = is_node_option(option) && e.on_icon == option->first_ui_element();
        const bool leaf_icon = !(option->get_state() & NODE) && e.on_icon == option;
        if (node_icon || leaf_icon) {
            toggle_checkmark(v, list, option, BY_MOUSE);
            return true;
        }
    }
    return tree_view_ctl::on_option(v, list, e, option);
}

element* tree_checkmarks_ctl::api_current_option() { return current_option.ptr(); }

bool tree_checkmarks_ctl::api_set_current_option(element* option) {
    view* v = list_element ? list_element->pview() : nullptr;
    if (!v) return false;
    tool::handle<element> held(option);
    quiet_scope q(*this);
    // Makes the option current and leaves its mark alone; null only takes the current state away.
    if (option) select_ctl::select_option(*v, list_element, option, 0, SET_CURRENT);
    else if (element* cur = current_option.ptr()) clear_option_state(*v, list_element, cur, CURRENT);
    return true;
}

// --- registration

void init_selects() {
    _select_ctl_factory = new select_ctl_factory();
    _select_multiple_ctl_factory = new select_multiple_ctl_factory();
    _select_checkmarks_ctl_factory = new select_checkmarks_ctl_factory();
    _tree_ctl_factory = new tree_ctl_factory();
    _tree_view_ctl_factory = new tree_view_ctl_factory();
    _tree_checkmarks_ctl_factory = new tree_checkmarks_ctl_factory();
    // Registration begins once all six handles are filled, since each behavior_name reads its own
    // handle.
    ctl_factory::add(_select_ctl_factory.get());
    ctl_factory::add(_select_multiple_ctl_factory.get());
    ctl_factory::add(_select_checkmarks_ctl_factory.get());
    ctl_factory::add(_tree_ctl_factory.get());
    ctl_factory::add(_tree_view_ctl_factory.get());
    ctl_factory::add(_tree_checkmarks_ctl_factory.get());
    init_dd_selects();
}

} // namespace html::behavior
