/*
 * Converts date and time-of-day records to UTC instants and back, parses their text forms and
 * writes pieces of calendar markup. The conversions go through tool::date_time: a record's shift
 * is attached before the step to UTC, and an instant is moved into the zone before its fields are
 * read. The current time comes through the replaceable utc_clock pointer, also for the parsers
 * that fall back on it. They read the zone from the record's shift, so that field must be set
 * before set_today, set_now or a parser is called.
 */
#include "html/behaviors/datetime.h"
#include <climits>
#include <cstdio>
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "tool/value.h"

namespace html::behavior {

namespace {

tool::date_time system_clock() { return tool::date_time::now(true); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads up to three numbers separated by `sep` as "%d<sep>%d<sep>%d" does:
// blanks before each number, an optional sign, digits that saturate at the
// int range. Answers how many were read.
int scan_numbers(tool::chars text, char sep, int* out[3]) {
    size_t i = 0;
    int n = 0;
    for (; n < 3; ++n) {
        if (n) {
            if (i >= text.length || text[i] != sep) break;
            ++i;
        }
        while (i < text.length && is_blank(text[i])) ++i;
        bool negative = false;
        if (i < text.length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        // A separator or sign without a digit after it ends the scan and leaves that slot
        // untouched: "2024-05-" answers 2.
        if (i >= text.length || text[i] < '0' || text[i] > '9') break;
        long long v = 0;
        // Accumulation stops once v passes INT_MAX, so v cannot overflow, while the remaining
        // digits are still consumed and a following separator is found.
        for (; i < text.length && text[i] >= '0' && text[i] <= '9'; ++i)
            if (v <= INT_MAX) v = v * 10 + (text[i] - '0');
        if (negative) v = -v;
        *out[n] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    }
    return n;
}

bool is_word(tool::chars text, const char* word) { return text == tool::chars(word); }

unsigned tag_symbol(const char* name) { return tag::symbol(tool::chars(name), false); }

// One UTF-16 code point at text[i] (advancing i); a lone surrogate is U+FFFD.
char32_t next_code_point(tool::wchars text, size_t& i) {
    char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF) {
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (i < text.length && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
            return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
        return 0xFFFD;
    }
    return c >= 0xDC00 && c <= 0xDFFF ? 0xFFFD : c;
}

} // namespace

tool::date_time (*utc_clock)() = &system_clock;

tool::date_time to_date_time(const date& d) { return to_date_time(d, time{}); }

tool::date_time to_date_time(const date& d, const time& t) {
    // The fields are the zone's wall time; the answer is that instant in UTC.
    tool::date_time dt(d.year, d.month, d.day, t.hours, t.minutes, t.seconds);
    // The shift has to be in place before to_utc. With a shift of two hours, 00:30 on the 10th
    // becomes 22:30 on the 9th.
    dt.shift = d.shift;
    dt.to_utc();
    return dt;
}

// The overload with both records reads the date's shift and ignores the time's, so the shift is
// copied into the dateless record.
tool::date_time to_date_time(const time& t) { return to_date_time(date{0, 0, 0, t.shift}, t); }

void date_from_date_time(date& d, tool::date_time dt, long long zone) {
    d.shift = zone;
    dt.to_timezone(zone);
    const tool::date_time::datetime_s f = dt.fields();
    d.year = f.year;
    d.month = f.month;
    d.day = f.day;
}

void time_from_date_time(time& t, tool::date_time dt, long long zone) {
    t.shift = zone;
    dt.to_timezone(zone);
    const tool::date_time::datetime_s f = dt.fields();
    t.hours = f.hours;
    t.minutes = f.minutes;
    t.seconds = f.seconds;
}

tool::value date_value(const date& d) {
    return tool::value::make_date(tool::date_time(d.year, d.month, d.day).ticks, tool::date_time::DT_HAS_DATE);
}

void date_from_value(date& d, const tool::value& val, long long zone) {
    if (val.units() & tool::date_time::DT_UTC) {
        date_from_date_time(d, val.to_utc_date_time(), zone);
        return;
    }
    // Zone 0 keeps the fields as they are; a zone five hours behind UTC would turn midnight of the
    // 10th into the 9th. That call stores 0 as the shift, so the real zone is put back afterwards.
    date_from_date_time(d, val.to_utc_date_time(), 0);
    d.shift = zone;
}

bool is_valid_date(const date& d) {
    if (!d.year || !d.month || !d.day || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return false;
    tool::date_time dt;
    if (!dt.set(d.year, d.month, d.day)) return false;
    const tool::date_time::datetime_s f = dt.fields();
    // The range test lets 31 April through; comparing the fields after the round trip rejects it
    // even if set rolls it over into May.
    return f.year == d.year && f.month == d.month && f.day == d.day;
}

void set_today(date& d) { date_from_date_time(d, utc_clock(), d.shift); }

void set_now(time& t) { time_from_date_time(t, utc_clock(), t.shift); }

bool parse_date_attr(date& d, tool::chars text) {
    // Cleared first, so that "yyyy-mm" leaves day 0 instead of the record's former day.
    d.day = 0;
    if (!text.length) return false;
    if (is_word(text, "today") || is_word(text, "now")) {
        set_today(d);
        return true;
    }
    int* fields[3] = {&d.year, &d.month, &d.day};
    switch (scan_numbers(text, '-', fields)) {
    case 3: return d.month >= 1 && d.month <= 12 && is_valid_date(d);
    case 2: return d.month >= 1 && d.month <= 12;
    default: return false;
    }
}

bool parse_time_attr(time& t, tool::chars text) {
    if (!text.length) {
        set_now(t);
        return false;
    }
    if (is_word(text, "now")) {
        set_now(t);
        return true;
    }
    // "10:30" does not write the seconds, which would otherwise keep their former value.
    t.seconds = 0;
    int* fields[3] = {&t.hours, &t.minutes, &t.seconds};
    if (scan_numbers(text, ':', fields) >= 2) return true;
    set_now(t);
    return false;
}

int first_day_of_week_for(element* calendar) {
    static const unsigned widget = tag_symbol("widget"), popup = tag_symbol("popup"), input = tag_symbol("input");
    element* source = calendar;
    // A calendar inside a date input's popup takes both the attribute and the language from that
    // input.
    if (calendar->tag_id() == widget)
        if (element* p = calendar->parent_element(); p && p->tag_id() == popup)
            if (element* i = p->parent_element(); i && i->tag_id() == input) source = i;
    tool::ustring text;
    if (source->get_attr_or_var(tool::chars("firstdayofweek"), text)) {
        tool::wchars t = text.chars();
        while (t.length && (t[0] == ' ' || t[0] == '\t' || t[0] == '\n' || t[0] == '\r')) t.prune(1);
        while (t.length && (t[t.length - 1] == ' ' || t[t.length - 1] == '\t' || t[t.length - 1] == '\n' ||
                            t[t.length - 1] == '\r'))
            --t.length;
        size_t i = 0;
        bool negative = false;
        if (t.length && (t[0] == '+' || t[0] == '-')) negative = t[i++] == '-';
        int n = 0;
        const size_t digits = i;
        // The n < 100 bound stops long numbers early, so i does not reach the end and the text is
        // rejected: "1000" stops after "100".
        for (; i < t.length && t[i] >= '0' && t[i] <= '9' && n < 100; ++i) n = n * 10 + (t[i] - '0');
        if (i == t.length && i > digits && !negative && n >= 1 && n <= 7) return n - 1;
    }
    return tool::date_time::first_day_of_week(source->get_lang());
}

tool::date_time first_grid_day(element* calendar, const date& d) {
    const int first = first_day_of_week_for(calendar);
    tool::date_time dt(d.year, d.month, 1);
    // Example: 1 May 2024 is a Wednesday, so a Monday start steps back two days to 29 April. The
    // bound of 35 ends the loop if no day matches.
    for (int i = 0; i < 35 && dt.day_of_week() != first; ++i) dt.ticks -= tool::date_time::TICKS_PER_DAY;
    return dt;
}

tool::ustring month_caption_name(const date& d, const tool::ustring& lang) {
    return tool::date_time(d.year, d.month, 1).locale_format(u"MMMM", lang);
}

void append_html_escaped(byte_buffer& out, tool::wchars text) {
    for (size_t i = 0; i < text.length;) {
        const char32_t c = next_code_point(text, i);
        // The continue statements belong to the for loop, so an escaped character skips the UTF-8
        // encoding below.
        switch (c) {
        case '"': append(out, "&quot;"); continue;
        case '&': append(out, "&amp;"); continue;
        case '\'': append(out, "&apos;"); continue;
        case '<': append(out, "&lt;"); continue;
        case '>': append(out, "&gt;"); continue;
        default: break;
        }
        if (c < 0x80) {
            out.push((unsigned char)c);
        } else if (c < 0x800) {
            out.push((unsigned char)(0xC0 | (c >> 6)));
            out.push((unsigned char)(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Example: U+20AC becomes E2 82 AC.
            out.push((unsigned char)(0xE0 | (c >> 12)));
            out.push((unsigned char)(0x80 | ((c >> 6) & 0x3F)));
            out.push((unsigned char)(0x80 | (c & 0x3F)));
        } else {
            out.push((unsigned char)(0xF0 | (c >> 18)));
            out.push((unsigned char)(0x80 | ((c >> 12) & 0x3F)));
            out.push((unsigned char)(0x80 | ((c >> 6) & 0x3F)));
            out.push((unsigned char)(0x80 | (c & 0x3F)));
        }
    }
}

tool::ustring get_today_caption() { return tool::ustring(); }

void append_int(byte_buffer& out, int n) {
    // Enough for the longest int, "-2147483648", and its terminator.
    char b[16];
    append(out, tool::chars(b, size_t(snprintf(b, sizeof b, "%d", n))));
}

void append_date_value(byte_buffer& out, int year, int month, int day) {
    // Three unsigned numbers of up to ten digits, two dashes and the terminator need 33 bytes, so
    // even negative fields, printed as large unsigned numbers, fit.
    char b[48];
    const int n = snprintf(b, sizeof b, "%04u-%02u-%02u", unsigned(year), unsigned(month), unsigned(day));
    append(out, tool::chars(b, size_t(n)));
}

} // namespace html::behavior
