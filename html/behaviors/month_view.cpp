// The month table scripts ask for (DateTimeFormat.monthView).
#include "html/behaviors/month_view.h"
#include "html/behaviors/datetime.h"
#include "html/dom/element.h"

namespace html {

namespace {

// The int of a t_value with two reserved values: unset, and the next one
// standing for 0.
bool given(int v, int& out) {
    if (v == month_html_view_params::not_given) return false;
    out = v == month_html_view_params::not_given + 1 ? 0 : v;
    return true;
}

} // namespace

// Builds the whole table as one string in a single pass: optional caption, optional weekday row,
// then up to six weeks of cells. One running date, cell, drives the grid, and the two callbacks,
// when set, are asked once per cell, including cells of neighbouring months.
tool::string month_html_view(view&, element* el, const month_html_view_params& p) {
    using namespace behavior;
    const tool::ustring lang = !p.lang.is_empty() ? p.lang : el ? el->get_lang() : tool::ustring();
    const tool::date_time m1(p.year, p.month, 1);
    int ty, tm, td;
    // Today counts only when all three parts are given. The && stops at the first missing one, so
    // ty, tm and td may stay unset and must be read only when has_today is true.
    const bool has_today = given(p.today_year, ty) && given(p.today_month, tm) && given(p.today_day, td);
    // The fallback gives a today_key of 101, below the key of a date in year 1 or later, so such
    // cells get neither .today nor .past.
    const date today = has_today ? date{ty, tm, td, 0} : date{0, 1, 1, 0};
    const int first = p.first_day_of_week != month_html_view_params::not_given
                          ? p.first_day_of_week
                          : tool::date_time::first_day_of_week(lang);
    const int name_length = p.day_of_week_length != month_html_view_params::not_given ? p.day_of_week_length : 2;

    byte_buffer out;
    append(out, "<div.month-view.n");
    append_int(out, p.month);
    append(out, ">");
    if (p.show_month == 1) {
        append(out, "<caption><span.month>");
        append_html_escaped(out, m1.locale_format(u"MMMM", lang));
        append(out, "</span>");
        if (p.show_year == 1) {
            append(out, " <span.year>");
            append_int(out, p.year);
            append(out, "</span>");
        }
        append(out, "</caption>");
    }
    append(out, "<table><thead>");
    if (p.show_week_days == 1) {
        append(out, "<tr.weekdays>");
        for (int i = 0; i < 7; ++i) {
            append(out, "<th.weekday>");
            // With first 6 the columns take day numbers 6, 0, 1 up to 5.
            append_html_escaped(out, tool::date_time::week_day_name((i + first) % 7, name_length, lang));
            append(out, "</th>");
        }
        append(out, "</tr>");
    }
    append(out, "</thead><tbody>");
    tool::date_time cell = m1;
    // Steps back from the 1st to the start of its week, at most six days for a first within 0 to
    // 6. The cap of 35 ends the loop if first matches no weekday.
    for (int i = 0; i < 35 && cell.day_of_week() != first; ++i) cell.ticks -= tool::date_time::TICKS_PER_DAY;
    for (int row = 0; row < 6; ++row) {
        append(out, "<tr>");
        for (int col = 0; col < 7; ++col, cell.ticks += tool::date_time::TICKS_PER_DAY) {
            const tool::date_time::datetime_s f = cell.fields();
            append(out, "<td.day");
            if (f.day_of_week > 4) append(out, ".off");
            // Packs a date so that integer order is date order: 5 March 2024 becomes 20240305.
            const long long key = (long long)f.year * 10000 + f.month * 100 + f.day;
            const long long today_key = (long long)today.year * 10000 + today.month * 100 + today.day;
            if (key == today_key) append(out, ".today");
            else if (key < today_key) append(out, ".past");
            if (f.year != p.year || f.month != p.month) append(out, ".other-month");
            if (p.day_class) {
                const tool::string cls = p.day_class(f.day, f.month, f.year);
                if (!cls.is_empty()) {
                    if (cls.chars()[0] != '.') append(out, ".");
                    append(out, cls.chars());
                }
            }
            append(out, " date=\"");
            append_date_value(out, f.year, f.month, f.day);
            append(out, "\" >");
            if (p.day_content) append(out, p.day_content(f.day, f.month, f.year).chars());
            else append_int(out, f.day);
            append(out, "</td>");
        }
        append(out, "</tr>");
        const tool::date_time::datetime_s next = cell.fields();
        // cell already stands on the next row's first day. A 31-day month starting in the last
        // column needs 6 + 31 = 37 cells, hence six rows; a 28-day one starting in the first
        // column stops after four.
        if (next.year != p.year || next.month != p.month) break;
    }
    append(out, "</tbody></table></div>");
    return tool::string(tool::chars((const char*)out.begin(), size_t(out.length())));
}

} // namespace html
