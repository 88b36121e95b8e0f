#include "html/dom/image_ref.h"
#include "gool/image.h"
#include "gool/path_image.h"
#include "gool/stock_image.h"
#include "gool/theme.h"
#include "html/dom/document.h"
#include "html/dom/image_map.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/url.h"

namespace html {

image_rec::image_rec() = default;
image_rec::~image_rec() = default;

image_rec* image_rec::empty() {
    static const tool::handle<image_rec> shared(new image_rec());
    return shared.get();
}

void image_ref::set_null() {
    rec = image_rec::empty();
    base.reset();
}

gool::image* image_ref::get_image() const { return rec ? rec->image.get() : nullptr; }

image_ref image_ref::create(image_registry& registry, const tool::string& url, gool::image* img) {
    image_ref r;
    int hash = url.index_of('#');
    if (hash >= 0) {
        tool::string before(url.chars().sub(0, size_t(hash)));
        tool::handle<image_rec>& b = registry[before];
        if (!b) {
            b = new image_rec();
            b->url = before;
        }
        r.base = b;
    }
    r.rec = new image_rec();
    r.rec->url = url;
    r.rec->image = img;
    registry[url] = r.rec;
    return r;
}

namespace {

bool needs_request(int32_t status) { return status == 0 || status == -1 || status == 255; }

// The images of the schemes a document knows without a request; false for
// other schemes.
bool resolve_at_once(const tool::url& u, tool::chars text, tool::handle<gool::image>& out) {
    tool::chars rest = text.sub(u.protocol.length() + 1);
    if (u.protocol == "icon") out = gool::boxed_path_image::get(rest).get();
    else if (u.protocol == "path") out = new gool::path_image(tool::string(tool::url::unescape(rest)));
    else if (u.protocol == "theme") {
        gool::theme* t = gool::theme::current(gool::theme::GET);
        if (t) out = t->get_image(rest).get();
    } else if (u.protocol == "stock") out = gool::stock_image::get(rest).get();
    else return false;
    return true;
}

} // namespace

bool image_ref::fetch(view& v, document* d) {
    if (!rec) return false;
    image_ref r = *this;
    for (gool::image* im = r.get_image(); im && im->is_of_type(image_map::marker()); im = r.get_image()) {
        r = static_cast<image_map*>(im)->iref();
        if (!r.rec) return false;
    }
    if (gool::image* im = r.get_image(); im && im->is_of_type(image_map_fragment::marker()))
        return static_cast<image_map_fragment*>(im)->fetch(v, d);
    image_rec* own = r.rec.get();
    if (!needs_request(own->status) || own->image) return !own->image;
    own->status = 1;
    if (r.base) r.base->status = 1;
    if (own->url.is_empty()) return false;
    tool::url u(own->url.chars());
    tool::string wanted = u.anchor.is_empty() ? own->url : u.compose(false, true);
    tool::handle<gool::image> at_once;
    if (resolve_at_once(u, own->url.chars(), at_once)) {
        own->image = at_once;
        return false;
    }
    if (r.base && r.base->image) {
        own->image = r.base->image->get_fragment(u.anchor.chars());
        return true;
    }
    tool::handle<request> rq(new request(wanted.chars(), RT_DATA_IMAGE));
    rq->element = d;
    if (v.fetch_request_data(rq.get(), false) && !rq->data.is_empty()) {
        tool::handle<gool::image> img = gool::image::create(rq->data, own->url.chars(), d);
        if (r.base) {
            r.base->image = img;
            own->image = img ? img->get_fragment(u.anchor.chars()) : nullptr;
        } else
            own->image = img;
        // Decoded here: the arrival only tells the document's consumers.
        rq->delivered = 1;
        if (d) d->on_data_arrived(v, rq.get());
    }
    return !rq->is_done();
}

} // namespace html
