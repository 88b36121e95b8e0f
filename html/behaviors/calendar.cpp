// The host API header first: its type of the factory name is not the macro.
#include "html/behaviors/calendar.h"
#include "sdk/eom_passport.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "html/behaviors/time_zone.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/iterators.h"
#include "html/dom/insert_html.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "html/view/key_names.h"

namespace html::behavior {

// Draws a calendar as HTML inside its element and lets mouse, keys and script pick a date at four
// zoom levels: days, months, years and decades. The control holds the current date, the level and
// one view object per level. A view renders its grid, finds cells by their "value" attribute and
// writes picks back to the control's current date. Input goes to the active view, which redraws
// when the date leaves the grid and then selects, in that order, because selection finds just the
// cells already drawn. Level changes travel as a posted CALENDAR_MODE_STEP event that the control
// handles itself.
tool::handle<calendar_ctl_factory> _calendar_ctl_factory;

namespace {

// The selected cell is marked by this element state rather than by a class, so rewriting a cell's
// class leaves the selection as it was.
constexpr uint64_t CURRENT = element::STATE_CURRENT;
// The first code follows a redraw of the grid or a change of level; the second reports a picked
// date and carries the reason given to select.
constexpr int STATE_CHANGE_CODE = 149, CHANGE_CODE = 6;
constexpr unsigned SHIFT = 2;

unsigned tag_symbol(const char* name) { return tag::symbol(tool::chars(name), false); }
unsigned caption_tag() {
    static const unsigned t = tag_symbol("caption");
    return t;
}
unsigned tbody_tag() {
    static const unsigned t = tag_symbol("tbody");
    return t;
}

tool::ustring text_of(const byte_buffer& b) {
    return tool::ustring(tool::bytes(b.begin(), size_t(b.length())));
}

int child_element_count(element* e) {
    int n = 0;
    for (const tool::handle<node>& c : e->children) n += c->is_element() ? 1 : 0;
    return n;
}

bool is_td(const element* e) { return e->tag_id() == tag::TD; }

// The selection is read back from the document, not from a field of the view. Null when no TD
// carries the state, as right after the content is replaced.
element* current_cell(element* calendar) {
    return find_element_below(calendar, [](element* e) { return is_td(e) && (e->state & CURRENT); });
}

// The TD whose "value" is the text (ASCII).
element* cell_by_value(element* calendar, tool::chars value) {
    // Lengths are compared first, then each char is widened to one UTF-16 unit, which is why the
    // text must be ASCII. The match is exact, so the text has to be written the way render wrote
    // the attribute.
    return find_element_below(calendar, [value](element* e) {
        if (!is_td(e)) return false;
        tool::ustring v;
        if (!e->atts.get(ATTR_VALUE, v) || size_t(v.length()) != value.length) return false;
        for (size_t i = 0; i < value.length; ++i)
            if (v.chars()[i] != char16_t(value[i])) return false;
        return true;
    });
}

element* tbody_of(element* calendar) {
    return find_element_below(calendar, [](element* e) { return e->tag_id() == tbody_tag(); });
}

bool is_right_to_left(element* el) {
    const style* st = el->get_style();
    return st && st->is_right_to_left();
}

// The cell's "value" read into a date of the calendar's zone.
date cell_date(element* cell, long long zone) {
    // The zone is set before parsing and stays with the date, so that a date read from a cell can
    // replace the control's current one.
    date d{0, 0, 0, zone};
    parse_date_attr(d, tool::string(cell->atts.get(ATTR_VALUE)).chars());
    return d;
}

date today_in(long long zone) {
    date t{0, 0, 0, zone};
    set_today(t);
    return t;
}

// Packs a date into one number that sorts like the date: 15 March 2024 gives 20240315, which is
// below 1 April's 20240401.
long long day_key(int y, int m, int d) { return (long long)y * 10000 + m * 100 + d; }

int utc_year() { return utc_clock().fields().year; }

// Replaces the calendar's content with the view's markup of the date
// (today's when the date is not valid).
void show(view& v, element* calendar, time_view& tv, const date& d) {
    byte_buffer out;
    // The UTF-8 byte order mark goes in front of the markup, so the bytes declare their own
    // encoding to whoever parses them.
    out.push(tool::bytes((const unsigned char*)"\xEF\xBB\xBF", 3));
    // The views compute grids from these fields, so an invalid date is swapped for today's in the
    // same zone. The control's current date is not changed here.
    const date shown = is_valid_date(d) ? d : today_in(d.shift);
    tv.render(v, calendar, shown, out);
    tool::handle<element> el(calendar);
    const document* doc = calendar->doc();
    v.set_element_html(el, tool::bytes(out.begin(), size_t(out.length())), SE_REPLACE_CONTENT,
                       doc ? doc->base_url() : tool::string());
}

// The navigation divs are told apart by class, not by place. Right-to-left swaps their order, and
// on_click still pages backwards for "prev" and forwards for "next".
void caption(element* calendar, time_view& tv, byte_buffer& out, const date& d) {
    const bool rtl = is_right_to_left(calendar);
    append(out, "<caption>");
    append(out, rtl ? "<div.next.nav></div>" : "<div.prev.nav></div>");
    tv.render_caption(calendar, out, d);
    append(out, rtl ? "<div.prev.nav></div>" : "<div.next.nav></div>");
    append(out, "</caption>");
}

// The date div carries the class "today", which the mouse handler looks for. It stands outside the
// table and the caption, so find_cell returns null for it, and the handler relies on that.
void footer(element* calendar, byte_buffer& out, long long zone) {
    const date t = today_in(zone);
    // The label ends in ":" only when it says something: an empty caption
    // leaves an empty label (hidden), not a lone ":".
    append(out, "<footer><label>");
    const tool::ustring label = get_today_caption();
    if (!label.is_empty()) {
        append_html_escaped(out, label);
        append(out, ":");
    }
    append(out, "</label><div.today>");
    append_html_escaped(out, tool::date_time(t.year, t.month, t.day)
                                 .default_format(false, tool::date_time::DT_HAS_DATE, calendar->get_lang()));
    append(out, "</div></footer>");
}

// Twelve cells in three rows of four; cell(i) writes the i-th.
template <typename F> void grid_3x4(byte_buffer& out, F cell) {
    // The index runs row by row: row 2, column 3 is 2 * 4 + 3 = 11, the last cell. The year and
    // century views mark cells 0 and 11 as belonging to the neighbouring range.
    append(out, "<table><tbody>");
    for (int r = 0; r < 3; ++r) {
        append(out, "<tr>");
        for (int c = 0; c < 4; ++c) cell(r * 4 + c);
        append(out, "</tr>");
    }
    append(out, "</tbody></table>");
}

} // namespace

// --- time_view

void time_view::cell_value(byte_buffer& out, const date& d) const { append_date_value(out, d.year, d.month, d.day); }

// The plain way to show another date: rebuild all the markup. The day view overrides this and
// rewrites its cells in place.
void time_view::update(view& v, element* calendar, const date& d) { show(v, calendar, *this, d); }

// Moves the CURRENT state to the cell of the date and makes it the control's date. The date is
// stored even when no drawn cell matches, but then nothing is marked and no change is reported.
// Callers therefore update the grid first when the date may lie outside it. Reason -1 selects
// silently; otherwise 0 stands for a click, 1 for a key, and 2 for the wheel, the navigation divs,
// "today" and script steps.
void time_view::select(view& v, element* calendar, const date& d, int reason) {
    if (tool::handle<element> old = current_cell(calendar)) old->state_off(v, CURRENT);
    parent->current = d;
    byte_buffer value;
    cell_value(value, d);
    tool::handle<element> cell = cell_by_value(calendar, tool::chars((const char*)value.begin(), size_t(value.length())));
    if (!cell) return;
    cell->state_on(v, CURRENT);
    if (reason != -1) parent->notify_change(v, calendar, reason);
}

// Shifts the current date by years or by one month, redraws and selects. A single carry is enough
// since callers pass at most one month: December + 1 gives month 13, which becomes January of the
// next year.
void time_view::page_to(view& v, element* calendar, int years, int months, int reason) {
    date& d = parent->current;
    d.year += years;
    d.month += months;
    if (d.month < 1) {
        d.month = 12;
        --d.year;
    } else if (d.month > 12) {
        d.month = 1;
        ++d.year;
    }
    // d refers to the control's own date, which code run by the update could change; the copy
    // gives update and select the same date.
    const date now = d;
    update(v, calendar, now);
    select(v, calendar, now, reason);
}

bool time_view::on_click(view& v, element* calendar, element* cell, event_mouse& e, int reason) {
    element* target = e.target.get();
    // Tested before the caption, because the navigation divs lie inside it: find_cell hands over
    // the caption for them, and the caption branch would change the level instead of paging.
    if (target && target->is_of_class("nav")) {
        if (target->is_of_class("prev")) {
            page(v, calendar, -1, 2);
            return true;
        }
        if (target->is_of_class("next")) {
            page(v, calendar, 1, 2);
            return true;
        }
    }
    if (cell->is_of_class(cell_class())) {
        const date d = cell_date(cell, parent->current.shift);
        // Seven columns identify the day view, where a click is the final pick and is reported. In
        // the coarser views a click just narrows the choice, so it selects silently and goes one
        // level down.
        if (row_length() == 7) {
            select(v, calendar, d, reason);
        } else {
            parent->current = d;
            select(v, calendar, d, -1);
            parent->go_down(v, calendar);
        }
        return true;
    }
    if (cell->tag_id() == caption_tag()) {
        // Cells of class "decade" belong to the century view, the top level, which has nothing
        // above it to go to.
        if (!strcmp(cell_class(), "decade")) return false;
        // In the day view a click on the year skips the month view and goes up two levels, from
        // days (0) to years (2). The target's parent is checked too, since the click may land on
        // an element inside the year div.
        const bool year = row_length() == 7 && target &&
                          (target->is_of_class("year") ||
                           (target->parent_element() && target->parent_element()->is_of_class("year")));
        parent->go_up(v, calendar, year ? 2 : 1);
        return true;
    }
    return false;
}

// Serves the press and the drag after it, so the selection follows the pointer. Weekday headings
// and the caption lack the cell class and are ignored.
void time_view::on_drag(view& v, element* calendar, element* cell, int reason) {
    if (cell->is_of_class(cell_class())) select(v, calendar, cell_date(cell, parent->current.shift), reason);
}

// --- day view

void day_view::render_caption(element* calendar, byte_buffer& out, const date& d) {
    // The classes matter elsewhere: update finds both divs through "div.button.month" and
    // "div.button.year", on_click looks for "year", and the wheel handler looks for "month".
    append(out, "<div .month .button month=");
    append_int(out, d.month);
    append(out, " >");
    append_html_escaped(out, month_caption_name(d, calendar->get_lang()));
    append(out, "</div><div .year .button>");
    append_int(out, d.year);
    append(out, "</div>");
}

// Writes a heading row and six rows of seven days, 42 cells starting at first_grid_day, so days of
// the neighbouring months fill the edges. The heading row sits in the same tbody, which update
// counts on.
void day_view::render(view& v, element* calendar, const date& d, byte_buffer& out) {
    caption(calendar, *this, out, d);
    const tool::ustring lang = calendar->get_lang();
    const int first = first_day_of_week_for(calendar);
    append(out, "<table><tbody><tr>");
    // Abbreviated names where the language has short ones; where they are
    // words (Arabic, Hebrew) they do not fit a day's column, and the narrow
    // names (a letter or two) head the columns instead.
    tool::ustring names[7];
    bool long_names = false;
    for (int i = 0; i < 7; ++i) {
        names[i] = tool::date_time::week_day_name((first + i) % 7, 3, lang);
        // One name of more than four characters switches all seven headings to the narrow form, so
        // the row stays uniform.
        long_names = long_names || names[i].length() > 4;
    }
    for (int i = 0; i < 7; ++i) {
        append(out, "<th .weekday>");
        append_html_escaped(out, long_names ? tool::date_time::week_day_name((first + i) % 7, 1, lang) : names[i]);
        append(out, "</th>");
    }
    append(out, "</tr>");
    // Today is taken in the zone of the date shown, so the "today" and "past" marks follow the
    // calendar's zone.
    const date t = today_in(d.shift);
    const long long today = day_key(t.year, t.month, t.day);
    tool::date_time cell = first_grid_day(calendar, d);
    for (int r = 0; r < 6; ++r) {
        append(out, "<tr>");
        // The cell date lives outside both loops and advances with each column, so a row goes on
        // from the day after the last cell of the row before.
        for (int c = 0; c < 7; ++c, cell.ticks += tool::date_time::TICKS_PER_DAY) {
            const tool::date_time::datetime_s f = cell.fields();
            append(out, "<td .day");
            // Day numbers 5 and 6 are marked whichever column they fall in, since the first column
            // depends on first_day_of_week_for.
            if (f.day_of_week > 4) append(out, " .off");
            const long long k = day_key(f.year, f.month, f.day);
            if (k == today) append(out, " .today");
            else if (k < today) append(out, " .past");
            // Cells run in date order, so each day of the shown month overwrites last_day and the
            // month's final day remains: 29 for February 2024. go_last depends on it.
            if (f.year != d.year || f.month != d.month) append(out, " .other-month");
            else last_day = f.day;
            append(out, " value=");
            append_date_value(out, f.year, f.month, f.day);
            append(out, " >");
            append_int(out, f.day);
            append(out, "</td>");
        }
        append(out, "</tr>");
    }
    append(out, "</tbody></table>");
    footer(calendar, out, d.shift);
}

// Rewrites the caption, the values, texts and classes of the existing cells instead of replacing
// the markup, so the elements survive. The weekday headings are left alone. The CURRENT state
// stays on its old cell until the select that callers make next moves it.
void day_view::update(view& v, element* calendar, const date& d) {
    tool::date_time cell = first_grid_day(calendar, d);
    // Holds the calendar element while the changes below and the event at the end run.
    tool::handle<element> holder(calendar);
    auto put_text = [&](const char16_t* selector, const tool::ustring& text) {
        if (element* e = find_first(&v, calendar, tool::wchars(selector), false, false)) e->set_text(&v, text.chars());
    };
    put_text(u"div.button.month", month_caption_name(d, calendar->get_lang()));
    byte_buffer b;
    append_int(b, d.year);
    put_text(u"div.button.year", text_of(b));

    const date t = today_in(d.shift);
    const long long today = day_key(t.year, t.month, t.day);
    // Cleared first, so that a length left from the previous month cannot remain; the loop fills
    // it in again.
    last_day = 0;
    element* body = tbody_of(calendar);
    int row_index = 0;
    // With no tbody the loop runs over an empty slice, and just the caption is updated.
    for (const tool::handle<node>& rn : body ? body->children.items() : tool::slice<tool::handle<node>>()) {
        if (!rn->is_element()) continue;
        if (row_index++ == 0) continue; // the weekday names
        // The counter has already been raised for this row: the headings leave it at 1 and the six
        // day rows see 2 to 7, so an eighth row ends the loop.
        if (row_index > 7) break;
        element* row = static_cast<element*>(rn.get());
        // A row with fewer than six element children is not taken for a week row, and the pass
        // stops there.
        if (child_element_count(row) < 6) break;
        for (const tool::handle<node>& cn : row->children) {
            if (!cn->is_element()) continue;
            element* c = static_cast<element*>(cn.get());
            const tool::date_time::datetime_s f = cell.fields();
            b.clear();
            append_date_value(b, f.year, f.month, f.day);
            c->set_attr(ATTR_VALUE, text_of(b).chars(), &v);
            b.clear();
            append_int(b, f.day);
            c->set_text(&v, text_of(b).chars());
            b.clear();
            append(b, "day");
            if (f.day_of_week > 4) append(b, " off");
            const long long k = day_key(f.year, f.month, f.day);
            if (k == today) append(b, " today");
            else if (k < today) append(b, " past");
            if (f.year != d.year || f.month != d.month) append(b, " other-month");
            else last_day = f.day;
            const tool::ustring cls = text_of(b);
            // The class is written only when it differs, which spares attribute changes on cells
            // that look the same in both months.
            if (!(c->atts.get(ATTR_CLASS) == cls)) c->set_attr(ATTR_CLASS, cls.chars(), &v);
            // Advances per element child, not per node, so text nodes between cells do not skip a
            // day.
            cell.ticks += tool::date_time::TICKS_PER_DAY;
        }
    }
    // Sent rather than posted, so the notice goes out before update returns, when all cells
    // already carry their new values but the new selection is not yet made.
    event_behavior e(calendar, calendar, STATE_CHANGE_CODE, 0);
    v.send_behavior_event(e);
}

void day_view::go_first(view& v, element* calendar, int reason) {
    date d = parent->current;
    d.day = 1;
    select(v, calendar, d, reason);
}

void day_view::go_last(view& v, element* calendar, int reason) {
    date d = parent->current;
    // Uses the month length that the latest render or update recorded, so the grid must show the
    // current month.
    d.day = last_day;
    select(v, calendar, d, reason);
}

void day_view::move(view& v, element* calendar, int n, int reason) {
    const date cur = parent->current;
    tool::date_time dt(cur.year, cur.month, cur.day);
    // The day may fall outside the month and is normalised by the date: 30 January + 7 asks for
    // day 37 and gives 6 February.
    dt.day(cur.day + n);
    const tool::date_time::datetime_s f = dt.fields();
    const date to{f.year, f.month, f.day, cur.shift};
    // The grid changes with the month even when the target day is already visible at its edge. The
    // current date is stored before the update, so a handler of the event that update sends reads
    // the new one.
    if (f.month != cur.month || f.year != cur.year) {
        parent->current = to;
        update(v, calendar, to);
    }
    select(v, calendar, to, reason);
}

// Just the sign of n counts; one call moves one month, whatever the size of n.
void day_view::page(view& v, element* calendar, int n, int reason) { page_to(v, calendar, 0, n < 0 ? -1 : 1, reason); }

void day_view::big_page(view& v, element* calendar, int n, int reason) {
    page_to(v, calendar, n < 0 ? -1 : 1, 0, reason);
}

// --- month view

void month_view::cell_value(byte_buffer& out, const date& d) const { append_date_value(out, d.year, d.month, 1); }

void month_view::render_caption(element*, byte_buffer& out, const date& d) {
    append(out, "<div .year .button>");
    append_int(out, d.year);
    append(out, "</div>");
}

void month_view::render(view& v, element* calendar, const date& d, byte_buffer& out) {
    caption(calendar, *this, out, d);
    const tool::ustring lang = calendar->get_lang();
    const tool::date_time::datetime_s now = utc_clock().fields();
    grid_3x4(out, [&](int i) {
        append(out, "<td .month");
        // Cells are numbered from 0 and months from 1, hence i + 1 here and in the value below.
        if (now.year == d.year && now.month == i + 1) append(out, " .today");
        append(out, " value=");
        append_date_value(out, d.year, i + 1, 1);
        append(out, " >");
        append_html_escaped(out, tool::date_time(d.year, i + 1, 1).locale_format(u"MMM", lang));
        append(out, "</td>");
    });
    footer(calendar, out, d.shift);
}

// Takes the date from the first cell drawn, January, and so the day becomes 1. go_last does the
// same with December.
void month_view::go_first(view& v, element* calendar, int reason) {
    element* body = tbody_of(calendar);
    element* row = body ? body->first_element() : nullptr;
    if (element* cell = row ? row->first_element() : nullptr)
        select(v, calendar, cell_date(cell, parent->current.shift), reason);
}

void month_view::go_last(view& v, element* calendar, int reason) {
    element* body = tbody_of(calendar);
    element* row = body ? body->last_element() : nullptr;
    if (element* cell = row ? row->last_element() : nullptr)
        select(v, calendar, cell_date(cell, parent->current.shift), reason);
}

void month_view::move(view& v, element* calendar, int n, int reason) {
    date cur = parent->current;
    // An all-zero date would give the arithmetic nothing to start from, so the clock's date is
    // used. The zone shift is put back afterwards because the conversion was called with 0.
    if (!cur.year && !cur.month && !cur.day) date_from_date_time(cur, utc_clock(), 0), cur.shift = parent->current.shift;
    // Whole years first, so that any step lands on a month 1..12.
    long long total = (long long)cur.year * 12 + (cur.month - 1) + n;
    // Division rounds towards minus infinity, so the month stays in 1 to 12. February 2024 with n
    // = -4 gives 24285, so year 2023 and month 24285 - 24276 + 1 = 10, October. A total of -1
    // gives year -1, month 12.
    long long y = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int m = int(total - y * 12) + 1;
    const tool::date_time dt(int(y), m, cur.day);
    const tool::date_time::datetime_s f = dt.fields();
    const date to{f.year, f.month, f.day, cur.shift};
    // The twelve cells cover exactly one year, so a move within it needs no redraw.
    if (to.year != cur.year) {
        parent->current = to;
        update(v, calendar, to);
    }
    select(v, calendar, to, reason);
}

void month_view::page(view& v, element* calendar, int n, int reason) {
    page_to(v, calendar, n < 0 ? -1 : 1, 0, reason);
}

void month_view::big_page(view& v, element* calendar, int n, int reason) { page(v, calendar, n, reason); }

// --- year and century views

template <int STEP> void year_switcher<STEP>::move(view& v, element* calendar, int n, int reason) {
    element* cur = current_cell(calendar);
    element* body = tbody_of(calendar);
    element *tl = nullptr, *tr = nullptr, *bl = nullptr, *br = nullptr;
    if (body) {
        // The corners are read before any update, since rebuilding the markup replaces these
        // cells.
        if (element* first = body->first_element()) tl = first->first_element(), tr = first->last_element();
        if (element* last = body->last_element()) bl = last->first_element(), br = last->last_element();
    }
    date& d = parent->current;
    const int year = d.year;
    const int first = first_cell(year);
    long long c = (long long)year + (long long)n * STEP;
    // The cells of the century view keep the year's last digit: compare decades.
    const long long cell_year = STEP == 1 ? c : c - (year % 10);
    d.year = int(c);
    const bool outside = cell_year < first || cell_year > first + 11 * STEP;
    // The range test alone misses the corners, as it works from the year and not from the drawn
    // grid. With 2019 to 2030 drawn and 2030 current, first_cell already points to the next grid,
    // so 2031 seems to be inside; the corner test forces the redraw.
    if (outside || (cur && cur == tl && n < 0) || (cur && cur == br && n > 0)) {
        // Down from the first corner or up from the last one leads into the grid already meant, so
        // no column correction applies there.
        if ((cur != tl && n > 1) || (n < -1 && cur != br)) {
            // A row step into the neighbouring grid, whose cells start ten
            // steps away: keep the column.
            c += n >= 1 ? -2 * STEP : 2 * STEP;
            d.year = int(c);
        }
        // Here the corrected year is itself a corner, and drawing from it would bring back the old
        // grid. Down from 2027 gives 2031, corrected to 2029; the grid is drawn for 2029 + 4 =
        // 2033 instead, and 2029 is then selected as its first cell.
        if ((n > 1 && cur && cur == bl) || (n < -1 && cur && cur == tr)) {
            date shown = d;
            shown.year = int(c + (long long)n * STEP);
            update(v, calendar, shown);
        } else {
            const date now = d;
            update(v, calendar, now);
        }
    }
    const date now = d;
    select(v, calendar, now, reason);
}

// The member is defined in this file, so both step sizes are instantiated here for the year and
// the century view to link against.
template class year_switcher<1>;
template class year_switcher<10>;

void year_view::render_caption(element*, byte_buffer& out, const date& d) {
    const int f = first_cell(d.year);
    append(out, "<div .decade .button>");
    append_int(out, f);
    append(out, "-");
    append_int(out, f + 11);
    append(out, "</div>");
}

void year_view::render(view& v, element* calendar, const date& d, byte_buffer& out) {
    caption(calendar, *this, out, d);
    const int f = first_cell(d.year);
    const int this_year = utc_year();
    // Every cell shares the first cell's normalisation of month and day.
    const tool::date_time::datetime_s fields = tool::date_time(f, d.month, d.day).fields();
    grid_3x4(out, [&](int i) {
        const int y = fields.year + i;
        append(out, "<td .year");
        if (y == this_year) append(out, " .today");
        if (i == 0 || i == 11) append(out, " .other-year");
        append(out, " value=");
        // Each cell carries a month and day besides its year, so a pick changes the year and keeps
        // the rest: from 17 May 2024, the 2021 cell gives 17 May 2021.
        append_date_value(out, y, fields.month, fields.day);
        append(out, " >");
        append_int(out, y);
        append(out, "</td>");
    });
    footer(calendar, out, d.shift);
}

void year_view::go_first(view& v, element* calendar, int reason) {
    date d = parent->current;
    // Home goes to the first year of the decade, not to the leading "other-year" cell: 2024
    // becomes 2020. End, below, gives 2024 - 4 + 9 = 2029.
    d.year = d.year / 10 * 10;
    select(v, calendar, d, reason);
}

void year_view::go_last(view& v, element* calendar, int reason) {
    date d = parent->current;
    d.year = d.year - d.year % 10 + 9;
    select(v, calendar, d, reason);
}

// A page is a decade here, again by the sign of n alone; big_page does the same.
void year_view::page(view& v, element* calendar, int n, int reason) { page_to(v, calendar, n < 0 ? -10 : 10, 0, reason); }

void year_view::big_page(view& v, element* calendar, int n, int reason) { page(v, calendar, n, reason); }

void century_view::render_caption(element*, byte_buffer& out, const date& d) {
    // For 2024 the century starts at 2000 and the caption reads 1990-2100, from the first cell's
    // decade to the start of the last one.
    const int c = d.year / 100 * 100;
    append(out, "<div .century .button>");
    append_int(out, c - 10);
    append(out, "-");
    append_int(out, c + 100);
    append(out, "</div>");
}

void century_view::render(view& v, element* calendar, const date& d, byte_buffer& out) {
    caption(calendar, *this, out, d);
    const int first = first_cell(d.year);
    // Every value carries the current year's last digit, because select looks for the exact year:
    // with 2024 current, the cell reading 1990-1999 holds 1994. The caption of the cell still
    // shows the full decade.
    const int digit = d.year % 10;
    const int this_year = utc_year();
    grid_3x4(out, [&](int i) {
        const int y = first + i * 10;
        append(out, "<td .decade");
        if (y == this_year) append(out, " .today");
        if (i == 0 || i == 11) append(out, " .other-decade");
        append(out, " value=");
        append_date_value(out, y + digit, d.month, d.day);
        append(out, " >");
        append_int(out, y);
        append(out, "-<br>");
        append_int(out, y + 9);
        append(out, "</td>");
    });
    footer(calendar, out, d.shift);
}

// Home and End keep the year's last digit, the one every cell carries, so
// that they land on a cell of the grid shown.
void century_view::go_first(view& v, element* calendar, int reason) {
    date d = parent->current;
    d.year = d.year / 100 * 100 + d.year % 10;
    select(v, calendar, d, reason);
}

void century_view::go_last(view& v, element* calendar, int reason) {
    date d = parent->current;
    // 2024 becomes 2000 + 90 + 4 = 2094; go_first gives 2004.
    d.year = d.year / 100 * 100 + 90 + d.year % 10;
    select(v, calendar, d, reason);
}

void century_view::page(view& v, element* calendar, int n, int reason) {
    page_to(v, calendar, n < 0 ? -100 : 100, 0, reason);
}

void century_view::big_page(view& v, element* calendar, int n, int reason) { page(v, calendar, n, reason); }

// --- calendar_ctl

calendar_ctl::~calendar_ctl() = default;

const char* calendar_ctl::behavior_name() const { return factory_name(_calendar_ctl_factory, "calendar"); }

bool calendar_ctl::focusable(const element* el) const {
    static const unsigned disabled = ATTR_DISABLED;
    // The mere presence of the attribute counts, whatever its value.
    return !el->atts.exists(disabled);
}

// Sets the level and the matching view. An unknown or empty name falls back to the day view and
// returns false; the last test lets "days" itself, also level 0, return true. The views must exist
// already.
bool calendar_ctl::parse_mode(tool::wchars name) {
    static const char16_t* const names[4] = {u"days", u"months", u"years", u"century"};
    level = 0;
    for (int i = 0; i < 4; ++i)
        if (name == tool::wchars(names[i])) level = i;
    current_view = views[level];
    return level != 0 || name == tool::wchars(names[0]);
}

const char* calendar_ctl::mode() const {
    static const char* const names[4] = {"days", "months", "years", "century"};
    return names[level & 3];
}

bool calendar_ctl::set_mode(tool::wchars name) {
    view* v = element_ ? element_->pview() : nullptr;
    if (!parse_mode(name) || !v) return false;
    // Switches at once, without the posted step event, and so without the state change notice that
    // follows a step.
    switch_view(*v, element_);
    return true;
}

// Builds the control from its element: views, mode, zone, date, markup, first selection and
// measured size. It runs on attach and again on a language change, so it starts by clearing the
// content.
void calendar_ctl::setup(view& v, element* el) {
    static const unsigned mode_name = gool::name::symbol(tool::chars("mode"));
    element_ = el;
    el->clear(&v);
    views[0] = new day_view(this);
    views[1] = new month_view(this);
    views[2] = new year_view(this);
    views[3] = new century_view(this);
    // The "mode" attribute counts on the first run only. Later runs keep the level reached, but
    // have to point current_view at the newly made object.
    if (!current_view) parse_mode(el->atts.get(mode_name).chars());
    else current_view = views[level];
    pressed = false;
    element* zone_element = el;
    // A calendar that is a direct child of a popup takes its zone from the popup's parent, not
    // from itself.
    if (element* p = el->parent_element(); p && p->tag_id() == tag_symbol("popup") && p->parent_element())
        zone_element = p->parent_element();
    zone = get_time_zone_shift(v, zone_element);
    current = date{0, 0, 0, zone};
    parse_date_attr(current, tool::string(el->atts.get(ATTR_VALUE)).chars());
    // One missing part is enough to discard the whole attribute date and start from today.
    if (!current.year || !current.month || !current.day) set_today(current);
    show_view(v, current);
    // Silent, as the starting date is not a choice of the user.
    current_view->select(v, el, current, -1);
    // The width is settled first, so that the height is measured for that width.
    const int w = el->min_content_width(v);
    el->layout_width(v, w);
    el->min_content_height(v);
}

bool calendar_ctl::attach(view& v, element* el) {
    setup(v, el);
    return true;
}

void calendar_ctl::show_view(view& v, const date& d) { show(v, element_, *current_view, d); }

// Shows the current date at the present level. The replaced markup holds no CURRENT state, so the
// selection is made again, silently.
void calendar_ctl::switch_view(view& v, element* el) {
    if (current_view != views[level]) current_view = views[level];
    show_view(v, current);
    const date d = current;
    current_view->select(v, el, d, -1);
}

// Takes a date set from outside, with no change event. Before the views exist just the date is
// stored.
void calendar_ctl::take_date(view& v, element* el, const date& d) {
    current = d;
    if (!current_view) return;
    current_view->update(v, el, d);
    current_view->select(v, el, d, -1);
    el->drop_layout_tree(&v, false);
}

bool calendar_ctl::set_value(view& v, element* el, const tool::value& val) {
    date d{0, 0, 0, zone};
    if (val.is_string()) {
        parse_date_attr(d, tool::string(val.get_chars()).chars());
    } else if (val.type() == tool::value::T_DATE) {
        date_from_value(d, val, zone);
    } else {
        // A value of another type goes through its text form and is refused when that text is no
        // date, leaving the current date as it was.
        const tool::ustring text = val.get(u"");
        return set_text(v, *el, text.chars());
    }
    take_date(v, el, d);
    return true;
}

bool calendar_ctl::get_value(view&, element*, tool::value& out) {
    // A date that names no day has no value (rather than the instant the
    // fields would normalise to).
    if (!is_valid_date(current)) out = tool::value();
    else out = date_value(current);
    return true;
}

bool calendar_ctl::set_text(view& v, element& el, tool::wchars text) {
    date d{0, 0, 0, zone};
    if (!parse_date_attr(d, tool::string(text).chars())) return false;
    take_date(v, &el, d);
    return true;
}

bool calendar_ctl::is_empty(view&, element*, bool& empty) {
    // The same test as in get_value, so the control is empty exactly when it reports no value.
    empty = !is_valid_date(current);
    return true;
}

void calendar_ctl::on_lang_change(view& v, element* el) {
    // setup reads the date from the attribute again or falls back to today, so the date picked
    // since then is saved here and restored after it.
    const date kept = current;
    el->clear(&v);
    setup(v, el);
    current = kept;
    current_view->update(v, el, kept);
    current_view->select(v, el, kept, -1);
    el->drop_layout_tree(&v, false);
    v.add_to_update(el, CHANGE_MODEL);
}

// Posted instead of done on the spot, so the mouse or key handler that asked finishes with the
// view and cells it began with. The reason carries the number of levels; 0 means one level down.
void calendar_ctl::go_up(view& v, element* calendar, int levels) {
    post_event(v, calendar, calendar, CALENDAR_MODE_STEP, uint64_t(levels));
}

void calendar_ctl::go_down(view& v, element* calendar) { post_event(v, calendar, calendar, CALENDAR_MODE_STEP, 0); }

bool calendar_ctl::notify_change(view& v, element* calendar, int reason) {
    // The cast through 32 bits keeps a negative reason from spreading into the upper half of the
    // 64-bit one.
    post_event(v, calendar, calendar, CHANGE_CODE, uint64_t(uint32_t(reason)));
    return true;
}

// Climbs from the target to the nearest TD, TH or caption. Null for anything else in the calendar,
// such as the footer, and for the calendar element itself.
element* calendar_ctl::find_cell(element* calendar, element* from) {
    for (element* e = from; e && e != calendar; e = e->parent_element())
        if (e->tag_id() == tag::TD || e->tag_id() == tag::TH || e->tag_id() == caption_tag()) return e;
    return nullptr;
}

void calendar_ctl::post_state_change(view& v, element* el, int reason) {
    post_event(v, el, el, STATE_CHANGE_CODE, uint64_t(uint32_t(reason)));
}

bool calendar_ctl::on(view& v, element* el, event_behavior& e) {
    // Compared together with its flags, so an event that carries additional flags is left alone.
    if (e.event_code_and_flags() != CALENDAR_MODE_STEP || !current_view) return false;
    const int n = int(e.reason());
    // Up by n but not beyond the century view, or down by one but not below the days: 0 with n = 2
    // gives 2, and 3 with n = 1 stays 3.
    level = n > 0 ? std::min(level + n, 3) : std::max(level - 1, 0);
    switch_view(v, el);
    post_state_change(v, el, 0);
    return true;
}

bool calendar_ctl::on(view& v, element* el, event_key& e) {
    if (e.cmd != KEY_DOWN || !current_view) return false;
    // Both handles keep the view and the element in place while the move runs handlers.
    tool::handle<time_view> tv(current_view);
    tool::handle<element> hold(el);
    const bool shift = e.alts & SHIFT;
    switch (e.code) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
        // There is no level below the days, so Enter is not consumed there and can serve another
        // handler.
        if (level == 0) return false;
        go_down(v, el);
        return true;
    // A right-to-left calendar draws the next cell to the left of the
    // current one: Left and Right move as the cells are drawn.
    case KEY_RIGHT: tv->move(v, el, is_right_to_left(el) ? -1 : 1, 1); return true;
    case KEY_LEFT: tv->move(v, el, is_right_to_left(el) ? 1 : -1, 1); return true;
    // One row is row_length cells, so Down moves a week in the day view and one grid row in the
    // others.
    case KEY_DOWN_ARROW: tv->move(v, el, tv->row_length(), 1); return true;
    case KEY_UP_ARROW: tv->move(v, el, -tv->row_length(), 1); return true;
    case KEY_PAGE_UP: shift ? tv->big_page(v, el, -1, 1) : tv->page(v, el, -1, 1); return true;
    case KEY_PAGE_DOWN: shift ? tv->big_page(v, el, 1, 1) : tv->page(v, el, 1, 1); return true;
    case KEY_HOME: tv->go_first(v, el, 1); return true;
    case KEY_END: tv->go_last(v, el, 1); return true;
    default: return false;
    }
}

bool calendar_ctl::on(view& v, element* el, event_mouse& e) {
    // Acts on the way up only, and not on input that something inside has already handled.
    if ((e.cmd & (SINKING | HANDLED)) || !current_view) return false;
    tool::handle<time_view> tv(current_view);
    tool::handle<element> hold(el), target(e.target);
    tool::handle<element> cell(target ? find_cell(el, target) : nullptr);
    const bool main_button = e.button_state() == 1;
    switch (e.cmd) {
    case MOUSE_DOWN:
        v.set_focus(el, 1, false);
        pressed = true;
        // A press selects the cell under it straight away, through the same silent path as a drag.
        [[fallthrough]];
    case MOUSE_MOVE:
        // Requires a press that began in this calendar, so a drag entering from outside selects
        // nothing.
        if (!cell || !main_button || !pressed) return false;
        tv->on_drag(v, el, cell, -1);
        return true;
    case MOUSE_UP:
        if (!pressed) return false;
        // A release counts just after a press; a double click joins below that test and needs
        // none.
        [[fallthrough]];
    case MOUSE_DCLICK:
        if (!main_button) return false;
        pressed = false;
        // "Today" keeps the present level. The grid is updated before the selection, since today
        // may lie outside what is drawn.
        if (!cell && target && target->is_of_class("today")) {
            date t{0, 0, 0, zone};
            set_today(t);
            current = t;
            tv->update(v, el, t);
            tv->select(v, el, t, 2);
            return true;
        }
        if (!cell) return false;
        // A click on any cell or heading is consumed, even when the view found nothing to do with
        // it.
        return tv->on_click(v, el, cell, e, 0) || true;
    case MOUSE_WHEEL: {
        if (!cell) return false;
        const double delta = e.wheel_delta();
        if (cell->tag_id() == caption_tag()) {
            // Over the caption the wheel pages: by page over the month, by big_page elsewhere, so
            // over the year in the day view it goes a year at a time.
            const int k = int(delta);
            if (target && target->is_of_class("month")) tv->page(v, el, k, 2);
            else tv->big_page(v, el, k, 2);
        } else {
            const int row = tv->row_length();
            // A negative delta moves forward by a row, a positive one back.
            tv->move(v, el, delta < 0 ? row : -row, 2);
        }
        return true;
    }
    default: return false;
    }
}

// Moves by n cells of the present view, so the unit is a day, month, year or decade. Returns false
// when the control has no view to work in.
bool calendar_ctl::step(int n) {
    view* v = element_ ? element_->pview() : nullptr;
    if (!v || !current_view) return false;
    tool::handle<time_view> tv(current_view);
    tool::handle<element> hold(element_);
    tv->move(*v, element_, n, 2);
    return true;
}

// --- script interface

namespace {

calendar_ctl* calendar_of(eom_asset_t* a) { return static_cast<calendar_ctl*>(ctl::from_asset(a)); }

// The step count of stepUp / stepDown: an int, a float (truncated) or a
// 64-bit int; anything else is the default.
int step_count(UINT argc, VALUE* argv, int def) {
    if (!argc) return def;
    const tool::value& a = passport_value(argv);
    switch (a.type()) {
    case tool::value::T_INT: return a.get_int();
    // The fraction is cut off, so 2.9 steps twice.
    case tool::value::T_FLOAT: return int(a.get_double());
    case tool::value::T_BIG_INT: return int(a.get_int64());
    default: return def;
    }
}

bool step_up(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    passport_value(out) = tool::value(calendar_of(a)->step(step_count(argc, argv, 1)));
    return true;
}

bool step_down(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    passport_value(out) = tool::value(calendar_of(a)->step(step_count(argc, argv, -1)));
    return true;
}

bool get_mode(eom_asset_t* a, VALUE* out) {
    passport_value(out) = tool::value::symbol(calendar_of(a)->mode());
    return true;
}

bool put_mode(eom_asset_t* a, VALUE* in) {
    const tool::ustring name = passport_value(in).get(u"");
    return calendar_of(a)->set_mode(name.chars());
}

} // namespace

eom_passport_t* calendar_ctl::asset_get_passport() {
    // Static, so the tables outlive the call and one passport serves all calendars.
    static const passport_property props[] = {{"mode", &get_mode, &put_mode}};
    static const passport_method methods[] = {{"stepUp", 1, &step_up}, {"stepDown", 1, &step_down}};
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("calendar", props, methods);
}

// Until this has run, no calendar factory is registered here, and behavior_name answers with its
// fallback text.
void init_calendar() {
    _calendar_ctl_factory = new calendar_ctl_factory();
    ctl_factory::add(_calendar_ctl_factory.get());
}

} // namespace html::behavior
