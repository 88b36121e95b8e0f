/*
 * Runs the date and time input fields as wrappers around a masked caption. Each control builds a
 * caption and buttons inside its element, gives the caption groups laid out for the element's
 * language, and hands it focus, keys and commands. Edits come back as events: the control reads
 * the caption's values into `value` and posts an event of its own. Code that changes the value
 * goes through set_date or set_time, which write both `value` and the caption. The date field also
 * opens a calendar popup, whose picks end in set_date. init_datetime has to run before either
 * factory can be found by name.
 */
#include "html/behaviors/date_inputs.h"
#include <algorithm>
#include "gool/name.h"
#include "html/behaviors/calendar.h"
#include "html/behaviors/families.h"
#include "html/behaviors/masked_edit.h"
#include "html/behaviors/time_zone.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"
#include "tool/function_value.h"
#include "tool/object_proxy.h"

namespace html::behavior {

// Held here as well as in the registry, so that behavior_name can still ask the factory for its
// name after the registry has let it go.
tool::handle<date_ctl_factory> _date_ctl_factory;
tool::handle<time_ctl_factory> _time_ctl_factory;

namespace {

enum : int { FOCUS_OUT = 0, FOCUS_IN = 1 };
enum : int { EDIT_INPUT = 4, CHANGE_CODE = 6, CLOSE_POPUP_REQUEST = 0x9E };
constexpr unsigned CONTROL = 1;
constexpr uint64_t CURRENT = element::STATE_CURRENT, INVALID = element::STATE_INVALID;

unsigned tag_of(const char* name) { return tag::symbol(tool::chars(name), true); }
unsigned caption_tag() {
    // Looked up once and kept, since the searches below compare this tag for each element they
    // visit.
    static const unsigned t = tag_of("caption");
    return t;
}
unsigned popup_tag() {
    static const unsigned t = tag_of("popup");
    return t;
}
unsigned widget_tag() {
    static const unsigned t = tag_of("widget");
    return t;
}


// Parts the control made take no focus of their own and stay out of the tab order.
void exclude_from_tabs(element* e) {
    e->state |= element::STATE_NO_FOCUS;
    e->state &= ~element::STATE_FOCUS_TARGET;
}

// Computes the caption's style, which attaches its masked edit, and gives it the groups.
void give_mask(view& v, element* caption, const tool::value& groups) {
    caption->get_style(v);
    tool::value ret;
    v.call_behavior_method(caption, tool::chars("mask"), &groups, 1, ret);
}

// Falls back to def in three cases: the value is no list, i is past its end, or the item there is
// undefined, which is how an empty group shows.
int int_item(const tool::value& list, int i, int def) {
    int n = 0;
    if (!list_length(list, n) || i >= n) return def;
    const tool::value it = list_item(list, i);
    return it.is_undefined() ? def : it.get_int(def);
}

bool item_defined(const tool::value& list, int i) {
    int n = 0;
    return list_length(list, n) && i < n && !list_item(list, i).is_undefined();
}

// Stores the item at i of an array (growing it) or of a script object.
void put_item(tool::value& list, int i, const tool::value& val) {
    if (tool::array_value* a = list.is_array() ? list.get_array() : nullptr) {
        while (int(a->items.size()) <= i) a->items.push(tool::value());
        a->items[i] = val;
    } else if (tool::object_proxy* p = list.is_proxy() ? list.get_proxy() : nullptr) {
        p->set_by_index(unsigned(i), val);
    }
}

// Describes one numeric group of the mask as a map. A limit passed as UNSET is left out of the map
// altogether, so the year group carries no "min" or "max" key.
tool::value int_group(const char* cls, int min, int max, int width, bool leading_zero) {
    tool::value g = tool::value::make_map();
    g.set_item("type", tool::value(tool::ustring(u"integer")));
    g.set_item("class", tool::value(tool::ustring(tool::string(cls))));
    if (min != masked_edit_ctl::UNSET) g.set_item("min", tool::value(min));
    if (max != masked_edit_ctl::UNSET) g.set_item("max", tool::value(max));
    if (leading_zero) g.set_item("leading-zero", tool::value(true));
    g.set_item("width", tool::value(width));
    return g;
}

tool::value separator(char16_t c) {
    // The array has no terminating zero, so the length of 1 has to be passed along.
    const char16_t s[1] = {c};
    return tool::value(tool::wchars(s, 1));
}

// Month first and '/' are the starting values that date_format may overwrite for the element's
// language. A zero separator is turned back into '/', so callers get a character they can show.
int date_order(element* el, char16_t* sep = nullptr) {
    tool::date_time::date_format_order order = tool::date_time::DF_MDY;
    char16_t s = u'/';
    tool::date_time::date_format(order, s, el->get_lang());
    if (sep) *sep = s ? s : u'/';
    return int(order);
}

// The group indexes of year, month and day for the order.
void date_indexes(int order, int& y, int& m, int& d) {
    // Must agree with the order in which build_groups lays out its groups, because values are
    // written to and read from the caption by these indexes alone. For order 2 the caption holds
    // year, month, day, so y, m, d are 0, 1, 2.
    switch (order) {
    case 1: d = 0, m = 1, y = 2; break;
    case 2: y = 0, m = 1, d = 2; break;
    default: m = 0, d = 1, y = 2; break;
    }
}

bool no_seconds(element* el) {
    static const unsigned a = gool::name::symbol("no-seconds");
    return el->atts.exists(a);
}

} // namespace

element* find_caption(element* el) {
    return find_element_below(el, [](element* e) { return e->tag == caption_tag(); });
}

element* find_button(element* el) {
    return find_element_below(el, [](element* e) { return e->tag == tag::BUTTON; });
}

// --- date

const char* date_ctl::behavior_name() const { return factory_name(_date_ctl_factory, "date"); }

// Gives five items, with a separator between each two groups: order 1 with '.' gives day, '.',
// month, '.', year. The caption's value has only the three numbers, so indexes elsewhere count
// groups and skip separators.
tool::value date_ctl::build_groups(element* el) {
    char16_t sep = u'/';
    order = date_order(el, &sep);
    const tool::value day = int_group("day", 1, 31, 2, true), month = int_group("month", 1, 12, 2, true),
                      year = int_group("year", masked_edit_ctl::UNSET, masked_edit_ctl::UNSET, 4, true);
    const tool::value first = order == 0 ? month : order == 1 ? day : year;
    const tool::value second = order == 0 ? day : month;
    const tool::value third = order == 2 ? day : year;
    tool::value a = tool::value::make_array();
    for (const tool::value& it : {first, separator(sep), second, separator(sep), third}) a.push(it);
    return a;
}

// Reuses a caption and a button already in the markup, in either order, and otherwise replaces all
// content with new ones. Both ways end with the caption holding a mask, which set_date and
// parse_caption rely on.
void date_ctl::build_parts(view& v, element* el) {
    element* kids[2] = {nullptr, nullptr};
    int n = 0;
    for (const tool::handle<node>& c : el->children) {
        if (n < 2 && c->is_element()) kids[n] = static_cast<element*>(c.get());
        // Counts every child node, not just elements, so a stray text node beside the two parts
        // makes n 3 and the content is rebuilt.
        ++n;
    }
    const bool keep = n == 2 && kids[0] && kids[1] &&
                      ((kids[0]->tag == caption_tag() && kids[1]->tag == tag::BUTTON) ||
                       (kids[1]->tag == caption_tag() && kids[0]->tag == tag::BUTTON));
    if (keep) {
        element* cap = find_caption(el);
        exclude_from_tabs(cap);
        exclude_from_tabs(find_button(el));
        give_mask(v, cap, build_groups(el));
        return;
    }
    el->clear(&v);
    tool::handle<element> cap(new element(caption_tag()));
    exclude_from_tabs(cap);
    // The caption goes into the tree before give_mask, since its style, and with it the masked
    // edit, depends on where it stands.
    el->append(cap.get(), &v);
    give_mask(v, cap, build_groups(el));
    tool::handle<element> button(new element(tag::BUTTON));
    exclude_from_tabs(button);
    el->append(button.get(), &v);
    v.add_to_update(el, CHANGE_MODEL);
}

bool date_ctl::attach(view& v, element* el) {
    zone = get_time_zone_shift(v, el);
    // Zero in year, month or day stands for "no date". The zone is kept in the value so that later
    // conversions use the field's own shift.
    value = date{0, 0, 0, zone};
    saved_value = value;
    build_parts(v, el);
    // The field starts out invalid. Only a value attribute that parses to a valid date clears the
    // flag, by way of set_date.
    el->state |= INVALID;
    tool::ustring attr;
    if (el->atts.get(ATTR_VALUE, attr)) {
        date d{0, 0, 0, zone};
        if (parse_date_attr(d, tool::string(attr).chars())) set_date(v, el, d);
        else value = d;
    }
    return true;
}

// Stores the date and shows it. An invalid date is stored too, but the caption is emptied and the
// field marked invalid. It returns false only when there is no caption, and then `value` is
// untouched.
bool date_ctl::set_date(view& v, element* el, const date& d) {
    element* cap = find_caption(el);
    if (!cap) return false;
    value = d;
    if (is_valid_date(d)) {
        int y, m, dd;
        date_indexes(date_order(el), y, m, dd);
        tool::value a = tool::value::make_array();
        // Puts the parts in the order of the caption's groups: 5 March 2024 becomes [3, 5, 2024]
        // with the month first, [5, 3, 2024] with the day first and [2024, 3, 5] with the year
        // first.
        for (int i = 0; i < 3; ++i) a.push(tool::value(i == y ? d.year : i == m ? d.month : d.day));
        el->state_off(v, INVALID);
        cap->set_value(v, a, 0);
    } else {
        el->state_on(v, INVALID);
        cap->set_value(v, tool::value(), 0);
    }
    return true;
}

// Reads the caption into d, and into `value` as well once all three groups are filled, even if
// they make no valid date. Callers that need the old `value` have to save it first. The result is
// true only for a valid date.
bool date_ctl::parse_caption(view& v, element* el, date& d) {
    element* cap = find_caption(el);
    if (!cap) return false;
    tool::value vals;
    cap->get_value(v, vals, 0);
    int n = 0;
    if (!list_length(vals, n) || n != 3) return false;
    int y, m, dd;
    date_indexes(date_order(el), y, m, dd);
    for (int k = 0; k < 3; ++k) {
        // Read in the order the groups show.
        const int i = k;
        const tool::value it = list_item(vals, i);
        // Stops at the first empty group and leaves the groups read so far in d. With month first,
        // a 5 and an empty day give month 5, while day and year stay as the caller set them,
        // whatever the year group shows.
        if (it.is_undefined()) return false;
        const int x = it.get_int(0);
        if (i == y) d.year = x;
        else if (i == m) d.month = x;
        else d.day = x;
    }
    value = d;
    return is_valid_date(d);
}

bool date_ctl::set_value(view& v, element* el, const tool::value& val) {
    // The shift is read again on each call, so a zone that changed since attach counts from here
    // on.
    zone = get_time_zone_shift(v, el);
    date d{0, 0, 0, zone};
    if (val.is_string()) parse_date_attr(d, tool::string(val.get_chars()).chars());
    else if (val.type() == tool::value::T_DATE) date_from_value(d, val, zone);
    // A value of another type, or a text that doesn't parse to a valid date, ends here as an
    // invalid date and empties the caption. The call still counts as handled.
    set_date(v, el, d);
    return true;
}

bool date_ctl::get_value(view&, element*, tool::value& out) {
    // One zero part is enough to make the whole value undefined, so a half-typed date isn't handed
    // out. is_empty applies the same test.
    if (value.year && value.month && value.day)
        out = date_value(value);
    else out = tool::value();
    return true;
}

bool date_ctl::is_empty(view&, element*, bool& empty) {
    empty = !value.year || !value.month || !value.day;
    return true;
}

bool date_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value*, size_t argc,
                                tool::value& retval) {
    // The methods take no arguments. A call with any is left unclaimed, as is an unknown name, and
    // retval is then not touched.
    if (argc) return false;
    if (name == tool::chars("showPopup")) {
        show_popup(v, el);
    } else if (name == tool::chars("today") || name == tool::chars("now")) {
        date d{0, 0, 0, zone};
        set_today(d);
        set_date(v, el, d);
    } else {
        return false;
    }
    retval = tool::value(true);
    return true;
}

void date_ctl::on_lang_change(view& v, element* el) {
    // The new language may order the groups differently, so the caption is built anew and the date
    // written back in the new order. Clearing the element also removes the popup, which is one of
    // its children; the next show_popup makes another.
    const date kept = value;
    el->clear(&v);
    build_parts(v, el);
    set_date(v, el, kept);
    v.add_to_update(el, CHANGE_MODEL);
}

// Finds the popup below the field or, if create is set, builds it once with a calendar inside. It
// stays in the tree after it closes, so finding one doesn't mean it is open; popup_calendar checks
// STATE_POPUP for that.
element* date_ctl::popup(view& v, element* el, bool create) {
    element* p = find_element_below(el, [](element* e) { return e->tag == popup_tag(); });
    if (p || !create) return p;
    date d{0, 0, 0, zone};
    // A year of 0 marks "nothing to preselect": the calendar then gets no value attribute and
    // picks its own starting point.
    if (!parse_caption(v, el, d)) d.year = 0;
    tool::handle<element> pop(new element(popup_tag()));
    tool::handle<element> cal(new element(widget_tag()));
    cal->set_attr(ATTR_TYPE, tool::wchars(u"calendar"), nullptr);
    cal->set_attr(gool::name::symbol("popup"), tool::wchars(), nullptr);
    if (d.year) {
        byte_buffer b;
        append_date_value(b, d.year, d.month, d.day);
        const tool::ustring text(tool::bytes(b.begin(), size_t(b.length())));
        cal->set_attr(ATTR_VALUE, text.chars(), nullptr);
    }
    pop->append(cal.get(), nullptr);
    el->append(pop.get(), &v);
    return pop.get();
}

// Null unless the popup is showing, which makes it the test for "is the calendar open" in the
// mouse and key handlers.
element* date_ctl::popup_calendar(view& v, element* el) {
    element* p = popup(v, el, false);
    if (!p || !(p->state & element::STATE_POPUP)) return nullptr;
    return p->first_element();
}

bool date_ctl::show_popup(view& v, element* el) {
    tool::handle<element> hold(el);
    tool::handle<element> p(popup(v, el, true));
    // Remembers the date shown at opening, so that Escape can go back to it after the calendar has
    // moved the field's value.
    saved_value = date{0, 0, 0, zone};
    // parse_caption also assigns `value`, so it is saved around the call and put back.
    const date kept = value;
    parse_caption(v, el, saved_value);
    value = kept;
    forward_focus(v, el, false, 0);
    // A popup already on screen is neither shown again nor given the focus again. A new one takes
    // the caption's date first, if that is valid, and then the focus, so keys go to the calendar
    // from the start.
    if (!(p->state & element::STATE_POPUP)) {
        v.show_popup(p, el, 770, 18, pointi(0, 0), 1);
        tool::handle<element> cal(p->first_element());
        if (cal) {
            if (is_valid_date(saved_value))
                cal->set_value(v, date_value(saved_value), 0);
            v.set_focus(cal, 0, false);
        }
    }
    return true;
}

void date_ctl::hide_popup(view& v, element* el) {
    element* p = popup(v, el, false);
    if (p && (p->state & element::STATE_POPUP)) v.close_popup(p, false);
}

// The caption takes no focus of its own, so the field acts for it: it sets or clears the caption's
// current flag, has it measured again in that state, and delivers a focus event made for it. The
// handle keeps the caption alive while its handler runs.
void date_ctl::forward_focus(view& v, element* el, bool gained, uint32_t cause) {
    tool::handle<element> cap(find_caption(el));
    if (!cap) return;
    if (gained) cap->state |= CURRENT;
    else cap->state &= ~CURRENT;
    cap->drop_layout(&v);
    cap->commit_measure(v);
    event_focus e(cap, nullptr, gained ? FOCUS_IN : FOCUS_OUT, cause, 0);
    cap->on(v, e);
}

bool date_ctl::on(view& v, element* el, event_mouse& e) {
    // Drops the handled mark but keeps the sinking one, so the block below sees presses on their
    // way up, including those a part has already handled, and the last block sees them on their
    // way down.
    const int cmd = e.cmd & ~int(HANDLED);
    element* t = e.target.get();
    // Handlers called from here may take the element out of the tree; the handle keeps it alive
    // until this method returns.
    tool::handle<element> hold(el);
    if (cmd == MOUSE_DOWN || cmd == MOUSE_DCLICK) {
        element* b = find_button(el);
        if (!b || !t || !t->belongs_to(b, true)) return false;
        if (!(el->state & element::STATE_OWNS_POPUP)) {
            show_popup(v, el);
            return true;
        }
        // The button shuts the popup it opened: nothing else closes it on
        // a press inside the field, and the press must not open it again.
        if (popup_calendar(v, el)) {
            hide_popup(v, el);
            v.set_focus(el, 1, false);
            forward_focus(v, el, true, 1);
            return true;
        }
        return false;
    }
    // A press on the caption gives the focus to the field before the press gets to the caption, so
    // the caption is already current when it handles the press. The result is false and the press
    // goes on down to it.
    if (e.cmd == (int(MOUSE_DOWN) | int(SINKING)) && t) {
        element* cap = find_caption(el);
        if (cap && t->belongs_to(cap, true)) {
            v.set_focus(el, 1, false);
            forward_focus(v, el, true, 1);
        }
    }
    return false;
}

bool date_ctl::on(view& v, element* el, event_focus& e) {
    if (e.is_sinking()) return false;
    tool::handle<element> hold(el);
    switch (e.event_code()) {
    case FOCUS_OUT: {
        element* to = e.related.get();
        // Focus that moves into the calendar stays below the field, so the popup remains open.
        // Focus that goes elsewhere, or nowhere, closes it.
        if (!to || !to->belongs_to(el, true)) hide_popup(v, el);
        // The caption is told when focus leaves the field altogether, and also when the field
        // itself gives focus to its calendar. Focus that moves from the calendar back to the field
        // is skipped, since the caption didn't have it.
        if (!to || !to->belongs_to(el, true) || e.target.get() == el) forward_focus(v, el, false, e.cause);
        return true;
    }
    case FOCUS_IN:
        // Focus moving into the popup's calendar is not the caption's.
        if (e.target.get() != el) return false;
        forward_focus(v, el, true, e.cause);
        return true;
    default: return false;
    }
}

// With the calendar open, keys belong to it, except those that close it. With it closed, the keys
// that open it are checked first and the rest go to the caption.
bool date_ctl::on(view& v, element* el, event_key& e) {
    if (e.is_sinking()) return false;
    tool::handle<element> hold(el);
    if (tool::handle<element> cal = popup_calendar(v, el)) {
        // The handled form is accepted as well, so Enter, Tab and Escape close the popup even if
        // the calendar has already made use of them.
        if (e.cmd == KEY_DOWN || e.cmd == (int(KEY_DOWN) | int(HANDLED))) {
            switch (e.code) {
            case KEY_ENTER:
            case KEY_TAB:
                hide_popup(v, el);
                forward_focus(v, el, true, 0);
                v.set_focus(el, 2, false);
                // Enter is used up by closing the popup. Tab is reported as not taken, so it can
                // still move the focus on from the field.
                return e.code == KEY_ENTER;
            case KEY_ESCAPE: {
                // Taken before set_date overwrites `value`, for the comparison that decides
                // whether a change is reported.
                const date shown = value;
                hide_popup(v, el);
                set_date(v, el, saved_value);
                // The calendar's moves were reported as changes: going back is one too.
                if (shown.year != saved_value.year || shown.month != saved_value.month || shown.day != saved_value.day)
                    post_event(v, el, el, CHANGE_CODE, 0);
                // Closing dropped the calendar's focus: the field takes it back.
                v.set_focus(el, 0, false);
                forward_focus(v, el, true, 0);
                return true;
            }
            default: break;
            }
        }
        // Keys the calendar already saw on their way up are not given to it twice.
        element* t = e.target.get();
        if (t && t->belongs_to(cal, true)) return false;
        return cal->on(v, e);
    }
    // Enter, or the down arrow with Control, opens the calendar, unless bit 4 of alts is set. The
    // test is for an exact KEY_DOWN, so a key the caption has already handled doesn't open it.
    if (e.cmd == KEY_DOWN &&
        (e.code == KEY_ENTER || (e.code == KEY_DOWN_ARROW && (e.alts & CONTROL))) && !(e.alts & 4)) {
        show_popup(v, el);
        return true;
    }
    tool::handle<element> cap(find_caption(el));
    if (!cap) return false;
    // Keys aimed at the caption (the view sends them to the :current part)
    // reached it first; others are handed to it here.
    element* t = e.target.get();
    // For a key that was aimed at the caption, its handled mark tells whether the caption used it.
    // Any other key is offered now, unless something has handled it already.
    const bool taken = t && t->belongs_to(cap, true) ? e.is_handled() : !e.is_handled() && cap->on(v, e);
    if (!taken) return false;
    // Starts from zeros, so after each key the caption used, `value` holds just what could be
    // read. With a group missing, at least one part stays 0 and the field counts as empty.
    date d{0, 0, 0, zone};
    parse_caption(v, el, d);
    value = d;
    return true;
}

bool date_ctl::on(view& v, element* el, event_command& e) {
    element* cap = find_caption(el);
    return cap ? cap->on(v, e) : false;
}

bool date_ctl::on(view& v, element* el, event_behavior& e) {
    // The events posted and the focus moved below can run handlers that drop the element, so it is
    // held throughout.
    tool::handle<element> hold(el);
    element* cap = find_caption(el);
    const int code = e.event_code();
    // The caption's own "input" is taken on its way down and marked handled,
    // so that the field's listeners hear only the field's: one per change.
    if (e.cmd == (int(EDIT_INPUT) | int(SINKING)) && cap && e.target.get() == cap) {
        bool empty = false;
        is_empty(v, el, empty);
        if (empty) {
            value = date{0, 0, 0, zone};
        } else {
            date d{0, 0, 0, zone};
            const bool ok = parse_caption(v, el, d);
            value = d;
            if (ok) el->state_off(v, INVALID);
            else el->state_on(v, INVALID);
        }
        // Posted with the field as its target, so it fails the target test above and isn't taken
        // for another caption edit.
        post_event(v, el, el, CHANGE_CODE, 1);
        return true;
    }
    if (e.is_sinking()) return false;
    if (code == MASKED_STEP_REQUEST && cap && e.target.get() == cap) {
        int yi, mi, di;
        date_indexes(date_order(el), yi, mi, di);
        // The reason packs two numbers: the group index in the low 16 bits and a signed step in
        // the high 16. 0xFFFF0001 is group 1 with step -1; the cast to int16_t brings back the
        // sign.
        const int group = int(e.reason() & 0xFFFF);
        const int kind = int16_t(e.reason() >> 16);
        const int year = int_item(e.data, yi, utc_clock().fields().year);
        const int month = int_item(e.data, mi, 1);
        const int day = int_item(e.data, di, 1);
        int result = 0;
        if (group == yi) {
            // Steps of 1 and -1 move by one, 2 and -2 go to the ends. The year doesn't wrap: 9999
            // up stays 9999, and 1 down gives 0.
            switch (kind) {
            case 1: result = year < 9998 ? year + 1 : 9999; break;
            case 2: result = 9999; break;
            case -2: result = 0; break;
            case -1: result = year >= 2 ? year - 1 : 0; break;
            default: return false;
            }
        } else if (group == mi) {
            const bool set = item_defined(e.data, mi);
            // May leave 1 to 12 and is folded back below: December up is 13, and (13 + 11) % 12 +
            // 1 is 1; January down is 0, and 11 % 12 + 1 is 12. Only the month group is stored, so
            // the year shown stays. An empty month goes to 12 on a step up and to 1 on a step
            // down.
            int m = month;
            switch (kind) {
            case 1: m = set ? month + 1 : 12; break;
            case 2: m = 12; break;
            case -2: m = 1; break;
            case -1: m = set ? month - 1 : 1; break;
            default: return false;
            }
            // Wraps into the neighbouring year; the day does not carry the
            // month on (31 January up is February, not March).
            result = (m + 11) % 12 + 1;
        } else if (group == di) {
            const bool set = item_defined(e.data, di);
            // Taken from the year and month now in the caption, so a jump to the end gives 29 in
            // February 2024 and 28 in February 2023. The lower bound of 1 keeps it a day of the
            // month.
            const int last = std::max(1, tool::date_time::days_in_month(year, month));
            int d = day;
            switch (kind) {
            case 1: d = set ? day + 1 : last; break;
            case 2: d = last; break;
            case -2: d = 1; break;
            case -1: d = set ? day - 1 : 1; break;
            default: return false;
            }
            // The day is set on a date_time and read back, which leaves a day outside the month to
            // date_time's own arithmetic. The base is the first of the month, with year and month
            // forced into range, so a caption with odd numbers still gives a usable start.
            tool::date_time dt(std::max(year, 1), std::clamp(month, 1, 12), 1);
            dt.day(d);
            result = dt.fields().day;
        } else {
            return false;
        }
        // The caption reports the new value as an edit, which is the one change.
        put_item(e.data, group, tool::value(result));
        return true;
    }
    if (code == CHANGE && (e.cmd & ~int(HANDLED)) == CHANGE) {
        // Looked up without creating: a change that comes from anything but the popup's calendar
        // is none of this branch's business and passes on.
        element* p = popup(v, el, false);
        element* cal = p ? p->first_element() : nullptr;
        if (!cal || e.target.get() != cal) return false;
        // From here on the change is the field's: handlers that see the event later find the field
        // as its target and not the calendar inside the popup.
        e.target = el;
        if (!is_readonly(el)) {
            // The picked date is read from the value attribute of the calendar's current cell, in
            // the same text form as the field's own attribute. A read-only field keeps its date.
            if (element* cell = find_first(&v, cal, tool::wchars(u"td:current"), false, false)) {
                date d{0, 0, 0, zone};
                parse_date_attr(d, tool::string(cell->atts.get(ATTR_VALUE)).chars());
                set_date(v, el, d);
            }
        }
        // Reason 0 ends the picking: the popup is asked to close by a posted event, as the
        // calendar is still reporting its change, and the focus returns to the field. With another
        // reason the popup stays open and only the date follows.
        if (e.reason() == 0) {
            post_event(v, p, p, CLOSE_POPUP_REQUEST, 0);
            v.set_focus(el, 0, false);
            forward_focus(v, el, true, 0);
        }
        post_event(v, el, el, CHANGE_CODE, 0);
        e.cmd |= DECLINED;
        return true;
    }
    return false;
}

// --- time

const char* time_ctl::behavior_name() const { return factory_name(_time_ctl_factory, "time"); }

// Worked out anew on each call from the language and the "no-seconds" attribute. The groups built,
// the values written and the values read all depend on it, so they agree only while both stay the
// same.
time_ctl::layout time_ctl::layout_of(element* el) const {
    layout l;
    tool::date_time::time_format_hours hours = tool::date_time::TF_24H;
    tool::date_time::time_format_marker_pos pos = tool::date_time::TF_MARKER_AFTER;
    tool::date_time::time_format(hours, pos, l.am, l.pm, el->get_lang());
    l.h24 = hours == tool::date_time::TF_24H;
    l.marker_first = pos == tool::date_time::TF_MARKER_BEFORE;
    l.seconds = !no_seconds(el);
    // A language without markers of its own still needs two texts to show and to compare with,
    // should the hours be 12-hour ones.
    if (!l.am.length()) l.am = tool::ustring(u"AM");
    if (!l.pm.length()) l.pm = tool::ustring(u"PM");
    return l;
}

// Lays out hour, minute and, unless turned off, second. 12-hour time adds an AM/PM group before or
// after them: with the marker last and no seconds the items are hour, ':', minute, ' ', marker.
tool::value time_ctl::build_groups(element* el) {
    const layout l = layout_of(el);
    tool::value a = tool::value::make_array();
    tool::value marker = tool::value::make_map();
    marker.set_item("type", tool::value(tool::ustring(u"enum")));
    marker.set_item("class", tool::value(tool::ustring(u"ampm")));
    tool::value items = tool::value::make_array();
    items.push(tool::value(l.am));
    items.push(tool::value(l.pm));
    marker.set_item("items", items);
    if (!l.h24 && l.marker_first) {
        a.push(marker);
        a.push(separator(u' '));
    }
    tool::value hour = tool::value::make_map();
    hour.set_item("type", tool::value(tool::ustring(u"integer")));
    hour.set_item("class", tool::value(tool::ustring(u"hour")));
    // In 12-hour time midnight and noon are both written as 12, so 0 isn't a valid entry there.
    hour.set_item("min", tool::value(l.h24 ? 0 : 1));
    hour.set_item("max", tool::value(l.h24 ? 23 : 12));
    hour.set_item("width", tool::value(2));
    a.push(hour);
    a.push(separator(u':'));
    auto sixty = [](const char* cls) {
        tool::value g = tool::value::make_map();
        g.set_item("type", tool::value(tool::ustring(u"integer")));
        g.set_item("class", tool::value(tool::ustring(tool::string(cls))));
        g.set_item("min", tool::value(0));
        g.set_item("max", tool::value(59));
        g.set_item("leading-zero", tool::value(true));
        g.set_item("width", tool::value(2));
        return g;
    };
    a.push(sixty("minute"));
    if (l.seconds) {
        a.push(separator(u':'));
        a.push(sixty("second"));
    }
    if (!l.h24 && !l.marker_first) {
        a.push(separator(u' '));
        a.push(marker);
    }
    return a;
}

// The values for the caption's groups in the order build_groups lays them out, without separators.
// 13:05:09 gives [13, 5, 9] in 24-hour time, [1, 5, 9, PM] with the marker last and [PM, 1, 5, 9]
// with it first.
tool::value time_ctl::caption_values(element* el, const time& t) {
    const layout l = layout_of(el);
    tool::value a = tool::value::make_array();
    const tool::value marker(t.hours < 12 ? l.am : l.pm);
    if (!l.h24 && l.marker_first) a.push(marker);
    // Hours 0 and 12 both leave a remainder of 0 and are shown as 12; the marker tells them apart.
    a.push(tool::value(l.h24 ? t.hours : (t.hours % 12 == 0 ? 12 : t.hours % 12)));
    a.push(tool::value(t.minutes));
    if (l.seconds) a.push(tool::value(t.seconds));
    if (!l.h24 && !l.marker_first) a.push(marker);
    return a;
}

// The reverse of caption_values. A field that can't be read stays -1, which puts the time out of
// range, so callers can tell an unfinished caption from midnight.
void time_ctl::parse_caption(element* el, const tool::value& values, time& t, int* indexes) {
    t = time{-1, -1, -1, 0};
    const layout l = layout_of(el);
    const int first = !l.h24 && l.marker_first ? 1 : 0;
    // Filled in before any early return, so the step handler gets its indexes even from an empty
    // caption. The third is set without seconds too, and may then be the marker's index, so its
    // user has to check for seconds first.
    if (indexes) indexes[0] = first, indexes[1] = first + 1, indexes[2] = first + 2;
    int n = 0;
    if (!list_length(values, n) || n != l.count()) return;
    int* fields[3] = {&t.hours, &t.minutes, &t.seconds};
    const int numbers = l.seconds ? 3 : 2;
    // Reading ends at the first gap, or doesn't start if a leading marker is empty. An hour of 9
    // with an empty minute leaves 9, -1, -1.
    bool stopped = false;
    if (!l.h24 && l.marker_first && list_item(values, 0).is_undefined()) stopped = true;
    for (int k = 0; k < numbers && !stopped; ++k) {
        const tool::value it = list_item(values, first + k);
        if (it.is_undefined()) {
            stopped = true;
            break;
        }
        *fields[k] = it.get_int(0);
    }
    // Without a seconds group a complete time counts as being on the full minute; otherwise its -1
    // would keep it out of range.
    if (!stopped && !l.seconds) t.seconds = 0;
    if (l.h24 || stopped) return;
    const tool::value marker = list_item(values, l.marker_first ? 0 : n - 1);
    // Without its marker a 12-hour time could mean either half of the day, so none of it is kept.
    if (marker.is_undefined()) {
        t = time{-1, -1, -1, 0};
        return;
    }
    if (marker.is_string()) {
        // 12 becomes 0 before the afternoon is added, so 12 AM is 0, 12 PM is 12 and 3 PM is 15.
        if (t.hours == 12) t.hours = 0;
        if (tool::ustring(marker.get_chars()) == l.pm) t.hours += 12;
    }
}

bool time_ctl::read_caption(view& v, element* el, time& t) {
    element* cap = find_caption(el);
    if (!cap) return false;
    tool::value vals;
    cap->get_value(v, vals, 0);
    int n = 0;
    if (!list_length(vals, n)) return false;
    // Read into a separate time, so that t keeps its shift and stays wholly unchanged if the
    // caption is missing or gives no list.
    time r;
    parse_caption(el, vals, r);
    r.shift = t.shift;
    t = r;
    return t.in_range();
}

void time_ctl::build_parts(view& v, element* el) {
    element* kids[3] = {nullptr, nullptr, nullptr};
    int n = 0;
    for (const tool::handle<node>& c : el->children) {
        if (n < 3 && c->is_element()) kids[n] = static_cast<element*>(c.get());
        ++n;
    }
    if (n == 3 && kids[0] && kids[1] && kids[2] && kids[0]->tag == caption_tag() && kids[1]->tag == tag::BUTTON &&
        kids[2]->tag == tag::BUTTON)
        return;
    el->clear(&v);
    tool::handle<element> cap(new element(caption_tag()));
    el->append(cap.get(), &v);
    exclude_from_tabs(cap);
    give_mask(v, cap, build_groups(el));
    for (const char16_t* cls : {u"plus", u"minus"}) {
        tool::handle<element> b(new element(tag::BUTTON));
        b->set_attr(ATTR_CLASS, tool::wchars(cls), nullptr);
        exclude_from_tabs(b);
        el->append(b.get(), &v);
    }
}

// Stores the time and shows it; one out of range is stored as it is and empties the caption.
// Without a caption nothing happens, which is why apply assigns `value` itself.
void time_ctl::set_time(view& v, element* el, const time& t) {
    element* cap = find_caption(el);
    if (!cap) return;
    value = t;
    cap->set_value(v, t.in_range() ? caption_values(el, t) : tool::value(), 0);
}

void time_ctl::apply(view& v, element* el, const time& t) {
    set_time(v, el, t);
    value = t;
    // A refresh is asked for on both sides of the new measurement, as another text in the caption
    // can change the size of the field.
    v.refresh(el, recti());
    el->drop_layout(&v);
    el->commit_measure(v);
    v.refresh(el, recti());
}

bool time_ctl::attach(view& v, element* el) {
    zone = get_time_zone_shift(v, el);
    value = time{-1, -1, -1, zone};
    build_parts(v, el);
    const tool::ustring attr = el->atts.get(ATTR_VALUE);
    if (attr.length()) {
        time t{-1, -1, -1, zone};
        const bool ok = parse_time_attr(t, tool::string(attr).chars());
        // The outcome is kept even if the attribute doesn't parse, but only a good time is written
        // to the caption. A failed one leaves the groups empty.
        value = t;
        if (ok) set_time(v, el, t);
    }
    v.add_to_update(el, CHANGE_DIMENSION);
    return true;
}

bool time_ctl::set_value(view& v, element* el, const tool::value& val) {
    time t{-1, -1, -1, zone};
    if (val.is_string()) parse_time_attr(t, tool::string(val.get_chars()).chars());
    else if (val.type() == tool::value::T_DATE) time_from_date_time(t, val.to_utc_date_time(), zone);
    // A text that doesn't parse, or a value of another type, leaves the time out of range, so the
    // caption is emptied. The call still reports success.
    apply(v, el, t);
    return true;
}

bool time_ctl::get_value(view&, element* el, tool::value& out) {
    // An empty time has no value (a time built from its -1 fields would be submitted).
    if (!value.in_range()) {
        out = tool::value();
        return true;
    }
    // A value needs a full date, so the time is set on the current day as seen in the field's
    // zone. Near midnight that can differ from the UTC day.
    date today{0, 0, 0, zone};
    date_from_date_time(today, utc_clock(), zone);
    time t = value;
    t.shift = zone;
    // The flags say which parts of the value count: there is no date flag, and the seconds flag is
    // left out if the field shows no seconds.
    const unsigned units = tool::date_time::DT_UTC | tool::date_time::DT_HAS_TIME |
                           (no_seconds(el) ? 0u : unsigned(tool::date_time::DT_HAS_SECONDS));
    out = tool::value::make_date(to_date_time(today, t).ticks, units);
    return true;
}

bool time_ctl::is_empty(view&, element*, bool& empty) {
    empty = !value.in_range();
    return true;
}

bool time_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value*, size_t argc,
                                tool::value& retval) {
    if (argc || name != tool::chars("now")) return false;
    time t{-1, -1, -1, get_time_zone_shift(v, el)};
    set_now(t);
    apply(v, el, t);
    retval = tool::value(true);
    return true;
}

void time_ctl::on_lang_change(view& v, element* el) {
    // The new language may switch between 12-hour and 24-hour time or move the marker, so the
    // caption is built anew and the kept time written in the new layout.
    const time kept = value;
    el->clear(&v);
    build_parts(v, el);
    set_time(v, el, kept);
    v.add_to_update(el, CHANGE_MODEL);
}

void time_ctl::select_default_group(view& v, element* el) {
    static const unsigned attr = gool::name::symbol("default-group");
    const tool::ustring cls = el->atts.get(attr);
    // A group that is already current is left alone, so focus coming back doesn't move the user's
    // place.
    if (!cls.length() || find_first(&v, el, tool::wchars(u"span:current"), false, false)) return;
    element* cap = find_caption(el);
    if (!cap) return;
    int index = 0;
    for (const tool::handle<node>& n : cap->children) {
        if (!n->is_element()) continue;
        element* s = static_cast<element*>(n.get());
        const tool::ustring c = s->atts.get(ATTR_CLASS);
        // Compares only the start of the class, so a default group of "min" finds "minute", and
        // "hour" also finds a span with further classes after it. The first match wins.
        if (c.length() >= cls.length() && tool::wchars(c.chars().start, cls.length()) == cls.chars()) {
            // The group's index: its span's place among the caption's elements.
            const tool::value arg(index);
            tool::value ret;
            v.call_behavior_method(cap, tool::chars("selectGroup"), &arg, 1, ret);
            return;
        }
        ++index;
    }
}

// Acts for the caption as in the date field, but the default group is selected before the caption
// hears of the focus, so it gets the focus with a group already chosen.
void time_ctl::forward_focus(view& v, element* el, bool gained, uint32_t cause) {
    tool::handle<element> cap(find_caption(el));
    if (!cap) return;
    if (gained) cap->state |= CURRENT;
    else cap->state &= ~CURRENT;
    if (gained) select_default_group(v, el);
    event_focus e(el, nullptr, gained ? FOCUS_IN : FOCUS_OUT, cause, 0);
    cap->on(v, e);
}

bool time_ctl::on(view& v, element* el, event_mouse& e) {
    const int cmd = e.cmd & ~int(HANDLED);
    if (cmd != MOUSE_DOWN && cmd != MOUSE_DCLICK) return false;
    element* t = e.target.get();
    if (!t || !t->belongs_to(el, true)) return false;
    tool::handle<element> hold(el);
    // Any press within the field focuses it, also one on a button or on a group's span. Only a
    // press on the caption itself goes on to forward the focus once more.
    v.set_focus(el, 1, false);
    element* cap = find_caption(el);
    if (!cap || t != cap) return false;
    forward_focus(v, el, true, 1);
    return true;
}

bool time_ctl::on(view& v, element* el, event_focus& e) {
    // Only focus of the field itself counts; events that come up from its parts are left alone.
    if (e.is_sinking() || e.target.get() != el) return false;
    switch (e.event_code()) {
    case FOCUS_OUT: forward_focus(v, el, false, e.cause); return true;
    case FOCUS_IN: forward_focus(v, el, true, e.cause); return true;
    default: return false;
    }
}

bool time_ctl::on(view& v, element* el, event_key& e) {
    if (e.is_sinking()) return false;
    tool::handle<element> cap(find_caption(el));
    if (!cap) return false;
    tool::handle<element> hold(el);
    element* target = e.target.get();
    // A key aimed at the caption has already been there on its way up, so only other keys are
    // handed over.
    if (!target || !target->belongs_to(cap, true)) cap->on(v, e);
    // Starts out empty, so `value` doesn't keep an old time when the caption can't be read. The
    // key is reported as not taken in any case, and handlers further up still see it.
    time t{-1, -1, -1, zone};
    read_caption(v, el, t);
    v.refresh(el, recti());
    el->drop_styles(&v);
    value = t;
    v.refresh(el, recti());
    return false;
}

bool time_ctl::on(view& v, element* el, event_command& e) {
    element* cap = find_caption(el);
    return cap ? cap->on(v, e) : false;
}

bool time_ctl::on(view& v, element* el, event_behavior& e) {
    tool::handle<element> hold(el);
    element* cap = find_caption(el);
    const int code = e.event_code();
    if (e.cmd == (int(EDIT_INPUT) | int(SINKING)) && cap && e.target.get() == cap) {
        time t{-1, -1, -1, zone};
        read_caption(v, el, t);
        value = t;
        // The caption's event ends here and one from the field takes its place with the same
        // reason. Its target is the field, so it isn't caught by the test above again.
        post_event(v, el, el, EDIT_INPUT, e.reason());
        return true;
    }
    if (e.is_sinking()) return false;
    if (code == MASKED_STEP_REQUEST && cap && e.target.get() == cap) {
        time t;
        int idx[3];
        parse_caption(el, e.data, t, idx);
        const bool seconds = !no_seconds(el);
        const int group = int(e.reason() & 0xFFFF), kind = int16_t(e.reason() >> 16);
        // Steps are worked out on a date_time with a fixed day, which is thrown away afterwards.
        // Missing fields count as 0, so stepping the hour up in an empty 24-hour field shows
        // 1:00:00.
        tool::date_time dt(2000, 1, 1, std::max(t.hours, 0), std::max(t.minutes, 0), std::max(t.seconds, 0));
        // Applies one step to a single field through the setter it is given: 1 and -1 move by one,
        // 2 goes to the last value and -2 to 0. Another kind gives false and changes nothing.
        auto step = [&](int now, int last, void (tool::date_time::*set)(int)) {
            switch (kind) {
            case 1: (dt.*set)(now + 1); return true;
            case 2: (dt.*set)(last); return true;
            case -2: (dt.*set)(0); return true;
            case -1: (dt.*set)(now - 1); return true;
            default: return false;
            }
        };
        const tool::date_time::datetime_s f0 = dt.fields();
        bool ok = false;
        if (group == idx[0]) ok = step(f0.hours, 23, &tool::date_time::hours);
        else if (group == idx[1]) ok = step(f0.minutes, 59, &tool::date_time::minutes);
        else if (group == idx[2] && seconds) ok = step(f0.seconds, 59, &tool::date_time::seconds);
        // A group that has no step here, such as the AM/PM marker, is left to the caption.
        if (!ok) return false;
        const tool::date_time::datetime_s f = dt.fields();
        // The whole list is replaced, unlike in the date field, where one item is. The marker thus
        // follows the hour: 11 AM stepped up becomes 12 PM.
        e.data = caption_values(el, time{f.hours, f.minutes, f.seconds, zone});
        return true;
    }
    if (code == BUTTON_PRESS) {
        element* t = e.target.get();
        int k = 0;
        element* kids[3] = {nullptr, nullptr, nullptr};
        // The buttons are known by their place: the second child element steps up and the third
        // steps down, as build_parts lays them out.
        for (const tool::handle<node>& n : el->children)
            if (n->is_element() && k < 3) kids[k++] = static_cast<element*>(n.get());
        if (!cap || !t) return false;
        unsigned key = 0;
        if (kids[2] && t == kids[2] && kids[2]->tag == tag::BUTTON) key = KEY_DOWN_ARROW;
        else if (kids[1] && t == kids[1]) key = KEY_UP_ARROW;
        if (!key) return false;
        // A button presses on the mouse's way down, before the field takes
        // the focus that selects its default group: select it here.
        select_default_group(v, el);
        // The press is turned into an arrow key for the caption, so buttons and keyboard share one
        // way of stepping. alts is cleared, so no modifier changes what the key does.
        event_key down(cap, KEY_DOWN, key);
        down.alts = 0;
        tool::handle<element> c(cap);
        const bool r = c->on(v, down);
        // The caption may have changed while it handled the key, so the time is read back before
        // the result is returned.
        time now{-1, -1, -1, zone};
        read_caption(v, el, now);
        value = now;
        return r;
    }
    return false;
}

// "calendar" first, then the inputs that pop one up and the time input.
void init_datetime() {
    init_calendar();
    // The globals are set before the factories are registered, so a behavior made through the
    // registry finds its name there.
    _date_ctl_factory = new date_ctl_factory();
    _time_ctl_factory = new time_ctl_factory();
    ctl_factory::add(_date_ctl_factory.get());
    ctl_factory::add(_time_ctl_factory.get());
}

} // namespace html::behavior
