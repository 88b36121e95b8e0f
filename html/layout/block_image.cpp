/*
 * Shows one image in an element and keeps its size, loading states and events in step with where
 * the image comes from. A source found in the element is registered with the document and fetched,
 * and the reference is kept in the layout data; when the image arrives or fails, the states are
 * updated and a load or error event is posted. An image set directly is held beside that reference
 * and is preferred by everything that measures or draws. Sizing starts from the natural size and
 * keeps the aspect ratio, so a change of image causes either a new layout or only a repaint,
 * depending on the style.
 */
#include "html/layout/block_image.h"
#include "gool/graphics.h"
#include "gool/image.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/layout/text/selection_ctx.h"
#include "html/paint/element_paint.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/checksums.h"
#include "tool/value.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;

// Both bits go when an image arrives; after a failure only "busy" goes, so "incomplete" still
// marks the element.
constexpr uint64_t LOADING = element::STATE_BUSY | element::STATE_INCOMPLETE;
enum : int { EVENT_LOAD = 30, EVENT_ERROR = 31 };

bool intrinsic(const size_v& s) {
    return s.is_keyword(tool::value::MIN_CONTENT) || s.is_keyword(tool::value::MAX_CONTENT);
}

// The source URL the element names: "src", else for an icon its type.
tool::string source_of(const element& el) {
    tool::ustring u;
    // An empty "src" counts as missing, so an icon then falls back to its type.
    if (el.atts.get(ATTR_SRC, u) && !u.is_empty()) return tool::string(u.chars());
    if (el.tag != tag::ICON) return tool::string();
    tool::ustring type;
    if (!el.get_attr_or_var("type", type) || type.is_empty()) return tool::string();
    return tool::string("icon:") + tool::string(type.chars());
}

// Displayed as a block, not inline in a line of text.
bool block_level(const element& el) {
    const int d = el.style->display.val();
    return d != 1 && d != 2; // inline, inline-block
}

void release(document* d, block_image::layout_data& bd) {
    if (d && !bd.ref.is_null()) d->release_image(bd.ref);
    bd.ref.set_null();
}

} // namespace

const void* block_image::layout_data::class_marker() {
    // Only the address matters: it is unique to this data class and serves as its type identity.
    static const char m = 0;
    return &m;
}

block_image::layout_data::layout_data() = default;
block_image::layout_data::~layout_data() = default;

html::layout_data* block_image::create_data() const { return new layout_data(); }

const block_image& block_image::instance() {
    static const block_image k;
    return k;
}

block_image::layout_data* block_image::image_data_of(const element& el) {
    return el.layout && el.layout->is_of_type(layout_data::class_marker())
               ? static_cast<layout_data*>(el.layout.get())
               : nullptr;
}

element* block_image::setup_on(view& v, element& el) const {
    // The base setup has to come first, as init returns at once when the element has no image
    // layout data.
    block::setup_on(v, el);
    init(v, el);
    return &el;
}

STYLE_CHANGE_TYPE block_image::change_kind(const element& el) {
    const style& s = *el.style;
    const size_v& h = s.height;
    // A fixed width is not enough for a mere repaint: with an automatic height the height still
    // follows the image's aspect ratio.
    bool depends = s.width_is_intrinsic() || h.is_undefined() || h.is_auto() || intrinsic(h) ||
                   intrinsic(s.min_height) || intrinsic(s.max_height);
    return depends ? CHANGE_DIMENSION : CHANGE_REDRAW;
}

void block_image::init(view& v, element& el) {
    layout_data* bd = image_data_of(el);
    if (!bd) return;
    tool::string url = source_of(el);
    // Makes repeated calls cheap. Code that needs the source taken again empties the stored one
    // first.
    if (url == bd->src) return;
    bd->src = url;
    document* d = el.doc();
    if (!d) return;
    // The registry resolves the URL against the document; an empty one
    // only gives the old registration back.
    tool::string resolved = url;
    if (resolved.is_empty()) {
        release(d, *bd);
        return;
    }
    // The new source is registered before the old registration is given back, so a URL that leads
    // to the same record compares equal and nothing is fetched again.
    image_ref fresh = d->register_image(resolved);
    if (fresh == bd->ref) return;
    release(d, *bd);
    bd->ref = fresh;
    bool fetched = bd->ref.fetch(v, d);
    bool has = bd->ref.get_image() != nullptr;
    // A started fetch sets "busy", a missing image "incomplete", so a first load sets both and a
    // refetch with an image at hand only "busy". With neither, the image is ready and the style
    // change is made here, as accept_image is not awaited.
    uint64_t states = fetched ? (has ? element::STATE_BUSY : LOADING) : has ? 0 : element::STATE_INCOMPLETE;
    if (states) {
        el.state_on(v, states);
        return;
    }
    if (change_kind(el) == CHANGE_DIMENSION)
        el.enqueue_style_change(&v, CHANGE_DIMENSION);
    else
        el.drop_style(&v);
}

gool::image* block_image::image_of(view& v, element& el) {
    layout_data* bd = image_data_of(el);
    if (!bd) return nullptr;
    if (bd->image) return bd->image.get();
    // Without a source this costs little: init finds the stored source unchanged and returns.
    if (bd->ref.is_null()) init(v, el);
    return bd->ref.get_image();
}

sizei block_image::natural_size(view& v, element& el) {
    gool::image* img = image_of(v, el);
    sizei px = img ? img->dim() : sizei(16, 16);
    sizei ppi = v.pixels_per_inch();
    // Image pixels count as 1/96 inch: 100 pixels wide on a 144 ppi screen gives 150. The 16 × 16
    // fallback is scaled too.
    return {int(float(ppi.x) * float(px.x) / 96.0f), int(float(ppi.y) * float(px.y) / 96.0f)};
}

int block_image::auto_width(view& v, element& el) const {
    sizei n = natural_size(v, el);
    const size_v& h = el.style->height;
    if (h.is_undefined() || h.is_auto()) return n.x;
    int given = int(pixels(v, &el, h, {0, 0}).height_f());
    // A 200 × 100 image with a given height of 50 is 200 * 50 / 100 = 100 wide. The product is
    // 64-bit against overflow, and the divisor is at least 1.
    return int(int64_t(n.x) * given / (n.y < 2 ? 1 : n.y));
}

int block_image::auto_height(view& v, element& el) const {
    sizei n = natural_size(v, el);
    // Reads the stored width, so layout_width must have run before. A 200 × 100 image laid out 300
    // wide becomes 150 high.
    int w = el.layout->width;
    if (w == n.x) return n.y;
    return int(int64_t(n.y) * w / (n.x < 2 ? 1 : n.x));
}

int block_image::layout_width(view& v, element& el, int width) const {
    el.layout->width = width;
    return el.layout->height;
}

int block_image::layout_height(view& v, element& el, int height) const {
    el.layout->height = height;
    return el.layout->width;
}

void block_image::calc_intrinsic_widths(view& v, element& el) const {
    if (!image_of(v, el)) return;
    sizei n = natural_size(v, el);
    html::layout_data& d = *el.layout;
    d.min_content_width = d.min_content_height = 0;
    d.max_content_width = n.x;
    d.max_content_height = n.y;
}

bool block_image::get_value(view& v, element& el, tool::value& out, unsigned flag) const {
    gool::image* img = image_of(v, el);
    out = img ? tool::value(img) : tool::value();
    return true;
}

bool block_image::set_value(view& v, element& el, const tool::value& val, unsigned flag) const {
    if (val.is_string()) {
        el.set_attr(ATTR_SRC, val.get_chars(), &v);
        return true;
    }
    if (tool::resource* r = val.get_resource()) {
        gool::image* img = dynamic_cast<gool::image*>(r);
        if (img) set_image(v, el, img);
        return img != nullptr;
    }
    if (val.type() != tool::value::T_BYTES) return false;
    tool::bytes data = val.get_bytes();
    // The same bytes always get the same URL.
    tool::string url = tool::string("temp:") + tool::md5(data).to_string();
    tool::handle<gool::image> img = gool::image::create(data, url.chars(), el.doc());
    if (!img) return false;
    set_image(v, el, img);
    return true;
}

// The source's reference is kept, so passing null brings the source's image back.
void block_image::set_image(view& v, element& el, gool::image* img) {
    layout_data* bd = image_data_of(el);
    if (!bd) return;
    if (el.state & LOADING) el.state_off(v, LOADING);
    el.enqueue_style_change(&v, change_kind(el));
    bd->image = img;
}

void block_image::accept_image(view& v, element& el, const image_ref& ref) const {
    layout_data* bd = image_data_of(el);
    // A late answer for an earlier source, or one that arrives after an image was set directly,
    // changes nothing and posts no event.
    if (!bd || bd->image || !(ref == bd->ref)) return;
    bool arrived = ref.get_image() != nullptr;
    if (el.state & LOADING) el.state_off(v, arrived ? LOADING : element::STATE_BUSY);
    el.enqueue_style_change(&v, change_kind(el));
    v.post_behavior_event(event_behavior(&el, &el, arrived ? EVENT_LOAD : EVENT_ERROR, 0), true);
}

void block_image::on_attr_change(element& el, unsigned id, bool removed) const {
    layout_data* bd = image_data_of(el);
    document* d = el.doc();
    if (id != ATTR_SRC || !bd || !d) return;
    bd->image = nullptr;
    // With the stored source empty, init takes the attribute's URL as new even when it is the same
    // as before.
    bd->src = tool::string();
    view* v = d->pview();
    // An icon gets its type's image later, when image_of finds the reference null and calls init.
    if (removed) {
        release(d, *bd);
        if (v) el.state_off(*v, LOADING);
        else el.state &= ~LOADING;
        return;
    }
    // The registration is kept until the new source is registered: the
    // same URL again finds its record instead of registering and fetching
    // it a second time.
    if (v) init(*v, el);
    else release(d, *bd);
}

void block_image::stray(view* v, element& el) const {
    layout_data* bd = image_data_of(el);
    if (!bd) return;
    // Needs the document, so this must run while the element can still reach it.
    release(el.doc(), *bd);
    bd->image = nullptr;
    // Lets init register the source again if the element is put into a document later.
    bd->src = tool::string();
}

void block_image::draw_content(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p, bool) const {
    draw_own_foreground(el, v, &g, p);
}

bool block_image::draw_foreground(view& v, gool::graphics& g, element& el, gool::geom::point_t<int> p) const {
    // Inline and inline-block images get no context here and so no fill; the answer is true either
    // way.
    selection_ctx* sel = block_level(el) ? v.get_selection_ctx() : nullptr;
    if (sel && sel->get_selection_type(v) == selection_ctx::SEL_RANGE && sel->covers_element(v, &el)) {
        gool::geom::rect_t<int> box = el.border_box(v);
        g.fill(sel->selection_back_color(v), gool::geom::rect_t<int>(box.s + p, box.e + p));
    }
    return true;
}

} // namespace html
