// CSS values: the text is read declaration by declaration by the declaration
// reader, the variable and custom-attribute readers and the single-value
// reader; the variable values become the variables --a to --h of an element
// (so that they refer to each other, cycles included) and every value read is
// then resolved against them. Each declaration's value list is also applied to
// a style through set_attribute_value, under a property id taken from the
// first byte of the input and counted up per declaration (ids past the
// table included), and printed back with to_value, as is every id at the
// end. The resolved values also go through the filter, image transformation
// and gradient readers.
#include <cstdint>
#include "gool/name.h"
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/filter_v.h"
#include "html/css/gradient.h"
#include "html/css/image_filters.h"
#include "html/css/property_apply.h"
#include "html/css/style.h"
#include "html/css/value_parser.h"
#include "html/css/variables.h"
#include "html/dom/element.h"
#include "tool/debug.h"

namespace {

struct vars_element : html::element {
    vars_element() : html::element(0) {}
    bool get_var(const html::element_context&, unsigned name, tool::value& out,
                 const html::style*) const override {
        for (int i = 0; i < 8; ++i)
            if (symbols[i] == name && !vars[i].is_undefined()) {
                out = vars[i];
                return true;
            }
        return false;
    }
    unsigned symbols[8] = {};
    tool::value vars[8];
};

// Runs `read` from each declaration start to the end of the text; a reader
// that does not move on is moved past one character.
template <typename F> void each_declaration(tool::wchars text, F read) {
    tool::string url("file:///fuzz/a.css");
    html::css_istream in(text, url, 1);
    for (int n = 0; !in.at_end() && n < 4096; ++n) {
        const char16_t* before = in.pos;
        read(in, url);
        uint32_t t = in.a_token();
        if (t == html::css_istream::T_END) break;
        if (t != ';' && t != '}') in.push_back();
        if (in.pos == before) ++in.pos;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (tool::setup_debug_output(nullptr, nullptr), true); // calc() errors
    (void)quiet;
    unsigned id = size ? data[0] : 0;
    tool::ustring text(tool::bytes(data, size));
    tool::handle<vars_element> el = new vars_element();
    for (int i = 0; i < 8; ++i) {
        char name[2] = {char('a' + i), 0};
        el->symbols[i] = gool::name::symbol(name);
    }
    tool::array<tool::value> values;
    tool::handle<html::style> st = new html::style();
    html::element_context apply_ctx(nullptr, el);
    int var_index = 0;
    each_declaration(text.chars(), [&](html::css_istream& in, const tool::string& url) {
        tool::value v;
        if (html::parse_variable_value(nullptr, url, in, v, nullptr)) el->vars[var_index++ % 8] = v;
    });
    each_declaration(text.chars(), [&](html::css_istream& in, const tool::string& url) {
        tool::array<tool::value> out;
        bool important = false;
        if (html::crack_attribute_value(nullptr, url, in, out, important, nullptr,
                                        html::CAV_NORMAL)) {
            values.push(out.items());
            if (html::set_attribute_value(apply_ctx, *st, id, out.items(), nullptr)) st->to_value(id);
            id = (id + 1) % 256;
        }
    });
    each_declaration(text.chars(), [&](html::css_istream& in, const tool::string& url) {
        tool::value v;
        if (html::parse_custom_attribute_value(nullptr, url, in, v, nullptr)) values.push(v);
        if (html::parse_value(nullptr, url, in, v)) values.push(v);
    });
    html::element_context ctx(nullptr, el);
    for (int i = 0; i < 8; ++i)
        html::resolve_var(ctx, el->vars[i]);
    tool::array<tool::value> resolved;
    for (const tool::value& v : values) {
        resolved.push(html::resolve_var(ctx, v));
        if (resolved.size() > 256) break;
    }
    html::filter_v filter;
    html::filter_value(filter, resolved.items());
    for (unsigned printed = 0; printed <= 241; ++printed) st->to_value(printed);
    st->to_value(tool::chars("--a"));
    tool::handle<html::style> layers = html::style::create();
    html::image_transformation(layers, layers->background, resolved.items());
    tool::value_handle<html::gradient> gradient;
    for (const tool::value& v : resolved) {
        html::filter_value(filter, tool::slice<tool::value>(&v, 1));
        html::image_transformation(layers, layers->foreground, tool::slice<tool::value>(&v, 1));
        html::background_gradient(gradient, v);
    }
    return 0;
}
