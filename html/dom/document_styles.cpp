// The document's style sheets: style elements and linked sheets as the
// markup closes them, sheets by URL, and sheet data that arrives later.
#include "html/css/stock_styles.h"
#include "html/css/style_bag.h"
#include "html/css/style_loading.h"
#include "html/css/style_parser.h"
#include "html/dom/document.h"
#include "html/dom/trust.h"
#include "html/view/request.h"
#include "html/view/view.h"

namespace html {

namespace {

// The key of the sheets loaded by URL alone.
const char url_sheet_key[] = "z";

tool::ustring decode(const tool::array<unsigned char>& data) {
    return tool::ustring(tool::bytes(data.head(), size_t(data.size())));
}

// Whether a "forlang" list ("en;de", "en,de") names the language, in any
// letter case.
bool lang_listed(tool::wchars list, tool::wchars lang) {
    while (list.length) {
        size_t n = 0;
        while (n < list.length && list[n] != u';' && list[n] != u',') ++n;
        tool::wchars item = list.sub(0, n);
        while (item.length && item[0] == u' ') item = item.sub(1);
        while (item.length && item[item.length - 1] == u' ') item = item.sub(0, item.length - 1);
        if (tool::equal_ignore_case(item, lang)) return true;
        list = n < list.length ? list.sub(n + 1) : tool::wchars();
    }
    return false;
}

// The name under which the document's source list keeps the sheet of a style
// element: its URL, else its place in the markup and its key (two style
// elements on one line differ by their keys).
tool::string style_source(const tool::string& doc_url, const tool::string& src, element* el, const tool::string& key) {
    if (!src.is_empty()) return src;
    int line = el->line_no();
    if (line <= 0) line = 1;
    tool::string source;
    source.format("%s#%d", doc_url.c_str(), line);
    source += key;
    return source;
}

bool sheet_loaded(doc_style_bag* styles, const tool::string& source) {
    bool seen = false;
    return styles->sources.find(source, seen) && seen;
}

} // namespace

style_bag* document::get_named_style_set(tool::chars name) const {
    if (name == tool::chars("none")) return nullptr;
    if (style_bag* own = styles->get_named_set(name)) return own;
    if (stock) return nullptr;
    return application::stock_styles()->get_named_set(name);
}

void document::handle_style(element* el) {
    if (!el || is_anonymous_document() || !styles_enabled) return;
    if (el->children.is_empty()) {
        unsigned attr = el->tag_id() == tag::LINK ? ATTR_HREF : el->tag_id() == tag::STYLE ? ATTR_SRC : 0;
        if (!attr || el->atts.get(attr).is_empty() || el->atts.exists(ATTR_DISABLED)) return;
        tool::ustring none;
        (void)load_style(el, none);
        return;
    }
    const tool::handle<node>& first = el->children[0];
    if (first->is_element()) return;
    tool::ustring text = first->get_node_text();
    (void)load_style(el, text);
}

bool document::load_style(element* el, tool::ustring& text) {
    view* v = pview();
    if (!v || !styles_enabled || !el) return false;
    tool::string key = el->sequential_id();
    if (key.is_empty()) {
        key = next_style_key();
        el->sequential_id(key);
    }
    int line = el->line_no();
    if (line <= 0) line = 1;
    tool::string src = el->atts.get_url(url, el->tag_id() == tag::LINK ? ATTR_HREF : ATTR_SRC);

    tool::ustring langs = el->atts.get(ATTR_FORLANG);
    if (!langs.is_empty()) {
        tool::ustring lang = el->get_lang();
        if (!lang.is_empty() && !lang_listed(langs.chars(), lang.chars())) {
            v->debug_printf(2, 1, "style declaration skipped, language %S mismatch %S at (%s(%d))\n", lang.c_str(),
                            langs.c_str(), url.c_str(), line);
            return true;
        }
    }
    tool::ustring media = el->atts.get(ATTR_MEDIA);

    // The same element loaded again is the same source.
    const tool::string source = style_source(url, src, el, key);
    tool::string base = url;
    if (!src.is_empty()) {
        if (sheet_loaded(styles.get(), source)) return false;
        tool::handle<request> rq(new request(src.chars(), RT_DATA_STYLE));
        rq->element = this;
        rq->origin_key = key;
        rq->media = media;
        const bool waits = may_wait_for_loads(this);
        if (!load_data_sync(rq.get(), v, waits) || rq->data.is_empty()) {
            // On its way: parsed when it arrives, and not asked for again.
            if (!waits && !rq->is_done()) styles->sources(source) = true;
            return false;
        }
        text = decode(rq->data);
        line = 1;
        base = src;
    }
    if (sheet_loaded(styles.get(), source)) return false;
    styles->sources(source) = true;
    style_parser p(key, text.chars(), this, base, line);
    (void)p.parse(media.chars(), false, styles.get());
    v->add_to_update(this, CHANGE_MODEL);
    return true;
}

void unload_style_sheet(document* d, element* el) {
    const tool::string key = el ? el->sequential_id() : tool::string();
    if (!d || key.is_empty()) return;
    auto* styles = static_cast<doc_style_bag*>(d->get_style_bag());
    const tool::string src = el->atts.get_url(d->url, el->tag_id() == tag::LINK ? ATTR_HREF : ATTR_SRC);
    if (bool* seen = styles->sources.get(style_source(d->url, src, el, key))) *seen = false;
    styles->remove_styles(el);
}

bool document::load_style(const tool::string& sheet_url) {
    return styles_enabled && load_owner_style(sheet_url);
}

bool document::load_owner_style(const tool::string& sheet_url) {
    view* v = pview();
    if (!v || sheet_loaded(styles.get(), sheet_url)) return false;
    tool::handle<request> rq(new request(sheet_url.chars(), RT_DATA_STYLE));
    rq->element = this;
    rq->origin_key = url_sheet_key;
    const bool waits = may_wait_for_loads(this);
    if (!load_data_sync(rq.get(), v, waits) || rq->data.is_empty()) {
        if (!waits && !rq->is_done()) styles->sources(sheet_url) = true; // parsed when it arrives
        return false;
    }
    styles->sources(sheet_url) = true;
    tool::ustring text = decode(rq->data);
    parse_style_sheet(tool::string(url_sheet_key), text.chars(), this, sheet_url, tool::wchars());
    return true;
}

bool document::on_data_arrived(view& v, request* rq) {
    // Each kind reaches its handler once, however often the request is
    // dispatched; an image decoded where it was fetched is delivered already.
    if (rq->delivered != 1) {
        rq->delivered = 1;
        if (rq->data_type == RT_DATA_STYLE && !rq->origin_key.is_empty()) style_data_arrived(v, rq);
        else if (rq->data_type == RT_DATA_IMAGE) image_data_arrived(v, rq);
        else if (rq->data_type == RT_DATA_CURSOR) cursor_data_arrived(v, rq);
    }
    return element::on_data_arrived(v, rq);
}

void document::style_data_arrived(view& v, request* rq) {
    if (rq->data.is_empty()) return;
    parse_arrived_style_sheet(this, rq);
    restyle_for_arrival(v);
}

void document::restyle_for_arrival(view& v) {
    drop_layout_tree(&v, false);
    resolve_styles(v);
    commit_measure(v);
}

bool document::reset_styles(tool::wchars text, const tool::string& base_url) {
    styles->reset();
    styles->sources.clear();
    style_parser p(tool::string(" "), text, this, base_url, 1);
    (void)p.parse(tool::wchars(), false, styles.get());
    return true;
}

} // namespace html
