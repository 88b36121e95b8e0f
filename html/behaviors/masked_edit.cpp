// The host API header first: its type of the factory name is not the macro.
#include "html/behaviors/masked_edit.h"
#include "sdk/eom_passport.h"
#include <algorithm>
#include <cstdio>
#include <new>
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "gool/name.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/key_names.h"
#include "html/view/view.h"
#include "tool/object_proxy.h"
#include "tool/function_value.h"
#include "tool/unicode.h"

namespace html::behavior {

tool::handle<masked_edit_ctl_factory> _masked_edit_ctl_factory;

namespace {

using group_def = masked_edit_ctl::group_def;

enum : int { FOCUS_OUT = 0, FOCUS_IN = 1 };
enum : int { CHANGING = 3, EDIT_INPUT = 4, STATE_CHANGE_CODE = 0x95 };
enum : unsigned { CONTROL = 1, SHIFT = 2, OPTION = 4 };
// Bounds the width of a group in both kinds of mask, and so the padding built for its span.
constexpr unsigned MAX_WIDTH = 100;
constexpr uint64_t CURRENT = element::STATE_CURRENT, INVALID = element::STATE_INVALID;

// The symbol is looked up at the first call and kept in a static, as in the three functions after
// it.
unsigned span_tag() {
    static const unsigned t = tag::symbol(tool::chars("span"), true);
    return t;
}
unsigned caption_tag() {
    static const unsigned t = tag::symbol(tool::chars("caption"), true);
    return t;
}
unsigned mask_attr() {
    static const unsigned a = gool::name::symbol("mask");
    return a;
}
unsigned placeholder_attr() {
    static const unsigned a = gool::name::symbol("placeholder");
    return a;
}

// These four characters are reserved in a mask string and have no escape; any other character is
// literal text.
bool is_mask_char(char16_t c) { return c == u'#' || c == u'0' || c == u'@' || c == u'_'; }

unsigned kind_of_mask_char(char16_t c) {
    switch (c) {
    case u'#': return masked_edit_ctl::NUMBER;
    case u'0': return masked_edit_ctl::ZERO_NUMBER;
    case u'@': return masked_edit_ctl::LETTERS;
    default: return masked_edit_ctl::TEXT;
    }
}

// Not the inverse of kind_of_mask_char: LETTERS and LIST also give '_'. That is enough for
// parse_groups, because the groups carry the types and apply_text only asks whether a template
// position is a mask character.
char16_t mask_char_of_kind(unsigned k) {
    return k == masked_edit_ctl::NUMBER ? u'#' : k == masked_edit_ctl::ZERO_NUMBER ? u'0' : u'_';
}

constexpr unsigned LETTER_MASK = (1u << tool::UC_LU) | (1u << tool::UC_LL) | (1u << tool::UC_LT) |
                                 (1u << tool::UC_LM) | (1u << tool::UC_LO);

bool is_letter(uint32_t c) { return tool::ucisprop(c, LETTER_MASK, 0); }
bool is_digit_class(uint32_t c) { return tool::ucisprop(c, 1u << tool::UC_ND, 0); }
// Narrower than is_digit_class: ASCII digits only, because read_number computes a digit's value by
// subtracting '0'.
bool is_decimal(uint32_t c) { return c >= '0' && c <= '9'; }
bool is_alnum(uint32_t c) { return is_letter(c) || is_digit_class(c); }
bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == u'\n' || c == u'\r'; }

// The text without white space (and the fill character when given) at both ends.
tool::wchars trim(tool::wchars s, char16_t fill = u' ') {
    size_t a = 0, b = s.length;
    auto blank = [&](char16_t c) { return is_space(c) || c == fill; };
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    // The result points into the given text, so the string behind it must outlive it. That is why
    // the group methods keep text() in a local before trimming it.
    return tool::wchars(s.start + a, b - a);
}

tool::ustring repeat(char16_t c, size_t n) {
    tool::array<char16_t> a;
    for (size_t i = 0; i < n; ++i) a.push(c);
    return tool::ustring(a.items());
}

tool::ustring decimal(long long n) {
    // The longest value, a minus sign and 19 digits, takes 21 characters with the terminator.
    char buf[24];
    snprintf(buf, sizeof buf, "%lld", n);
    tool::array<char16_t> a;
    for (const char* p = buf; *p; ++p) a.push(char16_t(*p));
    return tool::ustring(a.items());
}

// An optional sign, optional white space, then decimal digits; read in 64
// bits and held at the int range. False without a digit.
bool read_number(tool::wchars s, int& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.length && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    while (i < s.length && is_space(s[i])) ++i;
    if (i >= s.length || !is_decimal(s[i])) return false;
    long long n = 0;
    // The running value is held at 2^40, so a long row of digits cannot overflow 64 bits and still
    // ends at the int limit after the clamp. Whatever follows the digits is ignored: "12ab" reads
    // as 12.
    for (; i < s.length && is_decimal(s[i]); ++i) n = std::min(n * 10 + (s[i] - u'0'), 1LL << 40);
    if (negative) n = -n;
    out = int(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
    return true;
}

// 10^width - 1, held at the int range.
int widest_number(unsigned width) {
    // Width 2 gives 99. For width 10 the loop ends at 10^10, and the result is held at INT32_MAX.
    long long n = 1;
    for (unsigned i = 0; i < width && n <= INT32_MAX; ++i) n *= 10;
    return int(std::min<long long>(n - 1, INT32_MAX));
}

// The unset value and the one above it read as 0 where a bound is used.
int bound_or_zero(int b) { return b == masked_edit_ctl::UNSET || b == masked_edit_ctl::UNSET + 1 ? 0 : b; }

// A group's characters live in the first text child of its span; null means that the caller has to
// append one.
html::text* first_text(element* span) {
    for (const tool::handle<node>& n : span->children)
        if (n->is_text()) return static_cast<html::text*>(n.get());
    return nullptr;
}

void beep() {
    std::fputc(7, stdout);
    std::fflush(stdout);
}

// Numbers outside the int range are held at its ends. Other kinds are read through their text, so
// "12" gives 12, and text without a number gives def.
int int_setting(const tool::value& v, int def) {
    if (v.is_undefined()) return def;
    switch (v.type()) {
    case tool::value::T_INT: return v.get_int();
    case tool::value::T_BIG_INT: return int(std::clamp<long long>(v.get_int64(), INT32_MIN, INT32_MAX));
    case tool::value::T_FLOAT: return int(std::clamp(v.get_double(), double(INT32_MIN), double(INT32_MAX)));
    default: {
        int n = def;
        const tool::ustring s = v.get(u"");
        return read_number(trim(s.chars()), n) ? n : def;
    }
    }
}

bool is_number_value(const tool::value& v) {
    const unsigned t = v.type();
    return t == tool::value::T_INT || t == tool::value::T_FLOAT || t == tool::value::T_BIG_INT;
}

} // namespace

// Accepts plain arrays and script objects behind a proxy. n is written only on success; set_value
// and set_group_values start it at 0 and compare it with the group count.
bool list_length(const tool::value& v, int& n) {
    if (tool::array_value* a = v.get_array(); a && v.is_array()) {
        n = int(a->items.size());
        return true;
    }
    if (tool::object_proxy* p = v.is_proxy() ? v.get_proxy() : nullptr) {
        n = int(p->size());
        return true;
    }
    return false;
}

// The index is not checked for a plain array: callers stay below the count from list_length.
tool::value list_item(const tool::value& v, int i) {
    if (v.is_array()) return v.get_array()->items[i];
    if (tool::object_proxy* p = v.is_proxy() ? v.get_proxy() : nullptr) return p->get_by_index(unsigned(i));
    return tool::value();
}

// --- groups

tool::ustring group_def::text() const {
    // A group whose span is null reads as empty text, and the methods that write do nothing.
    element* s = span.ptr();
    html::text* t = s ? first_text(s) : nullptr;
    return t ? tool::ustring(t->chars()) : tool::ustring();
}

// Style goes as well as layout, because callers change the span's CURRENT and INVALID states along
// with its text.
void group_def::update(view& v, element* owner) {
    v.refresh(owner, recti());
    if (element* s = span.ptr()) {
        s->drop_layout(&v);
        s->drop_style(&v);
    }
}

// Short text is padded to the width: in a group of four, "12" becomes "  12" as NUMBER and "0012"
// as ZERO_NUMBER, and "ab" becomes "ab  " as TEXT. Empty text is not padded and longer text is not
// cut, so callers that clear a group pass a full row of blanks or fill characters.
void group_def::set_text(view& v, element* owner, tool::wchars t) {
    element* s = span.ptr();
    if (!s) return;
    tool::ustring shown(t);
    if (t.length && t.length < width) {
        const tool::ustring pad = repeat(type == ZERO_NUMBER ? u'0' : u' ', width - t.length);
        shown = is_number() ? pad + shown : shown + repeat(u' ', width - t.length);
    }
    if (html::text* tn = first_text(s)) tn->set_text(shown.chars(), &v);
    else s->append(new html::text(shown.chars()), &v);
    // The attribute takes the text as passed, without the padding added above.
    if (type == LIST) s->set_attr(ATTR_VALUE, t, &v);
    update(v, owner);
}

// Shows the group ready for typing: blanks and fill characters are stripped from the ends and
// blanks put in their place, so an empty "__" turns into two spaces while the group is current.
// deselect brings the fill back.
void group_def::select(view& v, element* owner, char16_t fill) {
    element* s = span.ptr();
    if (!s) return;
    const tool::ustring now = text();
    const tool::wchars core = trim(now.chars(), fill);
    tool::ustring shown(core);
    if (core.length < width) {
        const tool::ustring pad = repeat(u' ', width - core.length);
        shown = is_number() ? pad + shown : shown + pad;
    }
    if (html::text* tn = first_text(s)) tn->set_text(shown.chars(), &v);
    else s->append(new html::text(shown.chars()), &v);
    if (type == LIST) s->set_attr(ATTR_VALUE, core, &v);
    // Makes the next typed digit replace the number instead of extending it.
    fresh = true;
    s->state_on(v, CURRENT);
    update(v, owner);
}

// Leaving a group settles its text in a fixed order: pad or fill it, bring it within its
// constraints, then judge the result. With a maximum of 12, a 15 is first changed to 12 and then
// found valid; judged earlier, it would be marked INVALID.
void group_def::deselect(view& v, element* owner, char16_t fill) {
    element* s = span.ptr();
    if (!s) return;
    fresh = false;
    const tool::ustring now = text();
    const tool::wchars core = trim(now.chars());
    if (core.length) set_text(v, owner, core);
    else set_text(v, owner, repeat(fill, width).chars());
    s->state_off(v, CURRENT);
    constraint_value(v, owner, fill);
    if (is_valid(fill)) s->state_off(v, INVALID);
    else s->state_on(v, INVALID);
    update(v, owner);
}

// Without a maximum the width sets the limit: 99 for two digits.
int group_def::upper() const { return max == UNSET ? widest_number(width) : max; }
int group_def::lower() const { return min == UNSET ? 0 : bound_or_zero(min); }

void group_def::constraint_value(view& v, element* owner, char16_t fill) {
    const tool::ustring now = text();
    // A group holding only its fill is empty: it stays so.
    const tool::wchars core = trim(now.chars(), fill);
    if (!core.length) return;
    if (type == LIST) {
        for (const tool::ustring& it : items)
            if (it.chars() == core) return;
        // Text that is no item is replaced by the first item.
        if (items.size()) set_text(v, owner, items[0].chars());
        return;
    }
    if (!is_number()) return;
    int n = 0;
    // Text that cannot be read leaves n at 0, so with a minimum of 1 the group becomes 1.
    read_number(core, n);
    const int hi = upper(), lo = lower();
    if (n > hi) set_text(v, owner, decimal(hi).chars());
    else if (n < lo) set_text(v, owner, decimal(lo).chars());
}

bool group_def::is_valid(char16_t fill) const {
    const tool::ustring now = text();
    const tool::wchars core = trim(now.chars(), fill);
    switch (type) {
    case TEXT:
    // A minimum length greater than the width could never be met, so it is ignored.
    case LETTERS: return min == UNSET || min > int(width) || int(core.length) >= min;
    case NUMBER:
    case ZERO_NUMBER: {
        int n = 0;
        // An empty number group is not valid, whereas an empty text group is valid as long as it
        // has no minimum.
        if (!read_number(core, n)) return false;
        if (min == UNSET && max == UNSET) return true;
        const int lo = lower(), hi = max == UNSET ? widest_number(width) : bound_or_zero(max);
        return lo <= n && n <= hi && lo < hi;
    }
    case LIST:
        for (const tool::ustring& it : items)
            if (it.chars() == core) return true;
        return false;
    default: return false;
    }
}

bool group_def::is_valid_char(uint32_t c) const {
    switch (type) {
    case TEXT:
    case LETTERS:
        // The filter can only narrow the choice: a character it accepts must still be a letter, or
        // for TEXT a letter or digit.
        if (filter.length() && !allowed.accepts(filter, c)) return false;
        return type == TEXT ? is_alnum(c) : is_letter(c);
    case NUMBER:
    case ZERO_NUMBER: return is_decimal(c);
    // The space is let through because handle_char uses it to go to the next item.
    case LIST: return is_alnum(c) || c == ' ';
    default: return false;
    }
}

bool group_def::is_empty(char16_t fill) const {
    if (type < TEXT || type > LIST) return true;
    const tool::ustring now = text();
    return trim(now.chars(), fill).length == 0;
}

bool group_def::is_full() const {
    // A list never counts as full, so typing letters keeps choosing within it and does not move
    // on.
    if (type == LIST) return false;
    const tool::ustring now = text();
    const tool::wchars core = trim(now.chars());
    if (width ? core.length >= width : core.length == 0) return true;
    // A number no further digit keeps within the group's maximum is
    // complete: "9" in an hour of 1 to 12 is nine o'clock, and the next
    // digit goes on to the next group.
    int n = 0;
    // With a maximum of 12, max / 10 is 1: a typed 1 waits for a second digit, since 10 to 12 are
    // still possible, while a 2 is complete. A lone 0 also waits.
    return is_number() && max != UNSET && max > 0 && read_number(core, n) && n > 0 && n > max / 10;
}

// Puts one typed character into the group and tells whether anything was done with it. The
// character is expected to have passed is_valid_char, and the caller asks is_full afterwards to
// decide whether to move on.
bool group_def::handle_char(view& v, element* owner, uint32_t c) {
    const tool::ustring now = text();
    const tool::wchars core = trim(now.chars());
    const char16_t ch = char16_t(c);
    // Read before fresh is cleared. A number starts again when the group was just entered or
    // already has all its digits.
    const bool start_over = fresh || core.length >= width;
    fresh = false;
    switch (type) {
    case TEXT:
    case LETTERS: {
        tool::array<char16_t> a;
        // Text is appended after the last character that is not blank: "ab " and c give "abc". A
        // group that is already full starts from blanks, so a further d gives "d  ".
        if (core.length < width) {
            for (size_t i = 0; i < width; ++i) a.push(i < now.length() ? now.chars()[i] : u' ');
        } else {
            for (size_t i = 0; i < width; ++i) a.push(u' ');
        }
        int last = -1;
        for (int i = 0; i < a.size(); ++i)
            if (!is_space(a[i])) last = i;
        if (last + 1 < a.size()) a[last + 1] = ch;
        set_text(v, owner, a.items());
        return true;
    }
    case NUMBER:
    case ZERO_NUMBER: {
        tool::ustring digits = start_over ? tool::ustring() : tool::ustring(core);
        const char16_t one[1] = {ch};
        digits = digits + tool::ustring(tool::wchars(one, 1));
        // The bounds wait until all digits are there; otherwise a 1 typed into a group from 10 to
        // 99 would at once turn into 10. With a maximum of 12, typing 1 and 5 gives 15 and shows
        // 12.
        if (digits.length() >= width) {
            int n = 0;
            read_number(digits.chars(), n);
            if (max != UNSET && n > max) digits = decimal(max);
            else if (min != UNSET && n < min) digits = decimal(min);
        }
        tool::ustring shown = digits;
        // Padded with blanks even for ZERO_NUMBER: leading zeros would make the number look
        // complete, and the next digit would start over instead of extending it. The zeros come
        // when deselect sets the text again.
        if (digits.length() < width) shown = repeat(u' ', width - digits.length()) + digits;
        set_text(v, owner, shown.chars());
        // The mark is taken off while the user types; deselect judges the number again.
        if (element* s = span.ptr()) s->state_off(v, INVALID);
        return true;
    }
    case LIST: {
        const int n = int(items.size());
        if (!n) return false;
        // From no item (-1) this goes to item 0, and from the last item back to the first.
        if (c == ' ') {
            item_index = (item_index + 1) % n;
            set_text(v, owner, items[item_index].chars());
            return true;
        }
        const unsigned up = tool::uctoupper(c);
        // The search starts after the current item and wraps round, so repeating a letter cycles
        // through its matches: with Jan, Jun and Jul, J goes from Jan to Jun, Jul and back to Jan.
        // The last try is the current item itself.
        for (int k = 1; k <= n; ++k) {
            const int i = ((item_index < 0 ? -1 : item_index) + k) % n;
            const tool::wchars it = items[i].chars();
            if (it.length && tool::uctoupper(it[0]) == up) {
                item_index = i;
                set_text(v, owner, it);
                return true;
            }
        }
        return false;
    }
    default: return false;
    }
}

bool group_def::drop_char(view& v, element* owner) {
    fresh = false;
    if (is_empty(u' ')) return false;
    const tool::ustring now = text();
    switch (type) {
    case NUMBER:
    case ZERO_NUMBER: {
        // The last digit goes and one character is put in front, so the width stays the same: "
        // 12" becomes "   1", and "0012" becomes "0001".
        tool::ustring kept(tool::wchars(now.chars().start, now.length() ? now.length() - 1 : 0));
        set_text(v, owner, (repeat(type == NUMBER ? u' ' : u'0', 1) + kept).chars());
        return true;
    }
    // An item cannot be shortened, so the list is cleared as a whole.
    case LIST: set_text(v, owner, repeat(u' ', width).chars()); return true;
    default: {
        tool::array<char16_t> a;
        for (char16_t ch : now.chars()) a.push(ch);
        // Blanks the last character that is not white space; the ones before it keep their places.
        for (int i = a.size(); i-- > 0;)
            if (!is_space(a[i])) {
                a[i] = u' ';
                break;
            }
        set_text(v, owner, a.items());
        return true;
    }
    }
}

// kind is 1 for the next value, -1 for the previous, 2 for the last or highest and -2 for the
// first or lowest. Stepping past either end wraps round. TEXT and LETTERS groups return false,
// which leaves the key unhandled.
bool group_def::increment(view& v, element* owner, int kind) {
    const tool::ustring now = text();
    const tool::wchars core = trim(now.chars());
    if (type == LIST) {
        const int n = int(items.size());
        if (!n) return false;
        // Text that matches no item counts as the first one, so a step up from a cleared list
        // shows the second item.
        int i = 0;
        for (int k = 0; k < n; ++k)
            if (items[k].chars() == core) i = k;
        switch (kind) {
        case 1: i = (i + 1) % n; break;
        case -1: i = (i + n - 1) % n; break;
        case 2: i = n - 1; break;
        case -2: i = 0; break;
        default: return false;
        }
        item_index = i;
        set_text(v, owner, items[i].chars());
        return true;
    }
    if (!is_number()) return false;
    // An empty number counts as 0. In a group from 1 to 12, a step up from there gives 1 and a
    // step down gives 12.
    int n = 0;
    read_number(core, n);
    const int hi = upper(), lo = lower();
    switch (kind) {
    case 1: n = n < hi ? n + 1 : lo; break;
    case -1: n = n > lo ? n - 1 : hi; break;
    case 2: n = hi; break;
    case -2: n = lo; break;
    default: return false;
    }
    set_text(v, owner, decimal(n).chars());
    return true;
}

// An empty group gives undefined, a number group an int, and other groups their text without
// padding and fill.
tool::value group_def::get_value(char16_t fill) const {
    const tool::ustring now = text();
    const tool::wchars core = trim(now.chars(), fill);
    if (!core.length) return tool::value();
    if (!is_number()) return tool::value(core);
    int n = 0;
    return read_number(core, n) ? tool::value(n) : tool::value();
}

bool group_def::set_value(view& v, element* owner, const tool::value& val, char16_t fill) {
    // No value shows the group as cleared, in its fill.
    if (val.is_undefined()) {
        set_text(v, owner, repeat(fill, width).chars());
        if (type == LIST) item_index = -1;
        return true;
    }
    if (is_number()) {
        int n = 0;
        // A fraction is dropped: 3.7 sets 3. Text without a number is refused, and the group stays
        // as it was.
        if (is_number_value(val)) n = int_setting(val, 0);
        else if (!read_number(trim(val.get(u"").chars()), n)) return false;
        // The bounds are not applied here; constraint_value does that when the group is
        // deselected.
        set_text(v, owner, decimal(n).chars());
        return true;
    }
    if (type < TEXT || type > LIST) return false;
    const tool::ustring s = val.get(u"");
    const tool::wchars shown(s.chars().start, std::min<size_t>(s.length(), width));
    // The whole text is compared, not the part cut to the width. Text that is no item is still
    // shown, with item_index at -1.
    if (type == LIST) {
        item_index = -1;
        for (int i = 0; i < int(items.size()); ++i)
            if (items[i] == s) item_index = i;
    }
    set_text(v, owner, shown);
    return true;
}

// --- the control

const char* masked_edit_ctl::behavior_name() const { return factory_name(_masked_edit_ctl_factory, "masked-edit"); }

bool masked_edit_ctl::focusable(const element* el) const { return el && el->tag != caption_tag(); }

bool masked_edit_ctl::wants_keyboard(element* el, tool::string* out) {
    if (is_readonly(el)) return false;
    if (out) *out = tool::string("text");
    return true;
}

// The layout is dropped before the update is queued, so the element is measured with the new
// content.
void masked_edit_ctl::remeasure(view& v, element* el) {
    el->drop_layout_tree(&v, false);
    v.add_to_update(el, CHANGE_DIMENSION);
    v.refresh(el, recti());
}

// Builds the groups on first need: while templ is empty, a mask attribute that is not empty is
// stored and turned into spans. Once templ is set the attributes are not read again. apply_text
// and get_text go through here, so the groups exist before text is poured in or read.
const tool::ustring& masked_edit_ctl::mask_template(view& v, element* el) {
    if (!templ.length() && el) {
        tool::ustring m;
        if (el->atts.get(mask_attr(), m) && m.length()) {
            templ = m;
            build_from_template(v, el);
        }
        tool::ustring ph;
        // Only the first character of the placeholder is used, as the fill for empty positions.
        if (el->atts.get(placeholder_attr(), ph) && ph.length()) fill_char = ph.chars()[0];
    }
    return templ;
}

// Replaces the element's content with text nodes for the literals and one span for each group. The
// mask "(###) ##" gives "(", a group of three at start 1, ") " and a group of two at start 6.
void masked_edit_ctl::build_from_template(view& v, element* el) {
    el->clear(&v);
    groups.clear();
    // The old index would point into groups that no longer exist.
    current = -1;
    const tool::wchars t = templ.chars();
    tool::array<char16_t> literal;
    auto flush = [&]() {
        if (literal.size()) el->append(new text(literal.items()), &v);
        literal.clear();
    };
    for (size_t i = 0; i < t.length;) {
        if (!is_mask_char(t[i])) {
            literal.push(t[i++]);
            continue;
        }
        // A group is a run of one and the same mask character, so "##00" makes two groups.
        size_t j = i;
        while (j < t.length && t[j] == t[i]) ++j;
        flush();
        group_def g;
        // start counts template characters; apply_text uses it to match template positions with
        // groups.
        g.start = unsigned(i);
        g.width = unsigned(std::min<size_t>(j - i, MAX_WIDTH));
        g.type = kind_of_mask_char(t[i]);
        tool::handle<element> span(new element(span_tag()));
        span->append(new text(repeat(u' ', g.width).chars()), nullptr);
        el->append(span, &v);
        g.span = span.get();
        groups.push_back(g);
        i = j;
    }
    flush();
    remeasure(v, el);
}

// Builds the groups from a list in which strings are literals, arrays are lists of choices and
// maps describe one group by "type". Template and content grow side by side. A definition that is
// no list is refused before anything is cleared; false is also returned when no group came out.
bool masked_edit_ctl::parse_groups(view& v, element* el, const tool::value& def) {
    const bool had_template = templ.length() > 0;
    const tool::ustring old_template = templ;
    int n = 0;
    if (!list_length(def, n)) return false;
    el->clear(&v);
    mask_def = def;
    groups.clear();
    current = -1;
    tool::array<char16_t> tmpl, literal;
    auto flush = [&]() {
        if (literal.size()) el->append(new text(literal.items()), &v);
        literal.clear();
    };
    for (int i = 0; i < n; ++i) {
        const tool::value item = list_item(def, i);
        group_def g;
        tool::ustring cls;
        int len = 0;
        // Literals go into the template too, so the start of later groups stays in step with the
        // text.
        if (item.is_string()) {
            for (char16_t c : item.get_chars()) {
                tmpl.push(c);
                literal.push(c);
            }
            continue;
        }
        // A bare array is the short form of a map with type "enum".
        if (list_length(item, len)) {
            g.type = LIST;
            for (int k = 0; k < len; ++k) g.items.push(list_item(item, k).get(u""));
        } else if (item.is_map() || item.is_proxy()) {
            const tool::ustring type = item.get_item("type").get(u"");
            cls = item.get_item("class").get(u"");
            if (type == tool::ustring(u"enum")) {
                g.type = LIST;
                const tool::value its = item.get_item("items");
                if (list_length(its, len))
                    for (int k = 0; k < len; ++k) g.items.push(list_item(its, k).get(u""));
                else g.items.push(tool::ustring(u"{no items!}"));
            } else if (type == tool::ustring(u"integer")) {
                g.type = item.get_item("leading-zero").get_bool(false) ? ZERO_NUMBER : NUMBER;
                g.min = int_setting(item.get_item("min"), UNSET);
                g.max = int_setting(item.get_item("max"), UNSET);
                g.step = int_setting(item.get_item("step"), UNSET);
                g.width = unsigned(std::clamp(int_setting(item.get_item("width"), 1), 1, int(MAX_WIDTH)));
            } else {
                // Any type name other than "enum" and "integer", or none, makes a text group.
                g.type = TEXT;
                g.filter = item.get_item("filter").get(u"");
                g.min = int_setting(item.get_item("min"), UNSET);
                g.width = unsigned(std::clamp(int_setting(item.get_item("width"), 1), 1, int(MAX_WIDTH)));
            }
        } else {
            continue;
        }
        // A list is as wide as its longest item, at least 1 and at most MAX_WIDTH.
        if (g.type == LIST) {
            size_t w = 1;
            for (const tool::ustring& it : g.items) w = std::max<size_t>(w, it.length());
            g.width = unsigned(std::min<size_t>(w, MAX_WIDTH));
        }
        flush();
        g.start = unsigned(tmpl.size());
        // One mask character for each position of the group: a list of Jan and Feb, the literal
        // "-" and an integer of width 2 give "___-##".
        for (unsigned k = 0; k < g.width; ++k) tmpl.push(mask_char_of_kind(g.type));
        tool::handle<element> span(new element(span_tag()));
        span->append(new text(repeat(u' ', g.width).chars()), nullptr);
        if (cls.length()) span->set_attr(ATTR_CLASS, cls.chars(), nullptr);
        el->append(span, &v);
        g.span = span.get();
        groups.push_back(g);
    }
    flush();
    // Set before apply_text is called: with an empty templ, mask_template would build the groups
    // again from the mask attribute.
    templ = tool::ustring(tmpl.items());
    // From now on get_value answers with an array of group values instead of the text.
    structured = true;
    if (had_template) {
        const tool::ustring now = el->get_text(v);
        apply_text(v, el, now.chars());
    } else {
        apply_text(v, el, tool::wchars());
    }
    (void)old_template;
    v.add_to_update(el, CHANGE_MODEL);
    return !groups.empty();
}

// Pours text into the mask. Literals come from the template and are not matched against the text,
// from which only letters and digits are taken: "12-34" in "##/##" gives "12/34". Positions left
// when the text runs out get the fill character. False means that there is no mask.
bool masked_edit_ctl::apply_text(view& v, element* el, tool::wchars text) {
    const tool::ustring& t = mask_template(v, el);
    if (!t.length()) return false;
    const tool::wchars tm = t.chars();
    tool::array<char16_t> out;
    size_t k = 0;
    for (size_t i = 0; i < tm.length; ++i) {
        if (!is_mask_char(tm[i])) {
            out.push(tm[i]);
            continue;
        }
        while (k < text.length && !is_alnum(text[k])) ++k;
        char16_t c = k < text.length ? text[k++] : fill_char;
        // The fill character passes without a test; any other must suit the group that covers this
        // position.
        if (c != fill_char) {
            const group_def* owner = nullptr;
            for (const group_def& g : groups)
                if (g.start <= i && i < g.start + g.width) owner = &g;
            // An unsuitable character is used up and leaves a blank, so the characters after it do
            // not move forward.
            if (!owner || !owner->is_valid_char(c)) c = u' ';
        }
        out.push(c);
    }
    // out holds one character for each template character, so a group's start indexes it directly.
    for (group_def& g : groups) {
        if (g.start >= unsigned(out.size())) continue;
        const size_t n = std::min<size_t>(g.width, unsigned(out.size()) - g.start);
        g.set_text(v, el, tool::wchars(out.items().start + g.start, n));
    }
    return true;
}

// Leaves the current group before entering the new one, so the old text is settled first. The
// index -1 means no group. An index outside the groups is stored and selects nothing, which is why
// other methods test current against both ends before using it.
void masked_edit_ctl::set_current_group(view& v, element* el, int index) {
    if (groups.empty()) return;
    if (index != current) {
        if (current >= 0 && current < int(groups.size())) groups[current].deselect(v, el, fill_char);
        current = index;
        if (current >= 0 && current < int(groups.size())) groups[current].select(v, el, fill_char);
    }
    // Posted even when the index has not changed.
    post_event(v, el, el, STATE_CHANGE_CODE, uint64_t(uint32_t(index)), true);
}

bool masked_edit_ctl::check_valid() const {
    for (size_t i = groups.size(); i-- > 0;)
        if (!groups[i].is_valid(fill_char)) return false;
    return true;
}

// The text includes the literals; undefined means that there is no mask.
tool::value masked_edit_ctl::get_text(view& v, element* el) {
    if (!mask_template(v, el).length()) return tool::value();
    return tool::value(el->get_text(v));
}

bool masked_edit_ctl::attach(view& v, element* el) {
    element_ = el;
    const tool::ustring value = el->atts.get(ATTR_VALUE);
    // Builds the groups from the mask attribute too, through mask_template. An empty value shows
    // the fill in every position.
    apply_text(v, el, value.chars());
    remeasure(v, el);
    set_current_group(v, el, -1);
    return true;
}

// A mask given as a list yields one value per group, undefined for the empty ones. A mask given as
// a string yields the whole text, but only when every group is valid: one empty number group makes
// the value undefined.
bool masked_edit_ctl::get_value(view& v, element* el, tool::value& out) {
    if (structured) {
        tool::value a = tool::value::make_array();
        for (const group_def& g : groups) a.push(g.get_value(fill_char));
        out = a;
    } else {
        out = check_valid() ? get_text(v, el) : tool::value();
    }
    return true;
}

bool masked_edit_ctl::set_group_values(view& v, element* el, const tool::value& val) {
    if (val.is_undefined()) {
        clear(v, el);
        return true;
    }
    int n = 0;
    if (!list_length(val, n) || n != int(groups.size())) return false;
    bool all = true;
    // set_value stands left of the &&, so the remaining groups are still set after one has refused
    // its value.
    for (int i = 0; i < n; ++i) all = groups[i].set_value(v, el, list_item(val, i), fill_char) && all;
    return all;
}

bool masked_edit_ctl::set_value(view& v, element* el, const tool::value& val) {
    int n = 0;
    // Undefined clears, and a list with one value per group is set group by group. Anything else,
    // including a list of another length, is poured in as text.
    if (val.is_undefined() || (list_length(val, n) && n == int(groups.size()))) {
        set_group_values(v, el, val);
    } else {
        const tool::ustring s = val.get(u"");
        if (!apply_text(v, el, s.chars())) return true;
    }
    // Setting the value wrote the current group with its fill or zeros; selecting it again
    // restores the blanks used for typing.
    if (current >= 0 && current < int(groups.size())) groups[current].select(v, el, fill_char);
    remeasure(v, el);
    return true;
}

bool masked_edit_ctl::set_mask(view& v, element* el, const tool::value& mask) {
    if (mask.is_string()) {
        templ = tool::ustring(mask.get_chars());
        return true;
    }
    int n = 0;
    if (!list_length(mask, n)) return false;
    const tool::ustring saved = templ;
    // parse_groups overwrites templ even when the list holds no group, so the earlier template is
    // put back.
    if (!parse_groups(v, el, mask)) templ = saved;
    return true;
}

// The reasons sent by this control are 0 for typing and stepping, 1 for paste, 2 for a deleted
// character and 3 for clearing everything.
bool masked_edit_ctl::notify_changed(view& v, element* el, int reason) {
    post_event(v, el, el, EDIT_INPUT, uint64_t(uint32_t(reason)));
    return true;
}

// Sent at once and not posted, because a handler may replace the text before it is used. When
// nobody handles the event, text stays as it was.
bool masked_edit_ctl::notify_changing(view& v, element* el, int reason, tool::ustring& text) {
    event_behavior e(el, el, CHANGING, uint64_t(uint32_t(reason)));
    e.data = tool::value(text);
    const bool handled = v.send_behavior_event(e);
    if (handled) text = e.data.get(u"");
    return handled;
}

// Copies the text of the whole control, whichever group is current.
bool masked_edit_ctl::copy(view& v, element* el) {
    const tool::value t = get_text(v, el);
    if (t.is_undefined()) return false;
    clipboard::set_text(t.get(u"").chars());
    return true;
}

bool masked_edit_ctl::cut(view& v, element* el) {
    const bool copied = copy(v, el);
    // The content is cleared only after it has reached the clipboard.
    if (copied) clear(v, el);
    return copied;
}

bool masked_edit_ctl::paste(view& v, element* el) {
    if (is_readonly(el) || !(clipboard::available_formats() & clipboard::cf_text)) return false;
    tool::ustring text;
    if (!clipboard::get(text)) return false;
    // The return value is not needed: a handler's replacement is already in text. The pasted text
    // then replaces the content of all groups, not just the current one.
    notify_changing(v, el, 1, text);
    if (!apply_text(v, el, text.chars())) return false;
    remeasure(v, el);
    notify_changed(v, el, 1);
    return true;
}

bool masked_edit_ctl::delete_back(view& v, element* el) {
    if (current >= 0 && current < int(groups.size())) {
        groups[current].drop_char(v, el);
        notify_changed(v, el, 2);
        // Once a group is empty the previous one becomes current, so repeated Backspace works its
        // way to the front.
        if (groups[current].is_empty(fill_char) && current > 0) set_current_group(v, el, current - 1);
    } else {
        // No current group stands for the whole control, so everything is cleared.
        clear(v, el);
        notify_changed(v, el, 3);
    }
    v.refresh(el, recti());
    return true;
}

// Steps the current group by an arrow, Home or End key. A handler of the request event may do the
// step itself and return new values for all groups; otherwise the group increments itself.
bool masked_edit_ctl::step(view& v, element* el, unsigned key, bool command, bool shift) {
    if (command || shift || current < 0 || current >= int(groups.size())) return false;
    int kind = 0;
    switch (key) {
    case KEY_DOWN_ARROW: kind = -1; break;
    case KEY_UP_ARROW: kind = 1; break;
    case KEY_HOME: kind = -2; break;
    case KEY_END: kind = 2; break;
    default: return false;
    }
    // The high 16 bits hold the kind and the low 16 the group: a step down (-1) in group 2 gives
    // 0xFFFF0002.
    event_behavior rq(el, el, MASKED_STEP_REQUEST, (uint64_t(uint32_t(kind)) << 16 & 0xFFFF0000u) | (current & 0xFFFF));
    get_value(v, el, rq.data);
    if (v.send_behavior_event(rq)) {
        const int kept = current;
        set_group_values(v, el, rq.data);
        // The new values were written in their settled form, so the group is prepared for typing
        // again.
        if (kept >= 0 && kept < int(groups.size())) groups[kept].select(v, el, fill_char);
        remeasure(v, el);
        return true;
    }
    return groups[current].increment(v, el, kind);
}

// --- input

bool masked_edit_ctl::on(view& v, element* el, event_key& e) {
    element* t = e.target.get();
    // A key counts when its target lies in the element, or when the element itself is in the
    // CURRENT state.
    if (!(t && t->belongs_to(el, true)) && !(el->state & CURRENT)) return false;
    const unsigned alts = e.alts & ~0x20u;
    if (e.cmd == KEY_CHAR) {
        const uint32_t c = e.code;
        // Characters typed with OPTION alone are left to others; with CONTROL and OPTION together
        // they are accepted.
        if (c == 127 || c < 32 || !is_editable(el) || alts == OPTION) return false;
        if (groups.empty()) return false;
        // Typing without a current group begins in the first one. It is not entered through
        // select, so fresh is set here to make the first digit replace the old number.
        if (current < 0) {
            current = 0;
            groups[0].fresh = true;
        }
        if (current >= int(groups.size())) return false;
        // The changing event runs handlers before this method is done; the handle keeps the
        // element alive until the return.
        tool::handle<element> hold(el);
        const int at = current;
        if (!groups[at].is_valid_char(c)) {
            beep();
            return false;
        }
        char16_t one[2] = {char16_t(c), 0};
        tool::ustring text(tool::wchars(one, c > 0xFFFF ? 0 : 1));
        notify_changing(v, el, 0, text);
        bool any = false, complete = false;
        for (char16_t ch : tool::ustring(text).chars()) {
            // handle_char stands left of the ||, so it runs for each character even when an
            // earlier one was taken.
            any = groups[at].handle_char(v, el, ch) || any;
            if (groups[at].is_full()) {
                if (current + 1 < int(groups.size())) set_current_group(v, el, current + 1);
                else complete = true;
            }
        }
        if (any) notify_changed(v, el, 0);
        // The last group is full, so the focus moves on, after the change was announced.
        if (complete) v.hand_focus_on();
        return true;
    }
    if (e.cmd != KEY_DOWN) return false;
    return on_key_down(v, el, e);
}

// Handles the editing and navigation keys. Cases that break out of the switch end in step, which
// refuses keys held with CONTROL or SHIFT, so a shortcut that could not run is reported as
// unhandled.
bool masked_edit_ctl::on_key_down(view& v, element* el, event_key& e) {
    const unsigned alts = e.alts & ~0x20u;
    if (alts & OPTION) return false;
    tool::handle<element> hold(el);
    const bool command = alts & CONTROL, shift = alts & SHIFT, editable = is_editable(el);
    const int last = int(groups.size()) - 1;
    switch (e.code) {
    case 'A':
        if (!command) break;
        // With no group current, a following Backspace clears the whole control.
        set_current_group(v, el, -1);
        return true;
    case 'C':
        if (command && copy(v, el)) return true;
        break;
    case 'V':
        if (command && editable && paste(v, el)) return true;
        break;
    case 'X':
        if (command && editable && cut(v, el)) return true;
        break;
    case KEY_BACKSPACE: return editable && delete_back(v, el);
    case KEY_INSERT:
        if (shift) return editable && paste(v, el);
        if (command && editable && cut(v, el)) return true;
        break;
    case KEY_DELETE:
        if (!editable) return false;
        clear(v, el);
        notify_changed(v, el, 3);
        return true;
    case KEY_RIGHT:
        // At the last group, or without groups, the key is left unhandled. From no group, Right
        // enters the first group and Left the last.
        if (current >= last) return false;
        set_current_group(v, el, current < 0 ? 0 : current + 1);
        return true;
    case KEY_LEFT:
        if (current == 0 || last < 0) return false;
        set_current_group(v, el, current < 0 ? last : current - 1);
        return true;
    case 340:
    case 344: {
        const style* st = el->get_style(v);
        // Needs CONTROL and a style with a defined direction; otherwise the key goes unhandled.
        if (!command || !st || !st->direction.is_defined()) break;
        el->set_attr(ATTR_DIR, tool::wchars(e.code == 340 ? u"ltr" : u"rtl"), &v);
        el->drop_layout(&v);
        el->commit_measure(v);
        return true;
    }
    default: break;
    }
    // The stepping keys act on the first group when none is current.
    if (current < 0) current = 0;
    if (current >= int(groups.size()) || !editable) return false;
    if (!step(v, el, e.code, command, shift)) return false;
    v.refresh(el, recti());
    notify_changed(v, el, 0);
    return true;
}

bool masked_edit_ctl::on(view& v, element* el, event_mouse& e) {
    if (e.is_sinking()) return false;
    const int cmd = e.event_code();
    tool::handle<element> hold(el);
    // The wheel is turned into an arrow key and takes the path of the keyboard, including the
    // request event that lets a handler do the step.
    if (cmd == MOUSE_WHEEL) {
        const double d = e.wheel_delta();
        if (d == 0) return false;
        const int again = current < 0 ? 0 : current;
        current = -2; // so that the group is selected again
        set_current_group(v, el, again);
        event_key k(el, KEY_DOWN, d < 0 ? KEY_DOWN_ARROW : KEY_UP_ARROW);
        k.alts = 0;
        return on(v, el, k);
    }
    if ((e.button_state() & 1) == 0) return false;
    element* t = e.target.get();
    switch (cmd) {
    case MOUSE_DOWN: {
        v.set_focus(el, 1, false);
        // Only a press on a group's own span hits it; a press on a literal or beside the groups
        // leaves none current.
        int hit = -1;
        for (int i = 0; i < int(groups.size()); ++i)
            if (t && groups[i].span.ptr() == t) hit = i;
        set_current_group(v, el, hit);
        if (hit >= 0) groups[hit].fresh = true; // a click on the current group too
        v.set_capture(el);
        return true;
    }
    // Dragging with the button down off the spans, onto the element itself, drops the current
    // group.
    case MOUSE_MOVE:
        if (t != el) return false;
        set_current_group(v, el, -1);
        return true;
    case MOUSE_UP:
        if (t != el) return false;
        v.release_capture(el);
        return true;
    case MOUSE_DCLICK: set_current_group(v, el, -1); return true;
    default: return false;
    }
}

bool masked_edit_ctl::on(view& v, element* el, event_focus& e) {
    if (e.is_sinking()) return false;
    tool::handle<element> hold(el);
    v.refresh(el, recti());
    auto restyle = [&]() {
        el->drop_style(&v);
        if (el->tag == caption_tag())
            if (element* p = el->parent_element()) p->drop_style(&v);
    };
    switch (e.event_code()) {
    case FOCUS_OUT:
        restyle();
        // Deselecting on the way out pads the text, applies the bounds and sets or clears INVALID.
        set_current_group(v, el, -1);
        return true;
    case FOCUS_IN:
        // With cause 1, or when a group is already current, the selection is left alone.
        if (e.cause != 1 && current < 0) set_current_group(v, el, 0);
        restyle();
        return true;
    default: return false;
    }
}

// Kind 0 asks for a command's state and kind 1 runs it. The state is 0 for a command that can run
// and 2 for one that cannot or is unknown here.
bool masked_edit_ctl::on(view& v, element* el, event_command& e) {
    const int kind = e.event_code();
    if (e.is_sinking() || kind > 1) return false;
    const bool run = kind == 1;
    const tool::wchars name = e.name.chars();
    auto state = [&](int s) {
        e.set_data(tool::value(s));
        return true;
    };
    if (name == tool::wchars(u"edit:cut")) return run ? cut(v, el) : state(0);
    if (name == tool::wchars(u"edit:copy")) return run ? copy(v, el) : state(0);
    if (name == tool::wchars(u"edit:paste"))
        return run ? paste(v, el)
                   : state(is_editable(el) && (clipboard::available_formats() & clipboard::cf_text) ? 0 : 2);
    return run ? false : state(2);
}

bool masked_edit_ctl::on_x_method_call(view& v, element* el, tool::chars name, const tool::value* argv, size_t argc,
                                       tool::value& retval) {
    auto is = [&](const char* n) { return name == tool::chars(n); };
    if (is("mask")) {
        // Without an argument the call returns the definition last given as a list.
        if (argc == 0) {
            retval = mask_def;
            return true;
        }
        if (argc != 1) return false;
        set_mask(v, el, argv[0]);
        return true;
    }
    if (argc != 1) return false;
    // For "copy", "paste" and "selectAll" the argument chooses between running the command (true)
    // and only asking whether it is available (false).
    const bool on = argv[0].get_bool(false);
    if (is("copy")) {
        if (!on) {
            retval = tool::value(true);
            return true;
        }
        retval = tool::value(copy(v, el));
        v.set_focus(el, 0, false);
        return true;
    }
    if (is("paste")) {
        if (!on) {
            retval = tool::value(is_editable(el) && (clipboard::available_formats() & clipboard::cf_text) != 0);
            return true;
        }
        retval = tool::value(paste(v, el));
        v.set_focus(el, 0, false);
        return true;
    }
    if (is("selectAll")) {
        if (!on) retval = tool::value(true);
        else {
            set_current_group(v, el, -1);
            v.refresh(el, recti());
        }
        return true;
    }
    if (is("selectGroup")) {
        // An argument that is not a number selects no group.
        set_current_group(v, el, is_number_value(argv[0]) ? int_setting(argv[0], -1) : -1);
        v.refresh(el, recti());
        return true;
    }
    return false;
}

// --- script class "masked"

namespace {

// The cast is unchecked: it relies on these functions being reached through the passport that
// masked_edit_ctl hands out.
masked_edit_ctl* masked_of(eom_asset_t* a) { return static_cast<masked_edit_ctl*>(ctl::from_asset(a)); }

// The control, its element and its view; false when the element is shown in none.
bool shown(masked_edit_ctl* m, element*& el, view*& v) {
    // Both outputs are written in either case, so callers may declare them without a value.
    el = m ? m->element_ : nullptr;
    v = el ? el->pview() : nullptr;
    return v != nullptr;
}

// A group index argument: a number, else the current group.
int index_arg(masked_edit_ctl* m, UINT argc, VALUE* argv, UINT i) {
    if (argc > i && is_number_value(passport_value(argv + i))) return int_setting(passport_value(argv + i), -1);
    return m->current;
}

bool m_select_all(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    masked_edit_ctl* m = masked_of(a);
    element* el;
    view* v;
    // The comma expression stores false as the script's result while the call itself counts as
    // done.
    if (!shown(m, el, v)) return passport_value(out) = tool::value(false), true;
    m->set_current_group(*v, el, -1);
    v->refresh(el, recti());
    passport_value(out) = tool::value(true);
    return true;
}

bool m_select_group(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    masked_edit_ctl* m = masked_of(a);
    element* el;
    view* v;
    if (!shown(m, el, v)) return passport_value(out) = tool::value(false), true;
    // Without a number this selects the first group, unlike the method call "selectGroup" above,
    // which then selects none.
    const int i = argc && is_number_value(passport_value(argv)) ? int_setting(passport_value(argv), 0) : 0;
    m->set_current_group(*v, el, i);
    v->refresh(el, recti());
    passport_value(out) = tool::value(true);
    return true;
}

bool m_set_group_value(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    masked_edit_ctl* m = masked_of(a);
    element* el;
    view* v;
    const int i = index_arg(m, argc, argv, 0);
    if (!shown(m, el, v) || i < 0 || i >= int(m->groups.size())) return passport_value(out) = tool::value(false), true;
    // A missing second argument passes undefined, which clears the group to its fill.
    m->groups[i].set_value(*v, el, argc > 1 ? passport_value(argv + 1) : tool::value(), m->fill_char);
    v->refresh(el, recti());
    passport_value(out) = tool::value(true);
    return true;
}

bool m_get_group_value(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    masked_edit_ctl* m = masked_of(a);
    element* el;
    view* v;
    const int i = index_arg(m, argc, argv, 0);
    if (!shown(m, el, v)) return passport_value(out) = tool::value(false), true;
    // An index outside the groups gives undefined; false is returned only when the element is in
    // no view.
    passport_value(out) = i >= 0 && i < int(m->groups.size()) ? m->groups[i].get_value(m->fill_char) : tool::value();
    return true;
}

bool m_group_type(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    // Indexed by the group type minus 1, so the order must follow the type constants, and a new
    // type needs a symbol here.
    static const char* const names[] = {"_", "@", "#", "0", "|"};
    masked_edit_ctl* m = masked_of(a);
    element* el;
    view* v;
    const int i = index_arg(m, argc, argv, 0);
    if (!shown(m, el, v)) return passport_value(out) = tool::value(false), true;
    const unsigned k = i >= 0 && i < int(m->groups.size()) ? m->groups[i].type : 0;
    passport_value(out) = k >= 1 && k <= 5 ? tool::value::symbol(names[k - 1]) : tool::value();
    return true;
}

bool m_groups_count(eom_asset_t* a, VALUE* out) {
    passport_value(out) = tool::value(int(masked_of(a)->groups.size()));
    return true;
}

bool m_get_current(eom_asset_t* a, VALUE* out) {
    passport_value(out) = tool::value(masked_of(a)->current);
    return true;
}

bool m_put_current(eom_asset_t* a, VALUE* in) {
    masked_edit_ctl* m = masked_of(a);
    element* el;
    view* v;
    if (!shown(m, el, v)) return false;
    // Assigning anything that is not a number leaves no group current.
    m->set_current_group(*v, el, is_number_value(passport_value(in)) ? int_setting(passport_value(in), -1) : -1);
    v->refresh(el, recti());
    return true;
}

bool m_get_mask(eom_asset_t* a, VALUE* out) {
    passport_value(out) = masked_of(a)->mask_def;
    return true;
}

bool m_put_mask(eom_asset_t* a, VALUE* in) {
    masked_edit_ctl* m = masked_of(a);
    element* el;
    view* v;
    if (!shown(m, el, v)) return false;
    return m->set_mask(*v, el, passport_value(in)) || passport_value(in).is_string();
}

// Gives an array for every kind of mask, while the control's own get_value returns text for a mask
// given as a string. No view is needed to read it.
bool m_get_value(eom_asset_t* a, VALUE* out) {
    masked_edit_ctl* m = masked_of(a);
    tool::value arr = tool::value::make_array();
    for (const group_def& g : m->groups) arr.push(g.get_value(m->fill_char));
    passport_value(out) = arr;
    return true;
}

bool m_put_value(eom_asset_t* a, VALUE* in) {
    masked_edit_ctl* m = masked_of(a);
    element* el;
    view* v;
    if (!shown(m, el, v)) return false;
    // A list whose length differs from the group count is refused before any group changes;
    // undefined clears them all.
    const bool ok = m->set_group_values(*v, el, passport_value(in));
    v->refresh(el, recti());
    return ok;
}

} // namespace

// The tables and the passport are static, so all masked edits share one. groupsCount has no setter
// and can only be read.
eom_passport_t* masked_edit_ctl::asset_get_passport() {
    static const passport_property props[] = {
        {"groupsCount", &m_groups_count, nullptr},
        {"currentGroup", &m_get_current, &m_put_current},
        {"mask", &m_get_mask, &m_put_mask},
        {"value", &m_get_value, &m_put_value},
    };
    static const passport_method methods[] = {
        {"selectAll", 0, &m_select_all},
        {"selectGroup", 1, &m_select_group},
        {"setGroupValue", 2, &m_set_group_value},
        {"getGroupValue", 1, &m_get_group_value},
        {"groupType", 1, &m_group_type},
    };
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("masked", props, methods);
}

// The global handle keeps the factory alive, since the registry is given only a plain pointer.
void init_masked_edit() {
    _masked_edit_ctl_factory = new masked_edit_ctl_factory();
    ctl_factory::add(_masked_edit_ctl_factory.get());
}

} // namespace html::behavior
