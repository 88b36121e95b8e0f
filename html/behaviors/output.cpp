/*
 * Turns a value into display text by the element's "type". attach and set_value both lead to
 * output, which reads the settings from the attributes, keeps the value as received for get_value,
 * and picks a formatter. The formatter touches no element: it returns the text with marks for
 * invalid and negative, and output then applies these through set_text, the state and the
 * attribute.
 */
#include "html/behaviors/output.h"
#include <cstdio>
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/behaviors/time_zone.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "html/view/view.h"
#include "tool/date_time.h"
#include "tool/locale_formats.h"

namespace html::behavior {

tool::handle<output_ctl_factory> _output_ctl_factory;

namespace {

unsigned attr_id(const char* name) { return gool::name::symbol(tool::chars(name)); }

// A mark a formatter may set; unset leaves the element's state alone.
enum class mark : char { unset, off, on };
mark mark_of(bool on) { return on ? mark::on : mark::off; }

struct formatted {
    tool::ustring text;
    mark invalid = mark::unset;
    mark negative = mark::unset;
};

struct settings {
    tool::ustring lang, novalue, format;
};

bool is_numeric(const tool::value& v) {
    const unsigned t = v.type();
    return t == tool::value::T_INT || t == tool::value::T_FLOAT || t == tool::value::T_BIG_INT;
}

// The result points into the caller's def, which must therefore outlive the formatting call. Null
// when there is no "format" or it does not parse.
const tool::number_format_def* number_def(const settings& s, tool::number_format_def& def) {
    return !s.format.is_empty() && tool::parse_number_format_def(s.format.chars(), def) ? &def : nullptr;
}

formatted format_integer(const tool::value& v, const settings& s) {
    if (!is_numeric(v)) return {s.novalue, mark::on};
    // Floats beyond the 32-bit range saturate rather than wrap.
    const int n = v.get_int(0);
    // The longest result, "-2147483648", takes 11 characters and the terminator, so it fits.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    // The sign is taken after truncation: -0.5 becomes 0 and is not marked negative.
    return {tool::ustring(tool::chars(buf)), mark::off, mark_of(n < 0)};
}

formatted format_decimal(const tool::value& v, const settings& s) {
    // Only an angle is refused; other values are read as a double, with 0 as the fallback.
    if (v.type() == tool::value::T_ANGLE) return {s.novalue, mark::on};
    const double x = v.get_double(0);
    tool::number_format_def def;
    return {tool::format_number(s.lang, x, number_def(s, def)), mark::off, mark_of(x < 0)};
}

formatted format_currency(const tool::value& v, const settings& s) {
    if (!is_numeric(v)) return {s.novalue, mark::on};
    const double x = v.get_double(0);
    tool::number_format_def def;
    // The sign comes from the unrounded number, so a small negative amount is marked even if the
    // format rounds it to zero.
    return {tool::format_currency(s.lang, x, number_def(s, def)), mark::off, mark_of(x < 0)};
}

enum class when { date, time };
enum class zone { element, local };

formatted format_date_time(view& vw, element* el, const tool::value& v, const settings& s, when w, zone z) {
    // Neither outcome sets the negative mark, so that attribute stays as it was.
    if (v.type() != tool::value::T_DATE) return {s.novalue, mark::on};
    tool::date_time dt = v.to_utc_date_time();
    // A value without the UTC flag is wall time with no zone: shown as it is.
    if (v.units() & tool::date_time::DT_UTC) {
        if (z == zone::local) dt.to_local();
        else dt.to_timezone(get_time_zone_shift(vw, el));
    }
    return {w == when::date ? tool::format_date(s.lang, dt, s.format) : tool::format_time(s.lang, dt, s.format),
            mark::off};
}

} // namespace

const char* output_ctl::behavior_name() const { return factory_name(_output_ctl_factory, "output"); }

bool output_ctl::attach(view& v, element* el) {
    const tool::ustring initial = el->atts.get(ATTR_VALUE);
    // The attribute goes in as a string and is parsed by type: "-5" with type "integer" shows -5
    // and sets "negative".
    if (!initial.is_empty()) set_value(v, el, tool::value(initial));
    return true;
}

bool output_ctl::set_value(view& v, element* el, const tool::value& val) {
    // This local keeps the characters alive while output compares them.
    const tool::ustring type = el->atts.get(ATTR_TYPE);
    output(v, el, val, type.chars());
    return true;
}

bool output_ctl::get_value(view&, element*, tool::value& out) {
    out = value;
    return true;
}

void output_ctl::output(view& v, element* el, const tool::value& val, tool::wchars type) {
    // The names are looked up once, at the first call, and shared by all outputs.
    static const unsigned novalue = attr_id("novalue"), placeholder = attr_id("placeholder"),
                          format = attr_id("format"), negative = attr_id("negative");
    settings s;
    s.lang = el->get_lang();
    // The placeholder is read only when the lookup of "novalue" fails.
    if (!el->atts.get(novalue, s.novalue)) s.novalue = el->atts.get(placeholder);
    s.format = el->atts.get(format);
    value = val;

    // Every formatter but text and enum reads a string as the value it spells.
    auto parsed = [&] { return val.is_string() ? tool::value::from_string(val.get(u"")) : val; };
    // Types are compared in turn, and one that matches none shows the value's own text: the string
    // "007" stays "007" as text but becomes 7 as an integer. That last branch sets no mark, so
    // state and attribute are left alone.
    formatted f;
    if (type == tool::wchars(u"integer")) f = format_integer(parsed(), s);
    else if (type == tool::wchars(u"decimal") || type == tool::wchars(u"number")) f = format_decimal(parsed(), s);
    else if (type == tool::wchars(u"currency")) f = format_currency(parsed(), s);
    else if (type == tool::wchars(u"date")) f = format_date_time(v, el, parsed(), s, when::date, zone::element);
    else if (type == tool::wchars(u"date-local")) f = format_date_time(v, el, parsed(), s, when::date, zone::local);
    else if (type == tool::wchars(u"time")) f = format_date_time(v, el, parsed(), s, when::time, zone::element);
    else if (type == tool::wchars(u"time-local")) f = format_date_time(v, el, parsed(), s, when::time, zone::local);
    else f.text = val.get(u""); // text, enum and any other type

    set_text(v, *el, f.text.chars());
    if (f.invalid == mark::on) el->state_on(v, element::STATE_INVALID);
    else if (f.invalid == mark::off) el->state_off(v, element::STATE_INVALID);
    // The presence of the attribute is the mark, so it is removed, not set to a false value, for
    // numbers that are not negative.
    if (f.negative == mark::on) el->set_attr(negative, tool::wchars(), &v);
    else if (f.negative == mark::off) el->remove_attr(negative, &v);
}

bool output_ctl::set_text(view& v, element& el, tool::wchars text) {
    // A lone text node is reused, which spares rebuilding the content at each new value. No
    // children, several, or a single element all lead to the rebuild below.
    tool::handle<node> only = el.children.size() == 1 ? el.children[0] : tool::handle<node>();
    html::text* t = only && only->is_text() ? static_cast<html::text*>(only.get()) : nullptr;
    if (t) {
        t->set_text(text, &v); // queues the element when the characters differ
        return true;
    }
    // Old content goes first so that the new text node ends up as the only child, which the next
    // call can then reuse.
    el.clear(&v);
    el.append(new html::text(text), &v);
    v.add_to_update(&el, CHANGE_MODEL);
    return true;
}

void init_output() {
    _output_ctl_factory = new output_ctl_factory();
    ctl_factory::add(_output_ctl_factory.get());
}

} // namespace html::behavior
