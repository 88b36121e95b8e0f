#include "html/dom/document.h"
#include "gool/cursor.h"
#include "html/dom/image_map.h"
#include "html/css/stock_styles.h"
#include "html/css/style_bag.h"
#include "html/css/style_loading.h"
#include "html/css/style_parser.h"
#include "html/view/request.h"
#include "tool/zip.h"
#include "html/view/view.h"

namespace html {

document::document(unsigned t) : element(t), styles(new doc_style_bag()) {}

document::document(const tool::string& u, unsigned t) : element(t), url(u), styles(new doc_style_bag()) {}

document::~document() = default;

style_bag* document::get_style_bag() const { return styles.get(); }

style_bag* document::get_named_style_set(tool::chars name) const {
    if (name == tool::chars("none")) return nullptr;
    if (style_bag* own = styles->get_named_set(name)) return own;
    if (stock) return nullptr;
    return application::stock_styles()->get_named_set(name);
}

bool document::load_style_sheet(const tool::string& sheet_url) {
    tool::handle<request> rq(new request(sheet_url.chars(), RT_DATA_STYLE));
    rq->element = this;
    if (!load_data_sync(rq.get(), pview(), true) || rq->data.is_empty()) return false;
    tool::ustring text = tool::ustring(tool::bytes(rq->data.head(), size_t(rq->data.size())));
    parse_style_sheet(next_style_key(), text.chars(), this, sheet_url, tool::wchars());
    return true;
}

bool document::on_data_arrived(view& v, request* rq) {
    // An image decoded where it was fetched is only passed on.
    if (rq->data_type == RT_DATA_IMAGE && rq->consumed != 1) {
        image_data_arrived(v, rq);
        return true;
    }
    if (rq->data_type == RT_DATA_CURSOR && rq->consumed != 1) {
        cursor_data_arrived(v, rq);
        return true;
    }
    if (rq->data_type != RT_DATA_STYLE || rq->origin_key.is_empty()) return element::on_data_arrived(v, rq);
    style_data_arrived(v, rq);
    return true;
}

void document::style_data_arrived(view& v, request* rq) {
    if (rq->data.is_empty()) return;
    parse_arrived_style_sheet(this, rq);
    // todo: restyle the document once elements resolve their own styles.
}

bool document::reset_styles(tool::wchars text, const tool::string& base_url) {
    styles->reset();
    style_parser p(tool::string(" "), text, this, base_url, 1);
    (void)p.parse(tool::wchars(), false, styles.get());
    return true;
}

const void* document::type_id() const {
    static const char marker = 0;
    return &marker;
}

bool document::is_of_type(const void* marker) const { return marker == document::type_id() || element::is_of_type(marker); }

void document::pview(view* v) { host = v; }

view* document::pview() const {
    if (element* p = parent.ptr()) return p->pview();
    return host.ptr();
}

document* document::document_of() const {
    element* p = parent.ptr();
    return p ? p->doc() : nullptr;
}

bool document::find_media_var(tool::wchars name, tool::value& out) const {
    view* v = pview();
    if (!v) return false;
    return v->get_media_vars().find(tool::string(name), out);
}

unsigned document::eval_generation() const {
    document* up = document_of();
    return media_generation + (up ? up->eval_generation() : 0);
}

void document::restyle_for_media(view& v, bool deep) { v.add_to_update(this, CHANGE_STYLE_RESET); }

bool document::is_connected() const {
    if (parent.ptr()) return index != -1;
    return host.ptr() != nullptr;
}

void document::register_entity(tool::chars name, tool::wchars value) { entities[tool::string(name)] = value; }

void document::add_element_id(element* el, tool::wchars id) {
    if (id.length) element_ids(tool::ustring(id)) = el;
}

void document::remove_element_id(element* el, tool::wchars id) {
    tool::ustring key(id);
    tool::weak_handle<element> held;
    if (element_ids.find(key, held) && held.ptr() == el) element_ids.remove(key);
}

element* document::element_by_registered_id(tool::wchars id) const {
    tool::weak_handle<element> held;
    return element_ids.find(tool::ustring(id), held) ? held.ptr() : nullptr;
}

bool document::resolve_entity(tool::chars name, tool::ustring& out) const {
    // Frames nest documents; the walk ends at the top document.
    for (const document* d = this; d; d = d->document_of()) {
        int i = d->entities.get_index(tool::string(name));
        if (i >= 0) {
            out = d->entities(i).value;
            return true;
        }
    }
    // Menus write shortcuts as "&platform-cmd-mod;C". Shortcuts bind to Ctrl
    // on this platform, so that is the name shown.
    if (name == tool::chars("platform-cmd-mod")) {
        out = u"Ctrl+";
        return true;
    }
    if (name == tool::chars("platform-shift-mod")) {
        out = u"Shift+";
        return true;
    }
    return false;
}

tool::string document::style_key(int32_t counter) {
    tool::string key;
    if (counter >= 'A' && counter <= '~')
        key = char(counter);
    else
        key.format("\x7F%010u", unsigned(counter - ('~' + 1)));
    return key;
}

tool::string document::next_style_key() { return style_key(++style_counter); }

} // namespace html

namespace html {

bool document::apply_url_alias(tool::string& u) const {
    for (int i = url_aliases.size() - 1; i >= 0; --i) {
        tool::chars name = url_aliases.key(i).chars();
        if (!name.length || !u.chars().starts_with(name)) continue;
        u = url_aliases.value(i) + tool::string(u.chars().sub(name.length));
        return true;
    }
    return false;
}

namespace {

void add_to_count(int32_t& n, int by) {
    n = (n == document::not_counted ? 0 : n) + by;
    if (n < 0) n = 0; // an arrival never counted (the count started later)
}

} // namespace

void document::request_started(int data_type) {
    if (data_type == RT_DATA_STYLE) add_to_count(pending_style_requests, 1);
    if (data_type == RT_DATA_STYLE || data_type == RT_DATA_IMAGE || data_type == RT_DATA_CURSOR ||
        data_type == RT_DATA_SCRIPT)
        add_to_count(pending_requests, 1);
}

void document::request_arrived(int data_type) {
    if (data_type == RT_DATA_STYLE) add_to_count(pending_style_requests, -1);
    if (data_type == RT_DATA_STYLE || data_type == RT_DATA_IMAGE || data_type == RT_DATA_CURSOR ||
        data_type == RT_DATA_SCRIPT)
        add_to_count(pending_requests, -1);
}

} // namespace html
