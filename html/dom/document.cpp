#include "html/dom/document.h"
#include "tool/heap_pages.h"
#include "gool/cursor.h"
#include "html/dom/query_index.h"
#include "html/dom/id_table.h"
#include "html/dom/image_map.h"
#include "html/css/stock_styles.h"
#include "html/css/style_bag.h"
#include "html/css/style_loading.h"
#include "html/css/style_parser.h"
#include "html/dom/insert_html.h"
#include "html/dom/iterators.h"
#include "html/dom/selector_context.h"
#include "html/dom/text.h"
#include "html/layout/block_vertical.h"
#include "html/layout/box_measure.h"
#include "html/layout/layout_data.h"
#include "html/layout/layout_setup.h"
#include "html/layout/pagination.h"
#include "html/layout/replace.h"
#include "html/view/request.h"
#include "tool/hash.h"
#include "tool/mutex.h"
#include "tool/eval/conduit.h"
#include "tool/zip.h"
#include "html/view/media_vars.h"
#include "html/view/view.h"

namespace html {

document::document(unsigned t) : element(t), styles(new doc_style_bag()) {}

document::document(const tool::string& u, unsigned t) : element(t), url(u), styles(new doc_style_bag()) {}

document::document(const document& src, bool deep, bool copy_attributes)
    : element(src.tag), url(src.url), styles(new doc_style_bag()) {
    host = src.host;
    media_vars_provider = src.media_vars_provider;
    is_copy = true;
    images = src.images;
    image_maps = src.image_maps;
    entities = src.entities;
    style_counter = src.style_counter;
    if (copy_attributes) atts = src.atts;
    if (deep)
        for (int i = 0; i < src.children.size(); ++i) {
            tool::handle<node> c = src.children[i]->clone();
            children.push(c);
            c->got_parent(this, i);
        }
    flags &= ~INDEXES_VALID;
    state = src.state & CLONED_STATE;
    drop_layout(nullptr);
}

tool::handle<element> document::clone_element(bool deep, bool copy_attributes) const {
    return tool::handle<element>(new document(*this, deep, copy_attributes));
}

document::~document() {
    if (holds_large_heap) tool::release_large_heap();
}

namespace {

// Puts a view's slot back to what it held when the scope ends.
template <typename T> struct slot_scope {
    T*& slot;
    T* saved;
    slot_scope(T*& slot, T* now) : slot(slot), saved(slot) { slot = now; }
    ~slot_scope() { slot = saved; }
    slot_scope(const slot_scope&) = delete;
    slot_scope& operator=(const slot_scope&) = delete;
};

} // namespace

void document::setup_layout(view& v) {
    slot_scope<document> laying_out(v.layout_document, this);
    block_vertical::instance().setup_on(v, *this);
    layout->drop();
    node_slice rest = children.items();
    if (rest.is_empty()) {
        tool::handle<element> t(new element(tag::TEXT));
        t->flags |= ANONYMOUS;
        t->index = -2;
        t->set_owner(this);
        setup_text_block(v, *t, node_slice());
        layout->push(v, this, t);
    }
    for (node_slice run = scan_inlines(v, rest, false); run.length || rest.length;
         run = scan_inlines(v, rest, false)) {
        if (!run.length) {
            layout->push(v, this, static_cast<element*>(rest[0].get()));
            rest = rest.sub(1);
        } else if (!is_space_seq(v, run)) {
            push_anonymous_para(v, *this, run)->set_owner(this);
        }
    }
    flags |= LAYOUT_SET;
    layout->content_ready = true;
}

pointi document::view_pos(view& v) const { return is_copy ? pointi() : element::view_pos(v); }

void document::view_mtx(view& v, gool::geom::trans_affine<float>& mtx) const {
    if (!is_copy) element::view_mtx(v, mtx);
}

void document::ui_content_children(tool::array<tool::handle<element>>& out) const {
    element::ui_content_children(out);
    for (int i = service_blocks.size() - 1; i >= 0; --i) {
        element* e = service_blocks[i].get();
        if (e->doc() == this)
            out.push(service_blocks[i]);
        else
            service_blocks.remove(i);
    }
}

style_bag* document::get_style_bag() const { return styles.get(); }

void document::measure(view& v, gool::geom::size_t<int> size) {
    get_style(v);
    check_layout(v);
    if (size.x <= 0 || size.y <= 0) return;
    slot_scope<element> measuring(v.measuring_element, this);
    slot_scope<document> laying_out(v.layout_document, this);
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

bool document::is_focusable(view& v) const {
    return !(state & (STATE_NO_FOCUS | STATE_DISABLED)) && is_visible(v);
}

iwindow* document::window(view& v) const {
    if (view* host_view = parent.ptr() ? nullptr : host.ptr()) return host_view;
    return element::window(v);
}

bool document::a11y_get_name(view& v, tool::ustring& out) {
    if (element* title = find_first(&v, this, u"head>title", false, false)) {
        tool::ustring text = title->get_text(v);
        if (!text.is_empty()) {
            out = text;
            return true;
        }
    }
    return element::a11y_get_name(v, out);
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

void document::pview(view* v) {
    host = v;
    if (!v) script_context = nullptr;
}

view* document::pview() const {
    if (element* p = parent.ptr()) return p->pview();
    return host.ptr();
}

document* document::document_of() const {
    element* p = parent.ptr();
    return p ? p->doc() : nullptr;
}

bool document::find_media_var(tool::wchars name, tool::value& out) const {
    tool::string key(name);
    if (media_vars_provider) {
        // The defaults' provider answers a dictionary that views on every
        // thread copy from.
        tool::critical_section cs(tool::lock());
        if (media_vars_provider->media_vars().find(key, out)) return true;
    }
    if (is_copy) return false;
    view* v = pview();
    return v && v->get_media_vars().find(key, out);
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

void document::stray(view* v) {
    load_state = 0;
    tool::handle<document> self(this);
    while (!service_blocks.is_empty()) {
        tool::handle<element> e = service_blocks.last();
        service_blocks.remove(service_blocks.size() - 1);
        e->stray(v);
    }
    media_vars_provider = nullptr;
    styles->clear();
    styles->sources.clear();
    conduits.clear();
    evals.clear();
    images.clear();
    image_maps.clear();
    cursors.clear();
    element::stray(v);
    script_context = nullptr;
}

void document::register_service_block(element* el) {
    service_blocks.push(tool::handle<element>(el));
    el->index = -2;
    if (!el->parent.ptr()) {
        el->parent = this;
        el->set_owner(this);
    }
}

void document::register_popup(view& v, element* el) {
    v.remove_tooltips();
    register_service_block(el);
}

element* document::create_tooltip_element(view& v, tool::wchars s, int kind, element* owner) {
    tool::handle<element> tip;
    switch (kind) {
    case TOOLTIP_BY_ID:
        tip = find_by_id(s, false, true);
        if (!tip) return nullptr;
        break;
    case TOOLTIP_TEXT:
    case TOOLTIP_UI_TEXT: {
        tip = new element(tag::POPUP);
        tool::ustring t(s);
        if (kind == TOOLTIP_UI_TEXT) {
            tool::array<char16_t> ui;
            if (owner) owner->get_ui_text(v, ui);
            t = tool::ustring(ui.items());
        }
        tip->append(new text(t.chars()), nullptr);
        break;
    }
    case TOOLTIP_HTML: {
        tip = new element(tag::POPUP);
        tool::string utf8(s);
        v.set_element_html(tip, tool::bytes(reinterpret_cast<const unsigned char*>(utf8.c_str()), utf8.length()),
                           SE_REPLACE_CONTENT, base_url());
        break;
    }
    default:
        return nullptr;
    }
    if (kind != TOOLTIP_BY_ID) {
        service_blocks.push(tip);
        tip->index = -2;
        tip->parent = owner;
    }
    tip->set_attr(ATTR_ROLE, u"tooltip", &v);
    return tip.get();
}

tool::string document::node_def() const {
    tool::string s("Document(");
    s += tag_selector_text();
    s += ')';
    return s;
}

bool document::is_view_root() const { return !parent.ptr() && host.ptr(); }

bool document::is_sandboxed() const {
    element* p = parent.ptr();
    return p && p->atts.exists(ATTR_SANDBOX);
}

bool document::debug_mode() const {
    const document* top = this;
    for (const document* d = this; d; d = d->document_of()) {
        if (d->debug) return true;
        top = d;
    }
    view* v = top->host.ptr();
    return v && v->get_debug_mode();
}

bool document::is_connected() const {
    if (parent.ptr()) return index != -1;
    return host.ptr() != nullptr;
}

void document::register_entity(tool::chars name, tool::wchars value) {
    tool::string key(name);
    if (!entities.exists(key)) entities[key] = value;
}

bool document::load_mounted_data(tool::chars u, tool::array<unsigned char>& out, int reader) const {
    if (archives.fetch(u, out, reader)) return true;
    document* up = document_of();
    return up && up->load_mounted_data(u, out, reader);
}

element* document::get_element_by_id(tool::wchars id) { return ids ? ids->first(id, this) : nullptr; }

void document::elements_by_id(tool::wchars id, tool::array<element*>& out) {
    if (ids) ids->all(id, this, out);
    else out.clear();
}

void document::note_id(element* el) {
    if (el == this) return;
    int i = el->atts.find(ATTR_ID);
    if (i < 0 || el->atts.items[i].value.is_empty() || !in_document_tree(el, this)) return;
    if (!ids) ids = std::make_unique<id_table>();
    ids->enter(el->atts.items[i].value.chars(), el, this);
}

query_index& document::lists_by_name() {
    if (!by_name) by_name = std::make_unique<query_index>();
    return *by_name;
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
