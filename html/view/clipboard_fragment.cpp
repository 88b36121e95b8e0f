// The HTML fragment format: a header of decimal byte offsets, the source
// URL, then the page with the fragment between two marker comments. Kept
// apart from the rest of the clipboard model, on the utility library alone,
// so that its reader can be fuzzed by itself.
#include <algorithm>
#include <cstring>
#include "html/view/clipboard.h"

namespace html {

namespace {

constexpr char START_MARK[] = "<!--StartFragment-->";
constexpr char END_MARK[] = "<!--EndFragment-->";

void append(tool::array<unsigned char>& out, tool::chars s) {
    out.push(reinterpret_cast<const unsigned char*>(s.start), s.length);
}

// The offset of the first occurrence of `what` in `in`, or -1.
long long find(tool::bytes in, tool::chars what) {
    if (what.length == 0 || in.length < what.length) return -1;
    const unsigned char* end = in.start + in.length - what.length + 1;
    for (const unsigned char* p = in.start; p < end; ++p) {
        p = static_cast<const unsigned char*>(std::memchr(p, what[0], size_t(end - p)));
        if (!p) return -1;
        if (std::memcmp(p, what.start, what.length) == 0) return p - in.start;
    }
    return -1;
}

// Decimal digits with overflow checks: a value past 32 bits reads as 0, as
// does one without digits; leading spaces and a sign are not numbers here.
uint32_t read_offset(tool::chars s) {
    uint64_t v = 0;
    size_t i = 0;
    while (i < s.length && s[i] == ' ') ++i;
    size_t first = i;
    for (; i < s.length && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + uint64_t(s[i] - '0');
        if (v > 0xFFFFFFFFull) return 0;
    }
    return i == first ? 0 : uint32_t(v);
}

void write_digits(unsigned char* at, size_t value) {
    for (int i = 7; i >= 0; --i, value /= 10) at[i] = static_cast<unsigned char>('0' + value % 10);
}

} // namespace

bool parse_cf_html(tool::bytes data, uint32_t& start_html, uint32_t& end_html, uint32_t& start_fragment,
                   uint32_t& end_fragment, tool::string& source_url) {
    start_html = end_html = start_fragment = end_fragment = 0;
    const size_t n = data.length;
    size_t p = 0;
    for (;;) {
        while (p < n && data[p] != 0 && data[p] <= 0x20) ++p;
        if (start_html && p >= start_html) return true;
        if (p >= n || data[p] == 0) break;
        size_t name_start = p;
        while (p < n && data[p] != ':' && data[p] != 0) ++p;
        if (p >= n || data[p] == 0) break;
        tool::string name(tool::chars(reinterpret_cast<const char*>(data.start + name_start), p - name_start));
        name.to_lower();
        ++p; // the colon
        size_t value_start = p;
        while (p < n && data[p] >= 0x20) ++p;
        tool::chars value(reinterpret_cast<const char*>(data.start + value_start), p - value_start);
        if (name == "starthtml") start_html = read_offset(value);
        else if (name == "endhtml") end_html = read_offset(value);
        else if (name == "startfragment") start_fragment = read_offset(value);
        else if (name == "endfragment") end_fragment = read_offset(value);
        else if (name == "sourceurl") source_url = tool::string(value);
    }
    return start_html && end_html && start_fragment && end_fragment;
}

namespace clipboard {

tool::handle<html_item> html_item::from_cf_html(tool::bytes bytes) {
    tool::handle<html_item> it = new html_item();
    uint32_t sh = 0, eh = 0, sf = 0, ef = 0;
    parse_cf_html(bytes, sh, eh, sf, ef, it->url);
    if (sh < eh) {
        size_t s = std::min<size_t>(sh, bytes.length), e = std::min<size_t>(eh, bytes.length);
        it->html.push(bytes.start + s, e - s);
    } else {
        it->html.push(bytes.start, bytes.length);
    }
    return it;
}

void html_cf(tool::bytes html, tool::chars url, tool::array<unsigned char>& out) {
    static constexpr char header[] =
        "Version:1.0\r\nStartHTML:00000000\r\nEndHTML:00000000\r\nStartFragment:00000000\r\nEndFragment:00000000\r\n";
    const tool::chars start_mark(START_MARK, sizeof START_MARK - 1), end_mark(END_MARK, sizeof END_MARK - 1);
    const bool marked = find(html, start_mark) >= 0;
    out.clear();
    const size_t total = (sizeof header - 1) + 12 + url.length + 13 + html.length +
                         (marked ? 0 : start_mark.length + end_mark.length);
    // Eight digits cannot say where a larger page ends.
    if (total > max_fragment) return;
    out.reserve(html.length + 400 + url.length);
    append(out, tool::chars(header, sizeof header - 1));
    append(out, tool::chars("SourceUrl:"));
    append(out, url);
    append(out, tool::chars("\r\n"));
    const size_t start_html = size_t(out.size());
    append(out, tool::chars("<html>"));
    if (!marked) append(out, start_mark);
    out.push(html.start, html.length);
    if (!marked) append(out, end_mark);
    append(out, tool::chars("</html>"));
    const size_t end_html = size_t(out.size());
    long long sf = find(out.items(), start_mark), ef = find(out.items(), end_mark);
    if (sf < 0 || ef < 0) {
        out.clear();
        return;
    }
    unsigned char* h = out.head();
    write_digits(h + 23, start_html);
    write_digits(h + 41, end_html);
    write_digits(h + 65, size_t(sf));
    write_digits(h + 87, size_t(ef));
}

} // namespace clipboard
} // namespace html
