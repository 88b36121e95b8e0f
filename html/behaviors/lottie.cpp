/*
 * Plays Lottie animations in an element, using rlottie to draw frames into bitmaps that the view
 * paints as the foreground image. load requests the data, and on_data parses it, resets the range,
 * applies the param children and shows a first frame. While playing, the animation callbacks call
 * render_next, which shows the bitmap finished in the background and starts the next one. That
 * render uses the rlottie animation and next_image, so code that replaces or changes either must
 * call wait_render first. The functions at the end expose the controller to script and decode
 * embedded images for rlottie.
 */
#include "html/behaviors/lottie.h"
#include <rlottie.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <new>
#include <string>
#include "gool/bitmap.h"
#include "gool/name.h"
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "html/css/css_istream.h"
#include "html/css/element_context.h"
#include "html/css/style.h"
#include "html/css/variables.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/event.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"
#include "tool/utf8.h"

namespace html::behavior {

tool::handle<lottie_ctl_factory> _lottie_ctl_factory;

struct lottie_ctl::engine {
    // Declared before the future, so it is destroyed after it: a future from std::async waits for
    // its task when it is destroyed, and that task uses the animation.
    std::unique_ptr<rlottie::Animation> animation;
    // The render into next_image, on a thread of its own. rlottie's own
    // asynchronous render is not used: its futures come from the library's
    // build of the standard library, which this build cannot check.
    std::future<void> pending;
};

namespace {

constexpr int CONTENT_MODIFIED = 26;
constexpr int ANIMATION_LOOP = 160;

// A surface over the bitmap's pixels, which rlottie writes as premultiplied
// 0xAARRGGBB words: the bitmap's own layout.
rlottie::Surface surface_of(gool::bitmap& b) {
    // The surface only borrows the pixels, so the bitmap has to stay alive until a render into it
    // has ended. The last argument is the row length in bytes, four for each pixel.
    gool::bitmap::bits px = b.get_bits();
    return rlottie::Surface(px.pixels, size_t(px.width), size_t(px.height), size_t(px.width) * 4);
}

// A boolean setting: present and not "false", "no" or "0" (an empty
// attribute, as in <lottie loop>, is true).
bool read_flag(const ctl& c, const element* el, const char* name, bool& out) {
    // A missing attribute leaves out untouched, so the member's default stays in force.
    if (!el->has_attr(tool::chars(name))) return false;
    tool::ustring t = c.get_attr(el, name);
    t.to_lower();
    out = !(t == tool::ustring(u"false") || t == tool::ustring(u"no") || t == tool::ustring(u"0"));
    return true;
}

} // namespace

// Not finite: a hidden window would end it for good, since nothing starts it again.
lottie_ctl::lottie_ctl() : anim(new ctl_animation<lottie_ctl>(this, "lottie", false)), lib(new engine()) {}

lottie_ctl::~lottie_ctl() {
    // The owner is cleared before anything else, so an animation object that looks it up from now
    // on finds null and not a controller being destroyed.
    anim->owner.store(nullptr, std::memory_order_release);
    // rlottie may still write into next_image and read the animation.
    wait_render();
}

bool lottie_ctl::has_animation() const { return lib->animation != nullptr; }

void lottie_ctl::wait_render() {
    // The future is valid only from the start of a render until its result is taken by get, so
    // calling this twice, or with no render started, returns at once. get also rethrows what the
    // render threw, hence the catch.
    if (!lib->pending.valid()) return;
    try {
        lib->pending.get();
    } catch (...) {
        // A failed render leaves its bitmap as it was.
    }
}

bool lottie_ctl::attach(view& v, element* el) {
    pview = &v;
    self = el;
    // The settings are read before the load because on_data looks at autoplay as soon as it has a
    // parsed animation.
    read_flag(*this, el, "autoplay", autoplay);
    read_flag(*this, el, "loop", loop);
    if (el->has_attr(tool::chars("speed"))) speed = float(get_attr(el, "speed", double(speed)));
    tool::string src;
    if (el->get_attr_url(tool::chars("src"), src)) load(src);
    return true;
}

void lottie_ctl::detach(view& v, element* el) {
    // The render is waited for and the animation removed while the pointers are still set. Once
    // they are null, data that arrives late is dropped by on_data.
    wait_render();
    if (el) v.remove_animation(el, anim.get());
    pview = nullptr;
    self = nullptr;
}

// Only the size is worked out again. The bitmap on show stays as it is, and the next render uses
// the new size.
void lottie_ctl::on_size_changed(view&, element*) { compute_render_size(); }

void lottie_ctl::on_attr_change(view& v, element* el, unsigned) {
    v.post_behavior_event(event_behavior(el, el, CONTENT_MODIFIED, 0), true);
}

bool lottie_ctl::get_auto_width(view& v, element*, int& out) {
    if (!natural_width) return false;
    // The natural size counts in units of 1/96 inch: a width of 200 at 144 pixels per inch gives
    // 300. The 64-bit product cannot overflow on the way.
    out = int(int64_t(natural_width) * v.pixels_per_inch().x / 96);
    return true;
}

bool lottie_ctl::get_auto_height(view& v, element*, int& out) {
    if (!natural_height) return false;
    out = int(int64_t(natural_height) * v.pixels_per_inch().y / 96);
    return true;
}

gool::image* lottie_ctl::get_fore_image(view&, element*) { return image.get(); }

void lottie_ctl::refresh() {
    if (pview && self) pview->refresh(self, recti());
}

// ---- loading

bool lottie_ctl::load(const tool::string& u) {
    // Loading the URL already set does nothing and returns false.
    if (u == url) return false;
    url = u;
    if (url.is_empty()) {
        // An empty URL unloads the picture: the render must have ended before next_image is
        // released, since its thread writes into those pixels.
        stop_playing();
        wait_render();
        image = nullptr;
        next_image = nullptr;
        if (pview && self) pview->remove_animation(self, anim.get());
        refresh();
        return true;
    }
    if (!pview || !self) return false;
    tool::handle<request> rq(new request(url.chars(), RT_DATA_RAW));
    rq->element = self;
    // The callback holds a reference, so the controller outlives the request even if the element
    // drops it first.
    tool::handle<lottie_ctl> hold(this);
    rq->set_callback([hold](request* r) {
        if (r->succeeded && !r->data.is_empty()) hold->on_data(r->data.items(), r->url);
        return true;
    });
    return pview->request_data(rq.get());
}

void lottie_ctl::on_data(tool::bytes json, const tool::string& key) {
    // The element may have been detached between the request and its answer.
    if (!pview || !self) return;
    std::string k(key.c_str());
    std::unique_ptr<rlottie::Animation> a =
        rlottie::Animation::loadFromData(std::string(reinterpret_cast<const char*>(json.start), json.length), k, k, true);
    // Without frames or a frame rate there is nothing to play.
    if (!a || a->totalFrame() == 0 || !(a->frameRate() > 0)) return;
    // Reached only with a playable animation, so bad data leaves the one before in place. The
    // render thread holds a raw pointer to the old animation, which must therefore be idle before
    // it is replaced below.
    stop_playing();
    wait_render();
    size_t w = 0, h = 0;
    a->size(w, h);
    natural_width = int(std::min<size_t>(w, gool::bitmap::max_side));
    natural_height = int(std::min<size_t>(h, gool::bitmap::max_side));
    // Capped to the largest int, because range_end and the script's frame numbers are signed.
    total_frames = uint32_t(std::min<size_t>(a->totalFrame(), 0x7FFFFFFF));
    current_frame = 0;
    // Milliseconds for one frame: 30 frames a second give 33. The cap keeps a tiny frame rate from
    // overflowing the conversion to 32 bits.
    frame_ms = uint32_t(std::min(1000.0 / a->frameRate(), 4.0e9));
    duration_ms = uint32_t(std::clamp(a->duration() * 1000.0, 0.0, 4.0e9));
    lib->animation = std::move(a);
    compute_render_size();
    next_image = nullptr;
    image = nullptr;
    range_start = 0;
    // The end is inclusive: 60 frames give the range 0 to 59.
    range_end = int(total_frames) - 1;
    // Applied while image is still null, so update only stores the values and renders nothing. The
    // first frame below then shows them all at once.
    apply_params();
    if (autoplay) {
        // Backward play begins at the last frame. The undefined arguments then make play take the
        // whole range without jumping away from the frame just shown.
        show_frame(uint32_t(forward ? range_start : range_end));
        play(tool::value(), tool::value());
    } else {
        show_frame(0);
    }
}

namespace {
// The param elements among the children, in order. compat: a parser that
// does not know param as empty nests the next ones inside it; they count too.
void each_param(element* parent, unsigned param_tag, const std::function<void(element*)>& f) {
    // A param is handled before the ones nested in it, which keeps document order. With two params
    // for the same path and property, the later value therefore wins.
    for (int i = 0; i < parent->n_children(); ++i)
        if (element* c = parent->child(i); c && c->tag == param_tag) {
            f(c);
            each_param(c, param_tag, f);
        }
}
} // namespace

void lottie_ctl::apply_params() {
    static const unsigned PARAM = tag::symbol(tool::chars("param"), true);
    static const unsigned PATH = gool::name::symbol("path"), PROP = gool::name::symbol("prop"),
                          VALUE = gool::name::symbol("value");
    document* d = self->doc();
    each_param(self, PARAM, [&](element* c) {
        tool::ustring path, prop, text;
        // A param lacking one of the three attributes is skipped. The value is read as CSS, so
        // colours, angles and numbers arrive in update as typed values and not as text.
        if (!c->atts.get(PATH, path) || !c->atts.get(PROP, prop) || !c->atts.get(VALUE, text)) return;
        css_istream in(text.chars(), d ? d->url : tool::string(), 0);
        tool::value v;
        if (parse_variable_value(d, d ? d->url : tool::string(), in, v, nullptr)) update(path.chars(), prop.chars(), v);
    });
}

// ---- frames

void lottie_ctl::compute_render_size() {
    if (!self || !pview) return;
    // Width over height. A zero width or height falls back to 1, since the ratio is used as a
    // divisor below.
    double a = natural_height ? double(natural_width) / natural_height : 1.0;
    if (!(a > 0)) a = 1.0;
    gool::sizei box = self->dim();
    // The box is the laid out size, or else the declared size, or else the natural one, whichever
    // first has both sides of at least 1.
    if (box.x < 1 || box.y < 1) box = {self->declared_width(*pview), self->declared_height(*pview)};
    if (box.x < 1 || box.y < 1) box = {natural_width, natural_height};
    const size_v* fw = self->style ? &self->style->foreground.width : nullptr;
    const double r = box.y ? double(box.x) / box.y : 1.0;
    double w, h;
    if (fw && fw->is_keyword(tool::value::CONTAIN)) {
        // The whole picture fits the box: ratio 2 in a box of 300 by 300 gives 300 by 150.
        if (r < a) w = box.x, h = box.x / a;
        else w = a * box.y, h = box.y;
    } else if (fw && fw->is_keyword(tool::value::COVER)) {
        // The picture covers the box and may exceed it on one side: ratio 2 in a box of 300 by 300
        // gives 600 by 300. The added 0.5 rounds the computed side when it is cut to an int.
        if (a > r) w = a * box.y + 0.5, h = box.y;
        else w = box.x, h = box.x / a + 0.5;
    } else {
        const gool::sizei ppi = pview->pixels_per_inch();
        w = double(natural_width) * ppi.x / 96, h = double(natural_height) * ppi.y / 96;
    }
    // Clamped while still floating point, so that the conversion to int stays in range.
    render_width = int(std::clamp(w, 0.0, double(gool::bitmap::max_side)));
    render_height = int(std::clamp(h, 0.0, double(gool::bitmap::max_side)));
}

void lottie_ctl::show_frame(uint32_t n) {
    // The test of total_frames also guards the modulo below against a division by zero.
    if (!lib->animation || !total_frames) return;
    current_frame = n % total_frames;
    wait_render();
    // A frame rendered ahead belongs to the old position. Were it kept, the next step of a playing
    // animation would show it after this one.
    next_image = nullptr;
    image = nullptr;
    if (gool::bitmap::is_acceptable_size(render_width, render_height)) {
        image = new gool::bitmap({render_width, render_height}, true);
        // Drawn on the calling thread, so the bitmap is complete when the repaint is asked for.
        lib->animation->renderSync(current_frame, surface_of(*image), true);
        image->touch();
    }
    refresh();
}

bool lottie_ctl::play(const tool::value& from, const tool::value& to) {
    if (!lib->animation || !total_frames) return false;
    // Turns a position from 0 to 1 or a whole frame number into a frame below total_frames. A
    // value of another type counts as not given and yields 0.
    auto frame_of = [&](const tool::value& v, bool& given) -> uint32_t {
        given = true;
        if (v.type() == tool::value::T_FLOAT)
            return uint32_t(lib->animation->frameAtPos(std::clamp(v.get_double(0), 0.0, 1.0)) % total_frames);
        if (v.type() == tool::value::T_INT) return uint32_t(v.get_int(0)) % total_frames;
        given = false;
        return 0;
    };
    bool given;
    range_start = int(frame_of(from, given));
    const uint32_t end = frame_of(to, given);
    // An end at the total (or a position of 1) is the end of the animation,
    // not frame 0.
    const bool whole = !given || (end == 0 && (to.get_double(0) > 0));
    // The end passed in is exclusive: with 60 frames, play(10, 20) sets the range 10 to 19. An end
    // of 60 wraps to 0 in frame_of, is recognised as whole, and gives 59.
    range_end = whole ? int(total_frames) - 1 : int(end) - 1;
    if (!from.is_undefined()) show_frame(uint32_t(range_start));
    if (!self || !pview) return true;
    // A running animation takes up the new range at its next step. No second one is added, and
    // false says that nothing was started.
    if (playing) return false;
    stop_playing();
    show_frame(current_frame);
    // playing is not set here but in animation_start, when the view starts the animation.
    pview->add_animation(self, anim.get());
    return true;
}

bool lottie_ctl::stop_playing() {
    if (!self || !pview || !playing) return false;
    // playing is cleared by animation_stop, not by this method.
    pview->remove_animation(self, anim.get());
    return true;
}

bool lottie_ctl::set_frame(uint32_t n) {
    if (!lib->animation) return false;
    stop_playing();
    show_frame(n);
    return true;
}

bool lottie_ctl::set_position(double pos) {
    if (!lib->animation) return false;
    return set_frame(uint32_t(lib->animation->frameAtPos(std::clamp(pos, 0.0, 1.0))));
}

uint32_t lottie_ctl::delay() const {
    // Milliseconds to the next step: 33 at speed 2 gives 16. The divisor is at least 0.001, so a
    // speed of zero or below gives a very long delay instead of a division by zero, and the result
    // never falls under 16.
    const double d = double(frame_ms) / std::max(double(speed), 0.001);
    return uint32_t(std::clamp(d, 16.0, 4.0e9));
}

uint32_t lottie_ctl::animation_start(view&, element*) {
    playing = true;
    // Zero instead of a delay means that there is no frame to go on with.
    if (!render_next()) return 0;
    refresh();
    return delay();
}

uint32_t lottie_ctl::animation_step(view&, element*) {
    if (!render_next()) return 0;
    refresh();
    return delay();
}

void lottie_ctl::animation_stop(view&, element*) {
    refresh();
    // Waiting here means that no background render is still running once playing is false.
    wait_render();
    playing = false;
}

void lottie_ctl::post_loop() {
    // Uses self and pview unchecked: both places in render_next that call it have tested them.
    event_behavior e(self, self, ANIMATION_LOOP, 2);
    e.data = tool::value(tool::ustring(u"lottie"));
    pview->post_behavior_event(e, false);
}

// Works one frame ahead: each call shows the bitmap started by the call before and starts the
// next. current_frame is the frame to be rendered now, not the one on screen. Returns false when
// the range is played out or there is nothing to render.
bool lottie_ctl::render_next() {
    if (!lib->animation || !total_frames) return false;
    if (forward) {
        // Forward play passes the inclusive end before it wraps: with the range 0 to 59, the
        // counter reaches 60 and, when looping, goes back to 0 and posts the loop event.
        if (current_frame >= uint32_t(range_end + 1)) {
            if (!loop || !pview || !self) return false;
            current_frame = uint32_t(range_start);
            post_loop();
        }
    } else if (current_frame == uint32_t(range_start)) {
        return false;
    }
    // next_image may be shown only after its render has ended. On the first step after show_frame
    // it is null, and the image already there stays.
    wait_render();
    if (render_width < 1 || render_height < 1) compute_render_size();
    if (next_image && next_image != image) {
        image = next_image; // rendered at the previous step
        image->touch();
    }
    next_image = nullptr;
    if (gool::bitmap::is_acceptable_size(render_width, render_height)) {
        // A new bitmap each time, so the thread never writes into the one on show. The task
        // captures a raw animation pointer and a borrowed surface, and it is wait_render that
        // keeps both valid for it.
        next_image = new gool::bitmap({render_width, render_height}, true);
        rlottie::Animation* a = lib->animation.get();
        lib->pending = std::async(std::launch::async, [a, frame = current_frame % total_frames,
                                                       surface = surface_of(*next_image)] {
            a->renderSync(frame, surface, true);
        });
    }
    if (forward) {
        ++current_frame;
    } else {
        --current_frame;
        // Going backward, the wrap comes right after the decrement. Otherwise the check at the top
        // would find the counter at range_start on the next step and end a looping animation.
        if (current_frame == uint32_t(range_start) && loop && pview && self) {
            current_frame = uint32_t(range_end);
            post_loop();
        }
    }
    return true;
}

// ---- properties

bool lottie_ctl::update(tool::wchars key_path, tool::wchars property, tool::value val) {
    if (!lib->animation) return false;
    const std::string key(tool::utf8(key_path).c_str());
    tool::ustring name(property);
    // Property names match without regard to case, as the names below are all in lower case.
    name.to_lower();
    val.resolve_objects();
    // Keeps the element alive while variables are resolved against it.
    tool::handle<element> hold(self);
    element_context ctx(pview, self);
    if (pview && self) val = resolve_var(ctx, val);
    rlottie::Animation& a = *lib->animation;
    using P = rlottie::Property;
    // Colours fit only the two colour properties, and those take nothing else. A mismatch returns
    // false before a value reaches rlottie.
    const bool colour = is_color_value(val);
    auto is = [&](const char16_t* n) { return name == tool::ustring(n); };
    wait_render(); // rlottie reads properties while it renders
    if (is(u"fillcolor") || is(u"strokecolor")) {
        if (!colour) return false;
        const gool::argb c = ctx.color_value(val);
        // Each channel is scaled from 0 to 255 down to 0 to 1, so 0xFF8000 becomes 1, 0.502 and 0.
        // The alpha byte is not passed on.
        const rlottie::Color rgb(float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                 float(c & 0xFF) / 255.0f);
        if (is(u"fillcolor")) a.setValue<P::FillColor>(key, rgb);
        else a.setValue<P::StrokeColor>(key, rgb);
    } else if (colour) {
        return false;
    } else {
        const unsigned t = val.type();
        const bool number = t == tool::value::T_INT || t == tool::value::T_BIG_INT || t == tool::value::T_FLOAT;
        // Accepts an array of exactly two elements: [10, 20] fits, while [10] and [10, 20, 30] are
        // refused.
        auto pair = [&](float& x, float& y) {
            if (!val.is_array() || val.nth_element(2).type() != tool::value::T_UNDEFINED ||
                val.nth_element(1).is_undefined())
                return false;
            x = float(val.nth_element(0).get_double(0)), y = float(val.nth_element(1).get_double(0));
            return true;
        };
        const float f = t == tool::value::T_BIG_INT ? float(val.get_int64(0)) : float(val.get_double(0));
        float x = 0, y = 0;
        if (number && is(u"fillopacity")) a.setValue<P::FillOpacity>(key, f);
        else if (number && is(u"strokeopacity")) a.setValue<P::StrokeOpacity>(key, f);
        else if (number && is(u"strokewidth")) a.setValue<P::StrokeWidth>(key, f);
        else if (number && is(u"tropacity")) a.setValue<P::TrOpacity>(key, f);
        else if (number && is(u"trrotation")) a.setValue<P::TrRotation>(key, f);
        else if (t == tool::value::T_ANGLE && is(u"trrotation")) a.setValue<P::TrRotation>(key, float(val.get_double(0) * 57.2958));
        else if (is(u"tranchor") && pair(x, y)) a.setValue<P::TrAnchor>(key, rlottie::Point(x, y));
        else if (is(u"trposition") && pair(x, y)) a.setValue<P::TrPosition>(key, rlottie::Point(x, y));
        else if (is(u"trscale") && pair(x, y)) a.setValue<P::TrScale>(key, rlottie::Size(x, y));
        else return false;
    }
    // A frame on show is rendered again with the new value; a playing
    // animation shows it with its next frames. rlottie takes new values in
    // only when the frame number changes: another frame goes first.
    if (playing) {
        refresh();
    } else if (image && total_frames > 1) {
        // At frame 59 of 60 this draws frame 0, and show_frame then draws 59 with the new value
        // into a fresh bitmap. With a single frame there is no other number to go through, hence
        // the test above.
        a.renderSync((current_frame + 1) % total_frames, surface_of(*image), true);
        show_frame(current_frame);
    }
    return true;
}

tool::value lottie_ctl::markers() const {
    if (!lib->animation) return {};
    tool::value out = tool::value::make_array();
    // Each marker becomes an array of its name, start frame and end frame.
    for (const auto& [name, start, end] : lib->animation->markers()) {
        tool::value m = tool::value::make_array();
        m.push(tool::value(tool::string(name.c_str()), 0));
        m.push(tool::value(start));
        m.push(tool::value(end));
        out.push(m);
    }
    return out;
}

// ---- the script class

namespace {

// The cast is unchecked, so the functions below must be registered only in this controller's own
// passport.
lottie_ctl* lottie_of(eom_asset_t* a) { return static_cast<lottie_ctl*>(ctl::from_asset(a)); }


bool m_load(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        return tool::value(lottie_of(a)->load(tool::utf8(passport_arg(argc, argv, 0).get(u"").chars())));
    });
}
bool m_play(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] { return tool::value(lottie_of(a)->play(passport_arg(argc, argv, 0), passport_arg(argc, argv, 1))); });
}
bool m_stop(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] { return tool::value(lottie_of(a)->stop_playing()); });
}
bool m_update(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        tool::ustring path = passport_arg(argc, argv, 0).get(u""), prop = passport_arg(argc, argv, 1).get(u"");
        return tool::value(lottie_of(a)->update(path.chars(), prop.chars(), passport_arg(argc, argv, 2)));
    });
}
bool p_speed(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(double(lottie_of(a)->speed)); });
}
bool s_speed(eom_asset_t* a, VALUE* in) {
    return passport_set([&] {
        // Takes effect when the next delay is worked out, so the step already scheduled keeps its
        // time.
        lottie_of(a)->speed = float(passport_value(in).get_double(1.0));
        return true;
    });
}
bool p_loop(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(lottie_of(a)->loop); });
}
bool s_loop(eom_asset_t* a, VALUE* in) {
    return passport_set([&] {
        // Read when the range runs out, so turning it off lets the current round play to its end.
        lottie_of(a)->loop = passport_value(in).get_bool(false);
        return true;
    });
}
bool p_forward(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(lottie_of(a)->forward); });
}
bool s_forward(eom_asset_t* a, VALUE* in) {
    return passport_set([&] {
        // render_next reads the direction at each step, so a running animation turns round where
        // it is.
        lottie_of(a)->forward = passport_value(in).get_bool(true);
        return true;
    });
}
bool p_playing(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(lottie_of(a)->playing); });
}
bool p_duration(eom_asset_t* a, VALUE* out) {
    // Seconds at the animation's own frame rate; speed is not taken into account.
    return passport_call(out, [&] { return tool::value::make_duration(lottie_of(a)->duration_ms / 1000.0); });
}
bool p_markers(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return lottie_of(a)->markers(); });
}
bool p_frame(eom_asset_t* a, VALUE* out) {
    // During forward play this is the next frame to render, which is ahead of the one on screen.
    return passport_call(out, [&] { return tool::value(int(lottie_of(a)->current_frame)); });
}
bool s_frame(eom_asset_t* a, VALUE* in) {
    // Setting the frame also stops playback, through set_frame, and fails when no animation is
    // loaded.
    return passport_set([&] { return lottie_of(a)->set_frame(uint32_t(passport_value(in).get_int(0))); });
}
bool p_frames(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(int(lottie_of(a)->total_frames)); });
}
bool p_position(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] {
        lottie_ctl* c = lottie_of(a);
        // Frame 30 of 60 gives 0.5. Without an animation the total is 0, and the test avoids
        // dividing by it.
        return tool::value(c->total_frames ? double(c->current_frame) / c->total_frames : 0.0);
    });
}
bool s_position(eom_asset_t* a, VALUE* in) {
    return passport_set([&] { return lottie_of(a)->set_position(passport_value(in).get_double(0)); });
}

} // namespace

eom_passport_t* lottie_ctl::asset_get_passport() {
    // The entries with a null setter, such as playing and duration, can be read but not assigned.
    static const passport_property props[] = {
        {"speed", &p_speed, &s_speed},    {"loop", &p_loop, &s_loop},         {"forward", &p_forward, &s_forward},
        {"playing", &p_playing, nullptr}, {"duration", &p_duration, nullptr}, {"markers", &p_markers, nullptr},
        {"frame", &p_frame, &s_frame},    {"frames", &p_frames, nullptr},     {"position", &p_position, &s_position},
    };
    // The number is the count of arguments that the function reads.
    static const passport_method methods[] = {
        {"load", 1, &m_load}, {"play", 2, &m_play}, {"stop", 0, &m_stop}, {"update", 3, &m_update}};
    // One static passport, sized by the two tables, is shared by all controllers of this class, so
    // it must hold nothing that belongs to a single element.
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("lottie", props, methods);
}

void init_lottie() {
    _lottie_ctl_factory = new lottie_ctl_factory();
    ctl_factory::add(_lottie_ctl_factory.get());
}

} // namespace html::behavior

// ---- rlottie's image hooks

extern "C" unsigned char* lottie_image_load(const char*, int*, int*, int*, int) { return nullptr; }

// Decodes an image embedded in the animation data with the program's own image loader and hands
// rlottie a plain copy of its pixels. Each failure returns null, before the size outputs are
// written.
extern "C" unsigned char* lottie_image_load_from_data(const char* data, int length, int* width, int* height,
                                                      int* channels) {
    if (!data || length <= 0) return nullptr;
    tool::handle<gool::image> img =
        gool::image::create(tool::bytes(reinterpret_cast<const unsigned char*>(data), size_t(length)), tool::chars());
    if (!img) return nullptr;
    tool::handle<gool::bitmap> bmp = img->get_bitmap(nullptr, img->dim());
    if (!bmp) return nullptr;
    tool::slice<gool::argb> px = bmp->pixel_data();
    if (px.length == 0) return nullptr;
    // The bitmap is released when this function returns, so the pixels must be copied. malloc is
    // required because lottie_image_free gives the block back with free.
    auto* copy = static_cast<unsigned char*>(std::malloc(px.length * 4));
    if (!copy) return nullptr;
    std::memcpy(copy, px.start, px.length * 4);
    if (width) *width = bmp->dim().x;
    if (height) *height = bmp->dim().y;
    if (channels) *channels = 0;
    return copy;
}

extern "C" void lottie_image_free(unsigned char* data) {
    if (data) std::free(data);
}
