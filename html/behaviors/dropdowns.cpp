// The host API header first: its type of the factory name is not the macro.
#include "html/behaviors/dropdowns.h"
#include "sdk/eom_passport.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include "gool/name.h"
#include "gool/text_layout.h"
#include "html/behaviors/families.h"
#include "html/behaviors/menus.h"
#include "html/behaviors/passport.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/document.h"
#include "html/dom/document_commands.h"
#include "html/dom/element.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/layout/layout_validation.h"
#include "html/layout/used_size.h"
#include "html/view/event.h"
#include "html/view/scroll_ctx.h"
#include "html/view/view.h"
#include "html/view/key_names.h"

namespace html::behavior {

// Both handles are null until init_dd_selects fills them.
tool::handle<dd_select_ctl_factory> _dd_select_ctl_factory;
tool::handle<dd_multi_select_ctl_factory> _dd_multi_select_ctl_factory;

namespace {

constexpr uint64_t CURRENT = element::STATE_CURRENT, CHECKED = element::STATE_CHECKED;
// Masked off an event's command before it is compared, so that an event matches whether or not it
// is already marked. SINKING stays in, because the handlers tell the two phases apart by it.
constexpr uint32_t FLAG_BITS = HANDLED | DECLINED;
enum : int { FOCUS_OUT = 0, FOCUS_IN = 1, EDIT_VALUE_CHANGED = 4 };
// The press that dismissed the list arrives as a toggle request too: it
// must not reopen the list.
constexpr uint32_t REOPEN_GUARD_MS = 403;
// The list opens below the control in a popup window of its own.
constexpr int POPUP_WINDOW_TYPE = 0x102;
constexpr uint32_t PLACE_BELOW = 18;
constexpr int POPUP_MODE = 1;
// A width that follows the content.
constexpr auto LENGTH_AUTO = tool::value::AUTO;

unsigned attr_symbol(const char* name) { return gool::name::symbol(tool::chars(name)); }

bool has_option_role(view& v, element* el) {
    tool::ustring role;
    // A role attribute decides alone, even when it names another role; the style's role counts
    // only without one.
    if (el->atts.get(ATTR_ROLE, role)) return role.chars() == tool::wchars(u"option");
    const html::style* s = el->get_style();
    return s && s->role.chars() == tool::wchars(u"option");
}

// Depth-first below root, root excluded.
element* next_below(const element* root, element* e) {
    if (element* c = e->first_element()) return c;
    // Without children the walk climbs until an element has a next sibling. It stops when the
    // parent is root, so root's own siblings are not entered.
    for (; e && e != root; e = e->parent_element()) {
        element* p = e->parent_element();
        if (!p) return nullptr;
        if (element* n = p->next_child(e)) return n;
        if (p == root) return nullptr;
    }
    return nullptr;
}

// Visits the options in document order until f answers false. The walk goes on from the element f
// was given, so f must not take it out of the tree. Options nested in groups, or in other options,
// are visited too.
template <typename F> void for_each_option(view& v, element* list, F f) {
    for (element* e = list->first_element(); e; e = next_below(list, e))
        if (is_select_option(v, e) && !f(e)) return;
}

int horizontal_extra(const recti& d) { return d.s.x + d.e.x; }

// The larger of the element's own left and right margins.
int larger_margin(view& v, element* el) {
    // Both distances include the border side, so their difference is the margin alone: 12 less 4
    // gives a margin of 8.
    const recti m = el->margin_distance(v), b = el->border_distance(v);
    return std::max(m.s.x - b.s.x, m.e.x - b.e.x);
}

// The width of the text as the element would show it, in whole pixels.
int text_width(view& v, element& host, tool::wchars text) {
    tool::handle<gool::text_layout> t = v.create_text_layout(text);
    t->set_host(&host, {});
    // Rounded up, since a layout of 40.2 pixels would not fit into 40.
    return int(std::ceil(t->width_max()));
}

// The counter of a multiple choice for `more` options checked beyond the one
// the caption shows: "+N", or one space for none. Answers its length.
size_t counter_text(int more, char16_t (&text)[16]) {
    if (more < 1) {
        text[0] = u' ', text[1] = 0;
        return 1;
    }
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "+%d", more);
    // Copies the terminator too, though the answered length leaves it out. The longest text,
    // "+2147483647", takes 12 places of the 16. Three checked options arrive here as more = 2 and
    // give "+2".
    for (int i = 0; i <= n; ++i) text[i] = char16_t(buf[i]);
    return size_t(n);
}

// The caller takes ownership: it has to put the new element into a handle or into the tree.
element* new_part(unsigned tag_id) {
    element* e = new element(tag_id);
    e->state |= element::STATE_SYNTHETIC;
    return e;
}

} // namespace

// --- helpers shared with the lists

bool is_select_option(view& v, element* el) { return el->tag_id() == tag::OPTION || has_option_role(v, el); }

// The first checked option wins and ends the walk. Failing that, the first current option is
// taken, then the first option of all; only_checked drops both fallbacks, so a list with nothing
// checked answers null. An empty list answers null in either case.
element* get_selected_opt(view& v, element* list, bool only_checked) {
    element *checked = nullptr, *current = nullptr, *first = nullptr;
    for_each_option(v, list, [&](element* e) {
        if (e->state & CHECKED) {
            checked = e;
            return false;
        }
        if (!current && (e->state & CURRENT)) current = e;
        if (!first) first = e;
        return true;
    });
    if (checked) return checked;
    if (only_checked) return nullptr;
    return current ? current : first;
}

// Without an "as" attribute the converter is looked up under the empty name.
value_converter_fn value_converter_for(const element* el) {
    tool::ustring as;
    return converter_for(el->atts.get(ATTR_AS, as) ? as : tool::ustring());
}

// --- dd_select_ctl

const char* dd_select_ctl::behavior_name() const {
    return factory_name(_dd_select_ctl_factory, "dropdown-select");
}

// Whether the control is editable depends on the behavior the caption carries at the moment of the
// call, so the answer can change during the control's life and is not cached.
bool dd_select_ctl::caption_is_editable() const { return caption && caption->get_named_behavior("edit"); }
bool dd_select_ctl::is_editable(element*) { return caption_is_editable(); }
// With an editable caption a single-choice control leaves the focus to the caption; a multiple
// choice takes it itself either way.
bool dd_select_ctl::focusable(const element*) const { return is_multiple() || !caption_is_editable(); }
// Read from the popup's own state instead of a flag kept here, so it also holds when the view
// closes the popup by itself.
bool dd_select_ctl::is_open() const { return popup.ptr() && (popup.ptr()->state & element::STATE_POPUP); }

// Wider than is_open: the flag on either the control or the list is enough. The mouse and
// activation handlers use it to decide whether the list still concerns them.
bool dd_select_ctl::owns_popup_list(view& v, element* el) {
    element* list = popup.ptr();
    return list && ((el->state & element::STATE_OWNS_POPUP) || (list->state & element::STATE_POPUP));
}

// Runs again when the control's content is replaced, so it looks for existing parts before it
// builds new ones. Only the building path calls update_model and set_caption; a control that
// already has its caption, button and list is adopted as it stands.
bool dd_select_ctl::attach(view& v, element* el) {
    self = el;
    tool::ustring mark;
    // "placeholder" is consulted only when "novalue" is missing. Either one makes the control
    // start without a choice instead of showing the first option.
    if (!el->atts.get(attr_symbol("novalue"), mark)) el->atts.get(attr_symbol("placeholder"), mark);
    placeholder = mark.length() > 0;
    value_converter = value_converter_for(el);
    caption = find_first(&v, el, u"caption", false, false);
    button = find_first(&v, el, u"[role='dropdown']", false, false);
    element* list = nullptr;
    tool::ustring id;
    // The list may live elsewhere in the document and be named by id. When no element has that id,
    // list stays null and a popup is built from the control's children below.
    if (el->atts.get(attr_symbol("popup"), id) && id.length()) {
        document* d = el->doc();
        list = d ? d->get_element_by_id(id.chars()) : nullptr;
    } else {
        list = find_first(&v, el, u"popup.list,[type='select']", false, false);
    }
    popup = list;
    if (caption && button && list) return true;

    el->drop_styles(&v);
    el->drop_layout(&v);
    if (!list) {
        tool::handle<element> p(new_part(tag::POPUP));
        // The children are copied into handles before they are removed, which keeps them alive
        // until the popup takes them over.
        tool::array<tool::handle<node>> kids(el->children.items());
        el->remove_nodes(0, el->children.size(), nullptr);
        for (auto& k : kids) p->append(k, nullptr);
        // The class matches the "popup.list" selector above, as the button's role matches its own,
        // so a later attach finds these parts again.
        p->atts.set(ATTR_CLASS, u"list");
        el->append(p.get(), nullptr);
        popup = p.get();
    }
    caption = new_part(tag::symbol(tool::chars("caption"), true));
    button = new_part(tag::BUTTON);
    button->atts.set(ATTR_ROLE, u"dropdown");
    el->append(caption.get(), nullptr);
    el->append(button.get(), nullptr);
    // Has to come after the parts are appended and before set_caption: the multiple choice inserts
    // its counter here, and its set_caption writes into that counter.
    update_model(v, el);
    set_caption(v, el);
    v.add_to_update(el, CHANGE_MODEL);
    return true;
}

// Releases the parts and remembered options. With self cleared, the api_ calls find no view and
// answer false.
void dd_select_ctl::detach(view& v, element* el) {
    self = nullptr;
    caption = nullptr;
    button = nullptr;
    popup = nullptr;
    current_option = nullptr;
    option_at_open = nullptr;
    highlighted_option = nullptr;
}

// Brings the caption and current_option in line with the list and answers whether the shown option
// changed. Code that alters the list's selection calls this afterwards, because get_value and
// is_empty rely on current_option.
bool dd_select_ctl::set_caption(view& v, element* el) {
    element* list = popup.ptr();
    if (caption) caption->get_style(v);
    if (list) list->get_style(v);
    const bool editable = is_editable(el);
    // A multiple choice, a placeholder or an editable caption shows nothing until an option is
    // checked. A plain single choice falls back on the current or the first option, so it is empty
    // only when the list has no options.
    element* opt = list ? get_selected_opt(v, list, is_multiple() || placeholder || editable) : nullptr;
    if (caption) {
        if (editable) {
            caption->state |= CURRENT;
            caption->set_value(v, opt ? tool::value(opt->get_text(v)) : tool::value(tool::ustring()), 0);
            tool::value r;
            // The whole text is selected so that typing replaces it.
            v.call_behavior_method(caption, tool::chars("doSelectAll"), nullptr, 0, r);
        } else if (opt) {
            element* src = get_option_caption(v, opt);
            caption->copy_content_from(&v, *src);
            // The option's attributes replace all of the caption's, so rules that match on
            // attributes apply to the copy as well. The caption's old styles no longer hold and
            // are dropped below.
            caption->atts = src->atts;
            // Copied ids and names must stay unique in the document.
            if (element* first = caption->first_element()) {
                first->atts.remove(ATTR_NAME);
                first->atts.remove(ATTR_ID);
            }
            caption->atts.remove(ATTR_NAME);
            caption->atts.remove(ATTR_ID);
            caption->drop_styles(&v);
        } else {
            // One space: the style sheet's placeholder marker shows.
            caption->set_text(&v, u" ");
        }
    }
    const bool changed = opt != current_option.get();
    current_option = opt;
    if (opt && !is_multiple()) opt->state |= CURRENT;
    v.refresh(el, recti());
    measure_inplace(v, *el, false);
    return changed;
}

// Acts as a toggle: a call while the list is open closes it. Callers that want it open in any case
// must test is_open first.
void dd_select_ctl::show_popup(view& v, element* el, bool focus_list) {
    tool::handle<element> list(popup.ptr());
    if (!list) return;
    if (is_open()) {
        close_popup(v, el, true);
        return;
    }
    // Together with list this keeps both elements alive through the calls below.
    tool::handle<element> held(el);
    // Forgets an earlier dismissal, so the reopen guard measures from the next one.
    closed_at = 0;
    dismissed = false;
    el->state_on(v, element::STATE_EXPANDED);
    // The open list is at least as wide as the control.
    widen_to_anchor(v, el, list);
    v.show_popup(list, el, POPUP_WINDOW_TYPE, PLACE_BELOW, pointi(0, 0), POPUP_MODE);
    // Remembered for two uses: Escape restores this option, and the dismissal compares it with
    // highlighted_option to decide whether to report a change. Both start out equal, so opening
    // and closing without a move reports nothing.
    option_at_open = current_option;
    highlighted_option = current_option;
    if (tool::handle<element> opt = current_option)
        exec_command(v, list, opt, u"set-current", tool::value());
    if (focus_list) v.set_focus(list, 0, false);
}

// Closes the list and can hand the focus back. The time stamp, the collapsed state and the pending
// change notice are not dealt with here but in the POPUP_DISMISSED case, which also covers
// closings that bypass this method.
void dd_select_ctl::close_popup(view& v, element* el, bool restore_focus) {
    tool::handle<element> list(popup.ptr());
    if (!list || !is_open()) return;
    v.close_popup(list, false);
    if (restore_focus) v.set_focus(is_editable(el) ? caption.get() : el, 0, false);
}

// The option argument tells what the change is about: the caption for typed text, the list for a
// change it reports as a whole, otherwise the chosen option.
void dd_select_ctl::notify_change(view& v, element* el, element* option, uint64_t reason) {
    v.post_behavior_event(event_behavior(option, el, SELECT_SELECTION_CHANGED, reason), true);
}

// A press on the caption counts like one on the button. The multiple choice extends this to its
// counter.
bool dd_select_ctl::is_dropdown_button(view& v, element* el, element* target) {
    return target && ((button && target->belongs_to(button.get(), true)) ||
                      (caption && target->belongs_to(caption.get(), true)));
}

// The sinking phase takes in the reports of the list and of an editable caption; the later phase
// handles toggle requests, the popup's life and content changes. Both work on the same
// current_option and highlighted_option, which is how a choice made in the open list reaches the
// dismissal.
bool dd_select_ctl::on(view& v, element* el, event_behavior& e) {
    const int code = e.event_code();
    const bool sinking = e.is_sinking();
    tool::handle<element> list(popup.ptr());
    element* target = e.target.get();
    if (sinking) {
        if (!list || target != list.get()) {
            if (code == EDIT_VALUE_CHANGED && target && target == caption.get() && is_editable(el)) {
                // Typed text no longer stands for the option chosen before, so both references are
                // dropped before the list is offered the new text.
                current_option = nullptr;
                highlighted_option = nullptr;
                if (list) {
                    tool::value val;
                    caption->get_value(v, val, 0);
                    list->set_value(v, val, 0);
                }
                notify_change(v, el, caption, e.reason());
                return true;
            }
            return false;
        }
        if (code == SELECT_SELECTION_CHANGING) {
            // A single list announces the check first, then the option: the
            // option's notice is the one that counts.
            if (e.source() == list.get() && !is_multiple()) return true;
            set_caption(v, el);
            highlighted_option = e.source();
            // While the list is open the change is held back until the dismissal, so walking over
            // five options gives one change notice at the end. The CURRENT_STATE_CHANGE below is
            // posted for every step.
            if (!is_open()) notify_change(v, el, highlighted_option, e.reason());
            v.post_behavior_event(event_behavior(highlighted_option, el, CURRENT_STATE_CHANGE, e.reason()), true);
            return true;
        }
        if (code == POPUP_SELECTION_CHANGED) {
            set_caption(v, el);
            // Reported at once, even while the list is open, because several options can be
            // checked before it closes.
            notify_change(v, el, list, e.reason());
            return true;
        }
        return false;
    }
    switch (code) {
    case ACTIVATE_CHILD:
        if (target != el) return false;
        // Activation closes an open list directly. Opening goes through a toggle request, so the
        // reopen guard applies to it.
        if (owns_popup_list(v, el)) close_popup(v, el, true);
        else v.post_behavior_event(event_behavior(el, el, DROPDOWN_TOGGLE, 0), true);
        return true;
    case BUTTON_PRESS:
        if (!is_dropdown_button(v, el, target)) return false;
        v.post_behavior_event(event_behavior(el, el, DROPDOWN_TOGGLE, 0), true);
        return true;
    // After a dismissal at tick 1000 a request at 1402 is refused and one at 1403 opens the list.
    // A request while the list is open is ignored too.
    case DROPDOWN_TOGGLE:
        // Unsigned ticks: the guard holds across the counter's wrap.
        if (target != el || !list || is_open() || (dismissed && v.get_ticks() - closed_at < REOPEN_GUARD_MS))
            return false;
        show_popup(v, el, true);
        return true;
    // In the placeholder state there is no current option and nothing to scroll to.
    case POPUP_READY:
        if (list && (e.source() == list.get() || target == list.get()) && current_option)
            list->scroll_to_view(v, current_option, false, SCROLL_IMMEDIATE, false);
        return false;
    case POPUP_DISMISSED:
        if (!list || e.source() != list.get()) return false;
        closed_at = v.get_ticks();
        dismissed = true;
        el->state_on(v, element::STATE_COLLAPSED);
        // Opening on A and moving to B reports B; moving back to A before closing reports nothing.
        // Escape clears highlighted_option, which silences this notice.
        if (highlighted_option && highlighted_option != option_at_open)
            notify_change(v, el, highlighted_option, e.reason());
        return false;
    case CONTENT_CHANGED:
        // New content may have replaced the caption, button or list, so the references are looked
        // up or built afresh.
        if (target == el) {
            attach(v, el);
            v.add_to_update(el, CHANGE_MODEL);
        } else if (list && target && target->belongs_to(list.get(), true)) {
            const html::style* s = el->get_style();
            // The list's options determine the control's width only when the style leaves the
            // width open. A fixed width needs no new layout when options come or go.
            if (s && (s->width_is_intrinsic() || !s->width.is_defined() || s->width.is_keyword(LENGTH_AUTO))) {
                el->drop_layout(&v);
                v.add_to_update(el, CHANGE_DIMENSION);
            }
        }
        return false;
    default: return false;
    }
}

bool dd_select_ctl::on(view& v, element* el, event_mouse& e) {
    element* list = popup.ptr();
    if (!list || !owns_popup_list(v, el)) return false;
    const int cmd = e.cmd & ~FLAG_BITS;
    element* target = e.target.get();
    const bool in_list = target && target->belongs_to(list, true);
    if (cmd == (MOUSE_DOWN | SINKING)) {
        // A press outside the open list closes it and goes no further.
        if (in_list) return false;
        close_popup(v, el, true);
        return true;
    }
    // The press must have begun inside the list as well. Otherwise the release of the very click
    // that opened the list could close it again.
    if (cmd == MOUSE_UP) {
        element* pressed = v.pressed_element.ptr();
        if (!in_list || !pressed || !pressed->belongs_to(list, true)) return false;
        // A release on an option of a multi-select toggles it (the list does)
        // and keeps the list open for the next choice.
        if (is_multiple())
            for (element* p = target; p && p != list; p = p->parent_element())
                if (is_select_option(v, p)) return true;
        close_popup(v, el, true);
        return true;
    }
    return false;
}

bool dd_select_ctl::on(view& v, element* el, event_key& e) {
    tool::handle<element> list(popup.ptr());
    if (!caption || !button || !list) return false;
    const int cmd = e.cmd & ~FLAG_BITS;
    if (cmd == (KEY_DOWN | SINKING)) {
        // Tab closes the list and still moves the focus.
        if (e.code == KEY_TAB) close_popup(v, el, true);
        return false;
    }
    const bool open = is_open();
    const bool from_list = e.target && e.target->belongs_to(list, true);
    if (cmd == KEY_CHAR) {
        // Lets the closed list search by typed characters. Modifiers other than the 0x20 bit rule
        // this out, and a character that came from the list is not given to it a second time.
        if (open || (e.alts & ~0x20u) || from_list || !list->on(v, e)) return false;
        set_caption(v, el);
        return true;
    }
    if (cmd != KEY_DOWN) return false;
    if (open) {
        if (e.code == KEY_ENTER && !e.alts) {
            close_popup(v, el, true);
            return true;
        }
        if (e.code == KEY_ESCAPE && !e.alts) {
            if (ctl* b = list->get_named_behavior("select")) {
                auto* sel = static_cast<select_ctl*>(b);
                // Escape undoes the moves made since opening: the option shown then is selected
                // again, or the selection is dropped if there was none.
                tool::handle<element> back = option_at_open;
                if (back) sel->select_option(v, list, back, 0, select_ctl::SET_SELECTED);
                else sel->drop_selection(v, list, true);
                set_caption(v, el);
                // Must happen before close_popup, or the dismissal would report the abandoned
                // option as a change.
                highlighted_option = nullptr;
            }
            close_popup(v, el, true);
            return true;
        }
        // The list had the key already when it came from inside it.
        return !from_list && list->on(v, e);
    }
    // The down arrow with a modifier opens the list; without one it falls through to the next test
    // and changes the choice in the closed list.
    if (e.code == KEY_DOWN_ARROW && e.alts) {
        show_popup(v, el, true);
        return true;
    }
    // The range test relies on the navigation keys having adjacent codes, from the down arrow to
    // End.
    if (e.code >= KEY_DOWN_ARROW && e.code <= KEY_END && !e.alts && !from_list) return list->on(v, e);
    return false;
}

bool dd_select_ctl::on(view& v, element* el, event_focus& e) {
    if (!caption || !button) return false;
    const int cmd = e.cmd & ~FLAG_BITS;
    element* focus = v.focus_element.ptr();
    if (cmd == (FOCUS_OUT | SINKING)) {
        element* to = e.related.get();
        // Closes the list when the focus leaves the control or goes nowhere. The focus is already
        // on its way to another element, so close_popup, which could pull it back, is bypassed.
        if ((!to || !to->belongs_to(el, true)) && is_open()) v.close_popup(popup.ptr(), false);
    } else if (cmd == FOCUS_IN || cmd == FOCUS_OUT) {
        // An editable caption holds the focus itself, so its gain and loss are mirrored in the
        // control's own focus state.
        if (focus && focus == caption.get()) {
            if (cmd == FOCUS_IN) el->state_focus_on(v, e.cause == 2 || e.cause == 3);
            else el->state_focus_off(v);
        } else {
            // The caption shows the control as focused.
            caption->clear_style();
            caption->state |= CURRENT;
            caption->get_style(v);
        }
    } else {
        return false;
    }
    v.refresh(el, recti());
    return true;
}

bool dd_select_ctl::on(view& v, element* el, event_command& e) {
    // Waits until the command carries HANDLED, so the list has already dealt with it when the
    // caption is rebuilt. The flags are therefore compared here and not masked off.
    if (e.event_code_and_flags() != (HANDLED | 1) || e.name.chars() != tool::wchars(u"set-current")) return false;
    set_caption(v, el);
    return true;
}

bool dd_select_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                     tool::value& retval) {
    if (name != tool::chars("showPopup") || argc > 1) return false;
    if (argc == 0 || argv[0].get_bool(false)) {
        // The test is needed because show_popup would close a list that is already open.
        if (!is_open()) show_popup(v, el, true);
    } else if (is_open()) {
        v.close_popup(popup.ptr(), false);
    }
    retval = tool::value(true);
    return true;
}

bool dd_select_ctl::set_value(view& v, element* el, const tool::value& val) {
    element* list = popup.ptr();
    if (list) {
        // The list picks the matching option first; set_caption then reads the result back into
        // the caption and current_option.
        list->set_value(v, val, 0);
        set_caption(v, el);
    }
    // A value no option has stays in an editable caption as free text.
    if (is_editable(el) && !current_option) caption->set_value(v, val, 0);
    return true;
}

bool dd_select_ctl::get_value(view& v, element* el, tool::value& out) {
    // An editable caption's text wins over the chosen option, since the user may have typed
    // something no option has. The list's own value is the last resort.
    if (is_editable(el)) caption->get_value(v, out, 0);
    else if (current_option) out = converted_value(v, current_option);
    else if (element* list = popup.ptr()) list->get_value(v, out, 0);
    return true;
}

tool::value dd_select_ctl::converted_value(view& v, element* opt) {
    // Text without a "value" is converted too: "42" gives 42 with as="integer".
    if (opt->atts.exists(ATTR_VALUE) || opt->atts.exists(ATTR_KEY)) return option_value(v, value_converter, opt);
    return value_converter(option_value(v, value_converter, opt).get(u""));
}

bool dd_select_ctl::is_empty(view& v, element* el, bool& empty) {
    if (is_editable(el)) {
        // Asked while styles are matched: reading the caption's value would
        // determine the styles being determined.
        empty = caption->is_empty();
    } else {
        // set_caption keeps current_option up to date, so no walk over the options is needed here.
        empty = !current_option;
    }
    return true;
}

bool dd_select_ctl::a11y_get_children(element* el, tool::array<tool::handle<node>>& out) {
    element* list = popup.ptr();
    if (!list || !(el->state & element::STATE_OWNS_POPUP)) return false;
    for (auto& c : el->children) out.push(c);
    out.push(list);
    return true;
}

bool dd_select_ctl::a11y_get_state(view& v, element* el, ui_state& st) {
    if (!popup.ptr()) return false;
    const bool expanded = el->state & element::STATE_OWNS_POPUP;
    // Both bits are cleared before one is set, so the two states exclude each other whatever the
    // caller passed in.
    st = ui_state((st.bits & ~(element::STATE_EXPANDED | element::STATE_COLLAPSED)) |
                  (expanded ? element::STATE_EXPANDED : element::STATE_COLLAPSED));
    return true;
}

bool dd_select_ctl::a11y_get_value(view& v, element* el, tool::ustring& out) {
    if (!caption) return false;
    out = caption->get_text(v);
    return true;
}

// Example: a list 130 wide with its extras beats a caption of 96; a button maximum of 20, button
// margins of 4 and a larger caption margin of 3 make 157. The sum is kept in 64 bits and clamped
// at the end, so large widths cannot wrap. Answers false, with out untouched, while a part is
// missing.
bool dd_select_ctl::parts_width(view& v, int& out) {
    element* list = popup.ptr();
    if (!caption || !button || !list) return false;
    // Measured as shown: the control is as wide as its widest option while
    // the list is closed too.
    int64_t w = int64_t(max_content_width_when_shown(v, *list)) + list->outer_int_x_extra(v);
    // The placeholder may be wider than every option, and ends before the
    // button all the same. It counts whether it shows or not, so the control
    // keeps its width once a choice replaces it; an editable caption's own
    // text counts as it reads now.
    int caption_w = caption_is_editable() ? caption->max_content_width(v) : 0;
    tool::ustring hint;
    if (placeholder && self && self->atts.get(attr_symbol("placeholder"), hint))
        caption_w = std::max(caption_w, text_width(v, *caption, hint.chars()));
    w = std::max<int64_t>(w, int64_t(caption_w) + caption->outer_int_x_extra(v));
    const int button_max = button->declared_max_width(v);
    // The largest int is left out, as adding it would push the sum straight to the upper clamp.
    if (button_max != 2147483647 && button_max > 0) w += button_max;
    w += horizontal_extra(button->margin_distance(v)) + larger_margin(v, caption.get());
    out = int(std::clamp<int64_t>(w, 0, 2147483647));
    return true;
}

bool dd_select_ctl::get_auto_width(view& v, element* el, int& out) {
    int w;
    // Content wider than the computed parts still gets its room. Without all the parts, out keeps
    // the value the caller gave it.
    if (parts_width(v, w)) out = std::max(w, el->max_content_width(v));
    return true;
}

bool dd_select_ctl::api_show_popup(bool focus_list) {
    view* v = self ? self->pview() : nullptr;
    if (!v) return false;
    tool::handle<element> el(self);
    show_popup(*v, el, focus_list);
    return true;
}

// Answers true when the list was closed already; false means the control is detached or has no
// view. The focus is not moved.
bool dd_select_ctl::api_hide_popup() {
    view* v = self ? self->pview() : nullptr;
    if (!v) return false;
    if (is_open()) v->close_popup(popup.ptr(), false);
    return true;
}

namespace {

// The cast is unchecked, so the asset must belong to a dd_select_ctl or a class derived from it.
dd_select_ctl* dd_of(eom_asset_t* a) { return static_cast<dd_select_ctl*>(ctl::from_asset(a)); }

bool show_popup_entry(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    // Only a boolean false keeps the focus where it is.
    const bool focus = !(argc && passport_value(argv).type() == tool::value::T_BOOL && !passport_value(argv).get_bool(true));
    passport_value(out) = tool::value(dd_of(a)->api_show_popup(focus));
    return true;
}

bool hide_popup_entry(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    passport_value(out) = tool::value(dd_of(a)->api_hide_popup());
    return true;
}

bool options_entry(eom_asset_t* a, VALUE* out) {
    element* list = dd_of(a)->popup.ptr();
    passport_value(out) = list ? tool::value(static_cast<tool::resource*>(list)) : tool::value::make_null();
    return true;
}

} // namespace

eom_passport_t* dd_select_ctl::asset_get_passport() {
    // The tables and the passport are static, so the pointer handed out stays valid and is shared
    // by the controls of this class.
    static const passport_property props[] = {{"options", &options_entry, nullptr}};
    static const passport_method methods[] = {{"showPopup", 1, &show_popup_entry}, {"hidePopup", 0, &hide_popup_entry}};
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("select", props, methods);
}

// --- dd_multi_select_ctl

const char* dd_multi_select_ctl::behavior_name() const {
    return factory_name(_dd_multi_select_ctl_factory, "dropdown-multi-select");
}

// Called by attach when it builds the parts. A control adopted with its parts in place gets no
// counter here, which is why the methods below test for null.
void dd_multi_select_ctl::update_model(view& v, element* el) {
    counter = new_part(tag::symbol(tool::chars("var"), true));
    // In a newly built control the children are popup, caption and button, so index 2 puts the
    // counter between caption and button. The minimum keeps the index within a shorter child list.
    el->insert(std::min(2, int(el->children.size())), counter.get(), nullptr);
}

bool dd_multi_select_ctl::is_dropdown_button(view& v, element* el, element* target) {
    return dd_select_ctl::is_dropdown_button(v, el, target) ||
           (target && counter && target->belongs_to(counter.get(), true));
}

bool dd_multi_select_ctl::set_caption(view& v, element* el) {
    const bool changed = dd_select_ctl::set_caption(v, el);
    if (!counter) return changed;
    int checked = 0;
    if (element* list = popup.ptr())
        for_each_option(v, list, [&](element* e) {
            checked += (e->state & CHECKED) ? 1 : 0;
            return true;
        });
    char16_t text[16];
    // One checked option is already shown by the caption. Four checked give "+3"; one or none
    // gives the single space.
    const size_t n = counter_text(checked - 1, text);
    counter->set_text_value(v, tool::wchars(text, n));
    return changed;
}

bool dd_multi_select_ctl::get_value(view& v, element* el, tool::value& out) {
    if (element* list = popup.ptr()) {
        // The list answers for all of the checked options, while the base method would give just
        // the one the caption shows.
        list->get_value(v, out, 0);
        return true;
    }
    return dd_select_ctl::get_value(v, el, out);
}

bool dd_multi_select_ctl::get_auto_width(view& v, element* el, int& out) {
    if (!counter) return dd_select_ctl::get_auto_width(v, el, out);
    int w;
    if (!parts_width(v, w)) return true;
    const recti cd = counter->border_distance(v);
    // Room for the widest count the list can reach ("+N" with every option
    // checked), so checking options does not widen the control.
    int options = 0;
    if (element* list = popup.ptr())
        for_each_option(v, list, [&](element*) {
            ++options;
            return true;
        });
    int counter_w = computed_width(v, *counter, 0);
    if (options >= 2) {
        char16_t text[16];
        // Twelve options reserve room for "+11". With fewer than two the counter stays a space,
        // and its computed width is enough.
        const size_t n = counter_text(options - 1, text);
        counter_w = std::max(counter_w, text_width(v, *counter, tool::wchars(text, n)));
    }
    out = w + horizontal_extra(cd) + counter_w;
    return true;
}

// Each call creates new factories and hands them to the registry, so a repeated call would add a
// second pair.
void init_dd_selects() {
    _dd_select_ctl_factory = new dd_select_ctl_factory();
    _dd_multi_select_ctl_factory = new dd_multi_select_ctl_factory();
    ctl_factory::add(_dd_select_ctl_factory.get());
    ctl_factory::add(_dd_multi_select_ctl_factory.get());
}

} // namespace html::behavior
