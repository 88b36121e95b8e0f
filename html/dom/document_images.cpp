// The document's image registry, image maps and cursor cache, and the
// arrival of image and cursor data.
#include <memory>
#include "gool/bitmap.h"
#include "gool/cursor.h"
#include "gool/path_image.h"
#include "html/behaviors/ctl.h"
#include "html/css/stock_styles.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/image_map.h"
#include "html/dom/trust.h"
#include "html/dom/iterators.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/url.h"

namespace html {

namespace {

// The URL resolved against the document, with "/" for every "\".
tool::string resolved(const document& d, const tool::string& u) {
    tool::string out = tool::combine_url(d.url, u);
    if (out.index_of('\\') < 0) return out;
    tool::array<char> buf;
    for (char c : out.chars()) buf.push(c == '\\' ? '/' : c);
    return tool::string(buf.items());
}

// The reference to the registry's record of the URL (and of the part
// before its "#"); false when the URL is not registered there.
bool registered(const image_registry& reg, const tool::string& url, image_ref& out) {
    tool::handle<image_rec> r;
    if (!reg.find(url, r) || !r) return false;
    out.rec = r;
    out.base.reset();
    int hash = url.index_of('#');
    if (hash >= 0) reg.find(tool::string(url.chars().sub(0, size_t(hash))), out.base);
    return true;
}

} // namespace

// A child document in a view looks at the root document's registry first,
// then its own; `make` supplies the image of a new record.
template <typename MAKE> image_ref lookup_or_register(document& d, const tool::string& url, MAKE make) {
    image_ref r;
    if (d.parent.ptr())
        if (view* v = d.pview())
            if (document* root = v->doc(); root && root != &d && registered(root->images, url, r)) return r;
    if (registered(d.images, url, r)) return r;
    return image_ref::create(d.images, url, make().get());
}

image_ref document::register_image(tool::string& u) {
    if (u.is_empty()) return image_ref();
    u = resolved(*this, u);
    return lookup_or_register(*this, u, [] { return tool::handle<gool::image>(); });
}

image_ref document::register_path_image(const tool::string& path) {
    if (path.is_empty()) return image_ref();
    return lookup_or_register(*this, path, [&] { return tool::handle<gool::image>(new gool::path_image(path)); });
}

image_ref document::register_icon_image(const tool::string& name) {
    if (name.is_empty()) return image_ref();
    return lookup_or_register(*this, name,
                              [&] { return tool::handle<gool::image>(gool::boxed_path_image::get(name.chars())); });
}

image_ref document::register_image_fragment(const tool::ustring& map, const tool::ustring& fragment) {
    tool::string key = tool::string(map) + "(" + tool::string(fragment) + ")";
    image_ref r;
    if (registered(images, key, r)) return r;
    tool::handle<image_map> m;
    if (!image_maps.find(map, m) || !m) {
        document* stock_doc = application::stock_styles_doc();
        if (stock_doc && stock_doc != this) stock_doc->image_maps.find(map, m);
    }
    if (!m) return image_ref();
    tool::handle<gool::image> f(new image_map_fragment(m.get(), fragment));
    return image_ref::create(images, key, f.get());
}

void document::release_image(image_ref& ref) {
    if (!ref.is_null() && ref.rec->get_ref_count() <= 2) {
        tool::handle<image_rec> held;
        if (images.find(ref.rec->url, held) && held == ref.rec) {
            held.reset();
            images.remove(ref.rec->url);
        }
    }
    ref.set_null();
}

gool::image* document::get_image(const tool::string& u) const {
    tool::handle<image_rec> r;
    return images.find(u, r) && r ? r->image.get() : nullptr;
}

void document::drop_image_caches() {
    for (int i = 0; i < images.size(); ++i)
        if (image_rec* r = images.value(i).get(); r && r->image) r->image->drop_cache();
}

namespace {

// The cell rectangle of one image-map item, counting cells with `cell`;
// false when the item is malformed or leaves the grid.
bool place_item(const tool::value& item, int cols, int rows, int& cell, tool::ustring& name, gool::recti& out) {
    // A name alone may come as a plain string rather than a list of one.
    tool::array<tool::value> alone;
    if (item.is_string()) alone.push(item);
    else if (!item.is_array()) return false;
    const auto& m = item.is_array() ? item.get_array()->items : alone;
    if (m.is_empty() || !m[0].is_string()) return false;
    for (int i = 1; i < m.size(); ++i)
        if (m[i].type() != tool::value::T_INT) return false;
    name = tool::ustring(m[0].get_chars());
    auto at = [&](int i) { return m[i].get_int(); };
    switch (m.size()) {
    case 1:
        out = gool::recti(cell % cols, cell / cols, cell % cols + 1, cell / cols + 1);
        ++cell;
        break;
    case 2:
        out = gool::recti((at(1) - 1) % cols, (at(1) - 1) / cols, 0, 0);
        out.e = gool::pointi(out.s.x + 1, out.s.y + 1);
        cell = at(1);
        break;
    case 3:
        out = gool::recti(at(1) - 1, at(2) - 1, at(1), at(2));
        cell = (at(2) - 1) * cols + at(1);
        break;
    case 5:
        if (at(3) <= 0 || at(4) <= 0) return false;
        out = gool::recti(at(1) - 1, at(2) - 1, at(1) - 1 + at(3), at(2) - 1 + at(4));
        break;
    default:
        return false;
    }
    auto within = [](int v, int n) { return v >= 0 && v <= n; };
    return within(out.s.x, cols) && within(out.s.y, rows) && within(out.e.x, cols) && within(out.e.y, rows);
}

} // namespace

bool document::register_image_map(const tool::ustring& name, tool::slice<image_map_source> sources,
                                  gool::geom::size_t<int> grid, tool::slice<tool::value> items) {
    tool::handle<image_map> m(new image_map());
    m->cols = grid.x < 1 ? 1 : grid.x;
    m->rows = grid.y < 1 ? 1 : grid.y;
    int cell = 0;
    for (const tool::value& item : items) {
        tool::ustring area_name;
        gool::recti area;
        if (!place_item(item, m->cols, m->rows, cell, area_name, area)) return false;
        m->areas(area_name) = area;
    }
    m->areas(tool::ustring()) = gool::recti(0, 0, m->cols, m->rows);
    for (const image_map_source& s : sources) {
        tool::string u = s.url;
        image_map::source src;
        src.ref = register_image(u);
        src.resolution = s.resolution == 0 ? 2147483647 : s.resolution;
        m->sources.push(src);
    }
    std::stable_sort(m->sources.begin(), m->sources.end(),
                     [](const image_map::source& a, const image_map::source& b) { return a.resolution < b.resolution; });
    image_maps(name) = m;
    return true;
}

// ---- arrival

namespace {

void offer_image(view& v, document& d, image_rec* rec) {
    if (v.busy == 1) return;
    v.refresh(&d, gool::recti());
    image_ref ref;
    ref.rec = rec;
    element_iterator it(&v, &d);
    for (tool::handle<element> el; it.next(el);) el->accept_image(v, ref);
}

image_rec* record_under(image_registry& reg, const tool::string& url) {
    tool::handle<image_rec>& r = reg[url];
    if (!r) {
        r = new image_rec();
        r->url = url;
    }
    return r.get();
}

} // namespace

void document::image_data_arrived(view& v, request* rq) {
    document* root = v.doc();
    if (parent.ptr() && root && root != this && images.get_index(rq->url) < 0) {
        root->image_data_arrived(v, rq);
        return;
    }
    image_rec* rec = record_under(images, rq->url);
    rec->image = gool::image::create(rq->data, rq->url.chars(), this);
    rec->status = 1;
    offer_image(v, *this, rec);
}

void document::image_arrived(view& v, gool::image* img) {
    if (!img) return;
    image_rec* rec = record_under(images, img->get_url());
    rec->image = img;
    offer_image(v, *this, rec);
}

// ---- cursors

namespace {

// A cursor from its file's bytes; an image with a hot spot becomes a bitmap
// cursor.
tool::handle<gool::cursor> cursor_from(const tool::array<unsigned char>& data, const tool::string& key,
                                       const gool::geom::size_t<int>* hot_spot, document* owner) {
    if (!hot_spot) return gool::cursor::from_data(data.items(), key);
    tool::handle<gool::image> img = gool::image::create(data, key.chars(), owner);
    if (!img || !img->is_bitmap()) return nullptr;
    return gool::cursor::from_bitmap(static_cast<gool::bitmap*>(img.get()), key, *hot_spot);
}

} // namespace

tool::handle<gool::cursor> document::load_cursor(const tool::string& u, const gool::geom::size_t<int>* hot_spot) {
    view* v = pview();
    if (!v || u.is_empty()) return nullptr;
    tool::string key = resolved(*this, u);
    int i = cursors.get_index(key);
    if (i >= 0) return cursors.value(i);
    tool::handle<request> rq(new request(key.chars(), hot_spot ? RT_DATA_IMAGE : RT_DATA_CURSOR));
    rq->element = this;
    if (!may_wait_for_loads(this)) {
        // A page of lower trust waits for none: the cursor is asked for
        // once, and the document is restyled with it when it came.
        cursors[key] = nullptr;
        tool::weak_handle<element> self(this);
        const bool spot = hot_spot != nullptr;
        const gool::geom::size_t<int> at = spot ? *hot_spot : gool::geom::size_t<int>();
        auto later = std::make_shared<bool>(false); // not while this asks (styles resolve)
        rq->set_callback([self, key, spot, at, later](request* r) {
            auto* d = static_cast<document*>(self.ptr());
            if (!d || !r->succeeded || r->data.is_empty()) return true;
            d->cursors[key] = cursor_from(r->data, key, spot ? &at : nullptr, d);
            if (view* v = d->pview(); v && *later) d->restyle_for_arrival(*v);
            return true;
        });
        v->request_data(rq);
        *later = true;
        return cursors.value(cursors.get_index(key));
    }
    if (!v->fetch_request_data(rq.get(), true) || rq->data.is_empty()) return nullptr;
    tool::handle<gool::cursor> c = cursor_from(rq->data, key, hot_spot, this);
    cursors[key] = c;
    return c;
}

void document::cursor_data_arrived(view&, request* rq) {
    cursors[rq->url] = gool::cursor::from_data(rq->data.items(), rq->url);
}

} // namespace html

namespace html {

bool style::fetch_images(view& v, document* d) {
    bool answer = false;
    for (image_ref* r : {&list_style_image, &background.image, &foreground.image})
        if (!r->is_null()) answer = r->fetch(v, d);
    return answer;
}

void element::accept_image(view& v, const image_ref& ref) {
    kind->accept_image(v, *this, ref);
    if (html::style* st = style.get(); st && st != null_style() && (st->background.image == ref || st->foreground.image == ref))
        enqueue_style_change(&v, CHANGE_REDRAW);
    for (tool::handle<ctl> c(behavior); c; c = c->next) c->accept_image(v, this, ref);
}

} // namespace html
