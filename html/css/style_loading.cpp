// The entry points of style text (html/css/style_loading.h) and the
// fetching members of html::style_parser.
#include "html/css/style_loading.h"
#include "gool/application.h"
#include "html/css/style_bag.h"
#include "html/css/style_parser.h"
#include "html/dom/document.h"
#include "html/dom/inert_content.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/resources.h"
#include "tool/url.h"

namespace html {

namespace {

tool::ustring decode(const tool::array<unsigned char>& data) {
    return tool::ustring(tool::bytes(data.head(), size_t(data.size())));
}

} // namespace

void parse_style_sheet(const tool::string& origin_key, tool::wchars text, document* doc,
                       const tool::string& url, tool::wchars media) {
    if (!doc) return;
    style_parser p(origin_key, text, doc, url, 1);
    (void)p.parse(media, false, doc->get_style_bag());
}

void parse_style_prop_list(document* doc, style_prop_list* list, tool::wchars text) {
    if (!list) return;
    // The document may be null here, and the base URL is then empty.
    style_parser p(tool::string(), text, doc, doc ? doc->url : tool::string(), 1);
    // Reaching the end of the text is how a style attribute ends.
    (void)p.parse_body(list);
}

bool load_data_sync(request* rq, view* v, bool wait) {
    // `wait` has an effect on this path alone.
    if (v) return v->fetch_request_data(rq, wait);
    tool::chars url = rq->url.chars();
    if (url.starts_with(tool::chars("ostrel:"))) {
        // Before any application exists (the stock sheets of a test, a
        // tool) the built-in archive answers itself.
        tool::ustring name(url.sub(7, url.length));
        gool::application* a = gool::app();
        tool::bytes b = a ? a->get_resource(name.chars()) : get_resource(name.c_str());
        // An empty resource counts as not found.
        if (!b.length) return false;
        rq->data.push(b.start, b.length);
        return true;
    }
    if (!view::bootstrap_loader) return false;
    tool::array<unsigned char> bytes;
    if (!view::bootstrap_loader(url, bytes)) return false;
    rq->data.take(bytes);
    return true;
}

tool::string value_to_url(const tool::value& v) {
    if (!v.is_string()) return tool::string();
    return tool::string(v.get_chars());
}

// Fetches a sheet on behalf of this one and reads it with a parser of its own. The request gets
// the key, media text and importers first, so that parse_arrived_style_sheet can do the same work
// if the data comes later. True means the data was there, even if the media text then dropped the
// rules.
bool style_parser::load_style_sheet(const tool::string& key, const tool::string& url,
                                    tool::wchars media) {
    tool::string absolute = tool::combine_url(base_url, url);
    tool::handle<request> rq(new request(absolute.chars(), RT_DATA_STYLE));
    rq->element = doc;
    rq->origin_key = key;
    rq->media = media;
    const style_parser* outer = this;
    // Lists the importing sheets from the nearest outwards: if A imported B and B asks for C, the
    // list is B, then A. The outermost parser may have been started from a request itself, so the
    // importers it was given follow.
    for (const style_parser* p = this; p; p = p->importer) {
        rq->importers.push(p->base_url);
        outer = p;
    }
    rq->importers.push(outer->importers.items());
    if (!load_data_sync(rq.get(), doc ? doc->pview() : nullptr, false) || rq->data.is_empty())
        return false;
    tool::ustring text = decode(rq->data);
    style_parser p(key, text.chars(), doc, absolute, 1);
    p.importer = this;
    // The flag passes from importer to import; with it set, parse_body stores fewer declarations.
    p.lower = p.lower || lower;
    (void)p.parse(media, false, doc ? doc->get_style_bag() : nullptr);
    return true;
}

void parse_arrived_style_sheet(document* doc, request* rq) {
    if (!doc) return;
    tool::ustring text = decode(rq->data);
    style_parser p(rq->origin_key, text.chars(), doc, rq->url, 1);
    p.importers = rq->importers;
    // No importer pointer is set on this path, so the flag is worked out from the recorded URLs
    // instead. One match is enough, and a flag already set stays set.
    for (const tool::string& u : rq->importers) p.lower = p.lower || url_of_lower_trust(doc, u.chars());
    (void)p.parse(rq->media.chars(), false, doc->get_style_bag());
}

bool style_parser::load_resource(const tool::string& url, const tool::string& type) {
    // Scripts are the only includable type, and no view of this system
    // includes them: there is nothing to hand over.
    return false;
}

} // namespace html
