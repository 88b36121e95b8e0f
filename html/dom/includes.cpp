// Markup that acts on the parse: include elements splice other documents
// into the input, meta elements fix the encoding or register URL aliases,
// and media conditions decide whether an include applies.
#include "gool/name.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/inert_content.h"
#include "html/dom/markup_istream.h"
#include "html/dom/tag.h"
#include "html/dom/trust.h"
#include "html/view/request.h"
#include "html/view/request_origin.h"
#include "html/view/view.h"
#include "tool/encodings.h"
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/eval/parser.h"
#include "tool/url.h"

namespace html {

namespace {
bool is_space(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

tool::wchars trim(tool::wchars s) {
    while (s.length && is_space(s[0]))
        s.prune(1);
    while (s.length && is_space(s.last()))
        --s.length;
    return s;
}

unsigned attr_symbol(const char* name) { return gool::name::symbol(name); }
} // namespace

tool::string attribute_bag::get_url(const tool::string& base, unsigned name) const {
    int i = find(name);
    if (i < 0 || items[i].value.is_empty()) return {};
    tool::wchars v = items[i].value.chars();
    if (v[0] == u'#') return tool::string(v);
    return tool::combine_url(base, v);
}

tool::string attribute_bag::get_string(unsigned name) const {
    int i = find(name);
    return i < 0 ? tool::string() : tool::string(items[i].value.chars());
}

void dom_builder::on_include(const attribute_bag& atts, bool empty) {
    tool::string url = atts.get_url(input.url, ATTR_SRC);
    // An include waits for its markup, holding the window's thread for as
    // long as the server likes: a network page waits for nothing from the
    // network, and its include shows its own content.
    const bool waits_refused = doc && is_network_url(url.chars()) && !(document_features(doc) & LOCAL_ORIGIN);
    if (waits_refused && pview)
        pview->debug_printf(0, 1, "<include src=\"%s\">: a network page loads nothing synchronously\n", url.c_str());
    if (!url.is_empty() && pview && !waits_refused && check_mquery(atts.get(ATTR_MEDIA).chars())) {
        tool::handle<request> rq(new request(url.chars(), RT_DATA_HTML));
        // The document being built asks: a network document reads no local file.
        rq->element = doc.get();
        // Its markup becomes this document's content: another origin's only
        // when that server shares it.
        keep_to_origin_of(rq, doc.get());
        if (pview->fetch_request_data(rq, true) && !rq->data.is_empty()) {
            // Markup from lower trust goes in inert: in this document it
            // would run and load with this document's powers.
            tool::array<unsigned char> inert;
            tool::bytes markup = rq->data.items();
            const bool lower = url_of_lower_trust(doc, url.chars()) || url_of_lower_trust(doc, rq->url.chars());
            if (!lower || inert_markup(markup, rq->url, false, inert)) {
                if (lower) markup = inert.items();
                // The include's own content is the fallback; it goes with the tag.
                if (!empty) skip_until_end_of(tag::INCLUDE);
                input.push_include(doc ? doc->url : tool::string(), url, markup);
                return;
            }
        }
    }
    if (empty) return;
    // Not included: the element stays, holding its content, up to its end tag.
    tool::handle<element> e(new element(tag::INCLUDE));
    e->atts = atts;
    open(e);
}

bool dom_builder::got_meta(element* meta) {
    static const unsigned http_equiv = attr_symbol("http-equiv"), content = attr_symbol("content"),
                          charset = attr_symbol("charset"), alias = attr_symbol("alias");
    // A code page once fixed (by a byte-order mark or a known name) stays;
    // 8-bit input is read as UTF-8 whatever the name says.
    auto fix_encoding = [&](tool::wchars name) {
        if (input.code_page != 0) return;
        input.code_page = tool::get_lang_id(tool::string(name).chars());
        input.decoder = input.code_page == istream::CP_UTF16 ? get_char_utf16 : get_char_utf8;
    };
    if (tool::equal_ignore_case(meta->atts.get(http_equiv).chars(), u"content-type")) {
        tool::ustring text = meta->atts.get(content);
        text.to_lower();
        tool::wchars name(u"system");
        int i = text.index_of(tool::wchars(u"charset="));
        if (i >= 0) {
            tool::wchars given = trim(text.chars().sub(size_t(i) + 8));
            if (given.length) name = given;
        }
        fix_encoding(name);
        return false;
    }
    tool::ustring cs = meta->atts.get(charset);
    if (!cs.is_empty()) {
        fix_encoding(cs.chars());
        return false;
    }
    tool::ustring name = meta->atts.get(alias);
    if (!name.is_empty() && doc) {
        tool::string url = meta->atts.get_url(doc->url, ATTR_HREF);
        if (!url.is_empty()) doc->url_aliases[tool::string(name.chars())] = url;
    }
    return true;
}

bool dom_builder::check_mquery(tool::wchars media) {
    if (media.is_empty()) return true;
    tool::handle<tool::eval::conduit> c(new tool::eval::conduit());
    tool::string url = doc ? doc->url : tool::string();
    tool::wchars rest;
    try {
        tool::eval::parser p(*c, url, line);
        rest = p.parse_mediaq(media);
    } catch (const tool::eval::parse_error&) {
        debug_printf(pview, 2, 1, "error parsing media section at (%s(%d))\n", url.c_str(), line);
        return false;
    }
    if (!rest.is_empty()) return true;
    view* v = doc ? doc->pview() : nullptr;
    if (!v) return true;
    return v->eval_media_query(doc, c);
}

} // namespace html
