#include "html/dom/document.h"
#include "gool/cursor.h"
#include "html/dom/image_map.h"
#include "html/css/stock_styles.h"
#include "html/css/style_bag.h"
#include "html/css/style_loading.h"
#include "html/css/style_parser.h"
#include "html/dom/iterators.h"
#include "html/layout/box_measure.h"
#include "html/layout/pagination.h"
#include "html/layout/replace.h"
#include "html/view/request.h"
#include "tool/zip.h"
#include "html/view/view.h"

namespace html {

document::document(unsigned t) : element(t), styles(new doc_style_bag()) {}

document::document(const tool::string& u, unsigned t) : element(t), url(u), styles(new doc_style_bag()) {}

document::~document() = default;

style_bag* document::get_style_bag() const { return styles.get(); }

void document::measure(view& v, gool::geom::size_t<int> size) {
    get_style(v);
    check_layout(v);
    if (size.x <= 0 || size.y <= 0) return;
    if (parent.ptr()) {
        replace_h(v, this, size.x, false, 0);
        replace_v(v, this, size.y, false, 0, 0);
        return;
    }
    measure_borders_x(v, size);
    measure_borders_y(v, size);
    pointi origin(0, 0);
    set_border_pos(origin);
    set_border_width(v, size.x);
    set_border_height(v, size.y);
}

int document::paginate(view& v, int page_height, tool::array<gool::geom::range_t<int>>& pages) {
    pages.clear();
    if (page_height <= 0) return 0;
    drop_pagination(v, *this);
    tool::array<int> tops;
    paginate_document(v, *this, page_height, tops, 1000, content_dim().y);
    for (int i = 0; i < tops.size(); ++i) {
        int end = tops[i] + page_height - 1;
        if (i + 1 < tops.size() && tops[i + 1] <= end) end = tops[i + 1] - 1;
        pages.push(gool::geom::range_t<int>(tops[i], end));
    }
    if (pages.is_empty()) pages.push(gool::geom::range_t<int>(0, page_height - 1));
    return pages.size();
}

tool::ustring document::get_lang() const {
    tool::ustring own = element::get_lang();
    if (!own.is_empty()) return own;
    view* v = host.ptr();
    return v && !parent.ptr() ? v->get_lang() : tool::ustring();
}

tool::ustring document::get_theme() const {
    tool::ustring own = element::get_theme();
    if (!own.is_empty()) return own;
    view* v = host.ptr();
    return v && !parent.ptr() ? v->get_theme() : tool::ustring();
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

bool document::start_eval(element* el, tool::eval::conduit* c) {
    for (int i = evals.size() - 1; i >= 0; --i)
        if (evals[i].el == el && evals[i].expr == c) return false;
    evals.push(running_eval{el, c});
    return true;
}

void document::stop_eval(element* el, tool::eval::conduit* c) {
    for (int i = evals.size() - 1; i >= 0; --i)
        if (evals[i].el == el && evals[i].expr == c) {
            evals.remove(i);
            return;
        }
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

void document::register_entity(tool::chars name, tool::wchars value) {
    tool::string key(name);
    if (!entities.exists(key)) entities[key] = value;
}

bool document::load_mounted_data(tool::chars u, tool::array<unsigned char>& out) const {
    if (archives.fetch(u, out)) return true;
    document* up = document_of();
    return up && up->load_mounted_data(u, out);
}

namespace {

// Still in the document's tree, with a view or without: every step up is a
// child its parent holds.
bool in_tree(const node* n, const document* d) {
    for (; n != d; n = n->parent.ptr())
        if (!n->parent.ptr() || n->index == -1) return false;
    return true;
}

} // namespace

element* document::get_element_by_id(tool::wchars id) {
    if (!id.length) return nullptr;
    tool::ustring key(id);
    tool::weak_handle<element> held;
    if (element_ids.find(key, held)) {
        element* e = held.ptr();
        if (e && in_tree(e, this) && e->atts.get(ATTR_ID) == id) return e;
        element_ids.remove(key);
    }
    for (element* e = first_element(); e;) {
        bool enter = !e->is_document();
        if (enter) {
            int i = e->atts.find(ATTR_ID);
            if (i >= 0 && !e->atts.items[i].value.is_empty()) {
                const tool::ustring& v = e->atts.items[i].value;
                element_ids(v) = e;
                if (v == id) return e;
            }
        }
        e = step_element(e, this, true, enter);
    }
    return nullptr;
}

void document::add_element_id(element* el, tool::wchars id) {
    if (!id.length || get_element_by_id(id) == el) return;
    element_ids(tool::ustring(id)) = el;
}

void document::remove_element_id(element* el, tool::wchars id) {
    if (id.length && get_element_by_id(id) == el) element_ids.remove(tool::ustring(id));
}

element* document::head_or_body(tool::weak_handle<element>& cache, unsigned t) {
    if (element* e = cache.ptr()) return e;
    element* found = nullptr;
    for (const tool::handle<node>& n : children)
        if (n->is_element() && static_cast<element*>(n.get())->tag_id() == t) {
            found = static_cast<element*>(n.get());
            break;
        }
    if (!found) {
        tool::handle<element> made(new element(t));
        append(made, nullptr);
        found = made;
    }
    cache = found;
    return found;
}

element* document::get_body() { return head_or_body(body_element, tag::BODY); }
element* document::get_head() { return head_or_body(head_element, tag::HEAD); }

bool document::is_large() {
    for (const tool::handle<node>& n : children)
        if (n->is_element() && static_cast<element*>(n.get())->tag_id() == tag::BODY)
            return static_cast<element*>(n.get())->children.size() > 64;
    return false;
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

bool document::request_arrived(int data_type) {
    if (data_type == RT_DATA_STYLE) add_to_count(pending_style_requests, -1);
    if (data_type == RT_DATA_STYLE || data_type == RT_DATA_IMAGE || data_type == RT_DATA_CURSOR ||
        data_type == RT_DATA_SCRIPT) {
        add_to_count(pending_requests, -1);
        return true;
    }
    return false;
}

} // namespace html
