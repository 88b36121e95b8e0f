// What an element holds, for hosts: its HTML and text, its attributes, its
// computed and run-time styles and style variables, HTML inserted around or
// inside it, and URLs resolved against its document.
#include <string>
#include "api/api_functions.h"
#include "api/element_calls.h"
#include "gool/name.h"
#include "html/css/element_context.h"
#include "html/css/properties.h"
#include "html/css/style_prop_list.h"
#include "html/css/style.h"
#include "html/css/value_parser.h"
#include "html/dom/document.h"
#include "html/dom/insert_html.h"
#include "html/view/ostreams.h"
#include "html/view/view.h"
#include "tool/url.h"
#include "tool/wildcard.h"

using namespace ostrel::api;

namespace {

tool::wchars zero_terminated(const char16_t* s) {
    return s ? tool::wchars(s, std::char_traits<char16_t>::length(s)) : tool::wchars();
}

// The place of the attribute in the bag, -1 when absent. A name the name
// table had no room for is found by its spelling.
int attribute_index(const html::attribute_bag& bag, tool::chars name) {
    unsigned sym = gool::name::symbol(name);
    return sym == gool::name::undefined ? bag.find_unlisted(name) : bag.find(sym);
}

// Sets the attribute (value non-null) or removes it; the element's own hooks
// tell its view, if any.
void set_attribute(html::element* el, const tool::string& name, const tool::ustring* value) {
    unsigned sym = gool::name::symbol(name);
    if (sym == gool::name::undefined) {
        if (value) (void)el->atts.set_unlisted(name.chars(), value->chars());
        else if (int i = el->atts.find_unlisted(name.chars()); i >= 0) el->atts.remove_at(i);
        return;
    }
    if (value) (void)el->set_attr(sym, value->chars(), nullptr);
    else (void)el->remove_attr(sym, nullptr);
}

// Run-time styles of an element in a view. A name of the form var(x) sets
// the style variable x from a parsed value; 4 when the value is no CSS value.
INT set_run_time_style(html::view* view, html::element* el, const tool::string* name, const tool::ustring* value) {
    if (!name) {
        el->inline_rules = nullptr;
        view->add_to_update(el, html::CHANGE_REDRAW);
        return 0;
    }
    unsigned property = html::cssa::symbol(name->chars());
    if (!value) {
        if (property == html::cssa::no_property) return 5;
        el->set_style_attribute(property, tool::value());
        return 0;
    }
    if (tool::wildcard_match(name->chars(), "var(*)") == 0) {
        html::element_context ctx(view, el);
        tool::value parsed;
        if (!html::parse_css_value(ctx, value->chars(), parsed)) return 4;
        tool::chars var = name->chars();
        if (var.length == 5) return 4; // "var()" names no variable
        (void)el->set_style_variable(view, tool::chars(var.start + 4, var.length - 5), parsed, false);
        return 0;
    }
    if (property == html::cssa::no_property) return 5;
    el->set_style_attribute(property, value->chars());
    return 0;
}

} // namespace

INT OstrelGetElementHtmlCB_api(HELEMENT he, BOOL outer, BYTES_RECEIVER* cb, void* param) {
    if (!cb) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    html::ostream_8 os;
    if (outer) el->emit(os, nullptr);
    else el->emit_content(os, nullptr);
    const UINT length = UINT(os.out.size());
    os.out.push(0);
    cb(os.out.head(), length, param);
    return 0;
}

INT OstrelGetElementTextCB_api(HELEMENT he, UTF16_RECEIVER* cb, void* param) {
    if (!cb) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    if (html::view* v = el->pview()) {
        tool::ustring text = el->get_text(*v);
        cb(text.c_str(), UINT(text.length()), param);
        return 0;
    }
    tool::array<char16_t> text;
    el->emit_text(text, true);
    const UINT length = UINT(text.size());
    text.push(0);
    cb(text.head(), length, param);
    return 0;
}

INT OstrelSetElementText_api(HELEMENT he, const OSTREL_CHAR* text, UINT length) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT r = resolve_element(he, el, v)) return r;
    // The work may run on another thread after the host's buffer is reused:
    // it carries a copy.
    const bool clear = !text;
    tool::ustring copy = text ? tool::ustring(tool::wchars(text, length)) : tool::ustring();
    return on_view_thread(v.get(), el, [clear, copy](html::view* view, html::element* e) -> INT {
        if (clear) e->clear(view);
        else e->set_text(view, copy.chars());
        return 0;
    });
}

INT OstrelGetAttributeCount_api(HELEMENT he, UINT* out) {
    if (!out) return 4;
    html::element* el = element_of_handle(he);
    if (!el) return 2;
    *out = UINT(el->atts.size());
    return 0;
}

INT OstrelGetNthAttributeNameCB_api(HELEMENT he, UINT n, UTF8_RECEIVER* cb, void* param) {
    if (!cb) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    if (n >= UINT(el->atts.size())) return 4;
    tool::string name = html::attribute_bag::name_of(el->atts.at(int(n)));
    cb(name.c_str(), UINT(name.length()), param);
    return 0;
}

INT OstrelGetNthAttributeValueCB_api(HELEMENT he, UINT n, UTF16_RECEIVER* cb, void* param) {
    if (!cb) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    if (n >= UINT(el->atts.size())) return 4;
    const tool::ustring& value = el->atts.at(int(n)).value;
    cb(value.c_str(), UINT(value.length()), param);
    return 0;
}

INT OstrelGetAttributeByNameCB_api(HELEMENT he, const char* name, UTF16_RECEIVER* cb, void* param) {
    if (!name || !cb) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    int i = attribute_index(el->atts, tool::chars(name));
    if (i < 0) return -1;
    const tool::ustring& value = el->atts.at(i).value;
    cb(value.c_str(), UINT(value.length()), param);
    return 0;
}

INT OstrelSetAttributeByName_api(HELEMENT he, const char* name, const OSTREL_CHAR* value) {
    if (!name) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (resolve_element(he, el, v) == 2) return 2;
    tool::string n(name);
    const bool remove = !value;
    tool::ustring copy(zero_terminated(value));
    if (!v) {
        set_attribute(el.get(), n, remove ? nullptr : &copy);
        return 0;
    }
    return on_view_thread(v.get(), el, [n, remove, copy](html::view*, html::element* e) -> INT {
        set_attribute(e, n, remove ? nullptr : &copy);
        return 0;
    });
}

// Only the bag empties: no hook runs, no one hears of it, nothing restyles.
INT OstrelClearAttributes_api(HELEMENT he) {
    html::element* el = element_of_handle(he);
    if (!el) return 2;
    el->atts = html::attribute_bag();
    return 0;
}

INT OstrelGetStyleAttributeCB_api(HELEMENT he, const char* name, UTF16_RECEIVER* cb, void* param) {
    if (!cb) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT r = resolve_element(he, el, v)) return r;
    tool::string n(name ? name : "");
    // The host's callback runs on the view's thread while the host waits.
    return on_view_thread(v.get(), el, [n, cb, param](html::view* view, html::element* e) -> INT {
        html::style* st = e->get_style(*view, nullptr);
        tool::ustring text = st ? st->to_value(n.chars()).get(u"") : tool::ustring();
        cb(text.c_str(), UINT(text.length()), param);
        return 0;
    });
}

INT OstrelSetStyleAttribute_api(HELEMENT he, const char* name, const OSTREL_CHAR* value) {
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT r = resolve_element(he, el, v)) return r;
    const bool has_name = name, has_value = value;
    tool::string n(name ? name : "");
    tool::ustring copy(zero_terminated(value));
    return on_view_thread(v.get(), el, [=](html::view* view, html::element* e) -> INT {
        return set_run_time_style(view, e, has_name ? &n : nullptr, has_value ? &copy : nullptr);
    });
}

// note: a place outside the table answers 5 ("cannot be carried out"): the
// host asked for something that did not happen.
INT OstrelSetElementHtml_api(HELEMENT he, const BYTE* html, UINT length, UINT where) {
    if (!html || !length) return 4;
    tool::handle<html::element> el;
    tool::handle<html::view> v;
    if (INT r = resolve_element(he, el, v)) return r == 3 ? 1 : r;
    if (where > html::SE_INSERT_AFTER) return 5;
    // A counted copy: the work and its queued copy share one buffer.
    tool::string copy(reinterpret_cast<const char*>(html), length);
    return on_view_thread(v.get(), el, [copy, where](html::view* view, html::element* e) -> INT {
        // insert_html moves its element argument; the host's handle keeps
        // naming the element it named.
        tool::handle<html::element> at(e);
        tool::bytes bytes(reinterpret_cast<const unsigned char*>(copy.c_str()), copy.length());
        return view->set_element_html(at, bytes, where, tool::string()) ? 0 : 5;
    });
}

INT OstrelCombineURL_api(HELEMENT he, OSTREL_CHAR* buffer, UINT capacity) {
    if (!buffer || !capacity) return 4;
    tool::handle<html::element> el = element_of_handle(he);
    if (!el) return 2;
    html::document* d = el->doc();
    if (!d) return 3;
    // The URL ends at its NUL, and never past the buffer the host declared.
    size_t given = 0;
    while (given < capacity && buffer[given]) ++given;
    tool::ustring url(tool::combine_url(d->base_url(), tool::wchars(buffer, given)));
    const size_t n = url.length() < capacity - 1 ? url.length() : capacity - 1;
    std::char_traits<char16_t>::copy(buffer, url.c_str(), n);
    buffer[n] = 0;
    return 0;
}
