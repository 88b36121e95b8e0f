/*
 * Ties video controls to the element tree, to scripts and to a shared repaint timer. Attaching
 * loads and plays the source. When a start event sinks through, the control asks its ancestors for
 * a coordinator and keeps the answer weakly. Scripts reach the same virtual playback methods by
 * two routes, named calls matched in one chain of tests and passport tables of small thunks. A
 * coordinator turns frame events from its videos into at most one refresh a tick, and stops
 * ticking when frames cease. init_media must run before elements can be given these behaviors by
 * name.
 */
#include "html/behaviors/media.h"
#include <cmath>
#include <exception>
#include <new>
#include "gool/bitmap.h"
#include "gool/color_space.h"
#include "html/behaviors/families.h"
#include "html/behaviors/passport.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "sdk/eom_passport.h"
#include "tool/utf8.h"

namespace html::behavior {

namespace {

// init_media registers raw pointers taken from these handles, so the counted references here keep
// the factories alive.
tool::handle<video_ctl_factory> _video_ctl_factory;
tool::handle<custom_video_ctl_factory> _custom_video_ctl_factory;
tool::handle<video_coordinator_ctl_factory> _video_coordinator_ctl_factory;

// Views the engine's VALUE array as tool::value without copying, which relies on both types having
// the same layout. The result lives only as long as the caller's array.
const tool::value* values_at(VALUE* v) { return std::launder(reinterpret_cast<const tool::value*>(v)); }


// Expects the control's own asset header, and the cast is unchecked. An asset that may be the
// destination header has to be told apart first, as m_rendering_site does.
video_ctl* video_of(eom_asset_t* a) { return static_cast<video_ctl*>(ctl::from_asset(a)); }
double number_in(VALUE* in) { return passport_value(in).get_double(0); }

} // namespace

// ---- the base

video_ctl::video_ctl() : anim(new ctl_animation<video_ctl>(this, "video", false)) {
    // Holds only until attach, which replaces it with a narrower set of event groups.
    subscription = HANDLE_ALL_BUT_SIZE;
}

// The animation is counted and may outlive the control in the element's chain. Clearing its raw
// owner pointer tells it that there is no control left to call.
video_ctl::~video_ctl() { anim->owner.store(nullptr, std::memory_order_release); }

bool video_ctl::attach(view& v, element* el) {
    {
        // Host threads deliver frames under this mutex, so the three fields must change together
        // under it.
        tool::critical_section lock(frame_mutex);
        pview = &v;
        self = el;
        attached = true;
    }
    // Named calls need the method group besides the two the base asks for.
    subscription = HANDLE_BEHAVIOR_EVENT | HANDLE_DATA_ARRIVED | HANDLE_METHOD_CALL;
    document* d = el ? el->doc() : nullptr;
    if (d && el->atts.exists(ATTR_SRC)) {
        // Play is tried only after a successful load. The lock above is already released here, and
        // a failed load does not fail the attach.
        source_url.parse(el->atts.get_url(d->url, ATTR_SRC).chars());
        if (video_load(source_url)) video_play();
    }
    return true;
}

void video_ctl::detach(view& v, element* el) {
    // Remembers whether attach had run, because the unloading below happens outside the lock.
    bool bound;
    {
        tool::critical_section lock(frame_mutex);
        // Cleared before the unload, so that frames still arriving from host threads are refused
        // while the stream is taken down.
        attached = false;
        bound = pview && self;
    }
    if (bound) {
        video_unload();
        // With a live coordinator the repaints were its job, so there is no own animation to take
        // off.
        if (!live_coordinator()) v.remove_animation(el, anim.get());
    }
    // The pointers go last, since the unload and the coordinator test above still work with them
    // in place.
    tool::critical_section lock(frame_mutex);
    pview = nullptr;
    self = nullptr;
    coordinator = nullptr;
}

// An element that has lost its view counts as no coordinator, even if something still holds it.
// The pointer returned is not counted, so use it at once and do not store it. The const_cast is
// there only because locking changes the mutex.
element* video_ctl::live_coordinator() const {
    tool::critical_section lock(const_cast<tool::mutex&>(frame_mutex));
    element* k = coordinator.ptr();
    return k && k->pview() ? k : nullptr;
}

// Gives 0 by 0 until a frame bitmap exists, so scripts read width and height as 0 before the first
// stream.
gool::geom::size_t<int> video_ctl::video_frame_size() {
    tool::critical_section lock(frame_mutex);
    return frame ? frame->dim() : gool::geom::size_t<int>();
}

// The lock covers only the reading of the pointer. A caller that goes on to use the pixels must
// hold frame_mutex itself, as the two draw methods do.
gool::image* video_ctl::get_fore_image(view&, element*) {
    tool::critical_section lock(frame_mutex);
    return frame.get();
}

// The mutex is held for the whole paint so that a host thread cannot write into the bitmap halfway
// through. It is recursive, so get_fore_image can lock it again on the same thread.
bool video_ctl::draw_content(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
    tool::critical_section lock(frame_mutex);
    el->draw_foreground(v, g, origin);
    return true;
}

bool video_ctl::draw_foreground(view& v, element* el, gool::graphics* g, gool::geom::point_t<int> origin) {
    tool::critical_section lock(frame_mutex);
    el->draw_content(v, g, origin, true);
    return true;
}

// The request goes out with no source, and a coordinator answers by setting itself as the source.
// Both the handled result and a source are needed, as some other handler could claim the event
// without naming an element.
bool video_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.event_code() != VIDEO_STARTED || !e.is_sinking()) return false;
    event_behavior ask(nullptr, el, VIDEO_COORDINATE, 0);
    if (v.send_behavior_event(ask) && ask.source()) {
        tool::critical_section lock(frame_mutex);
        coordinator = ask.source();
    }
    // Reported as unhandled, so the start event travels on to the children and other handlers.
    return false;
}

// Without an element or document the base is an empty string.
bool video_ctl::load_text(tool::wchars text) {
    document* d = self ? self->doc() : nullptr;
    tool::string url = tool::combine_url(d ? d->url : tool::string(), text);
    return video_load(tool::url(url.chars()));
}

tool::value video_ctl::rendering_box() {
    // The box is computed by the view's layout, so a detached control gives undefined instead of
    // zeros.
    if (!pview || !self) return {};
    const recti box = self->foreground_image_box(*pview, element::TO_SELF);
    tool::value out = tool::value::make_array();
    for (int n : {box.s.x, box.s.y, std::abs(box.width()), std::abs(box.height())}) out.push(tool::value(n));
    return out;
}

// A name counts only with its exact number of arguments: "videoPosition" with two matches nothing
// and returns false, leaving the call unhandled. Where both forms exist, one argument sets first,
// and the answer is then read back, so the script sees the value in force and not the one it
// passed.
bool video_ctl::on_x_method_call(view&, element*, tool::chars name, const tool::value* argv, size_t argc,
                                 tool::value& out) {
    tool::critical_section lock(frame_mutex);
    auto is = [&](const char* n, size_t count) { return argc == count && name == tool::chars(n); };
    const double arg = argc ? argv[0].get_double(0) : 0;
    if (is("videoLoad", 1)) {
        // A non-string leaves the call unhandled, which differs from a load that was tried and
        // answered false.
        if (!argv[0].is_string()) return false;
        out = tool::value(load_text(argv[0].get_chars()));
    } else if (is("videoUnload", 0)) {
        video_unload();
        out = tool::value(true);
    } else if (is("videoPlay", 0)) {
        out = tool::value(video_play());
    } else if (is("videoPlay", 1)) {
        // The result of the seek is dropped; the script learns only whether playing started.
        video_set_position(arg);
        out = tool::value(video_play());
    } else if (is("videoStop", 0)) {
        // Read before stopping, so the answer tells whether there was anything to stop.
        const bool ready = video_is_ready();
        if (ready) video_stop();
        out = tool::value(ready);
    } else if (is("videoRewind", 0)) {
        video_rewind();
        out = tool::value(video_position());
    } else if (is("videoIsPlaying", 0)) {
        out = tool::value(video_is_playing());
    } else if (is("videoIsEnded", 0)) {
        out = tool::value(video_is_ended());
    } else if (is("videoDuration", 0)) {
        out = tool::value(video_duration());
    } else if (is("videoPosition", 0) || is("videoPosition", 1)) {
        if (argc) video_set_position(arg);
        out = tool::value(video_position());
    } else if (is("videoWidth", 0)) {
        out = tool::value(video_frame_size().x);
    } else if (is("videoHeight", 0)) {
        out = tool::value(video_frame_size().y);
    } else if (is("videoBox", 0)) {
        out = rendering_box();
    } else if (is("audioVolume", 0) || is("audioVolume", 1)) {
        if (argc) video_set_volume(arg);
        out = tool::value(video_volume());
    } else if (is("audioBalance", 0) || is("audioBalance", 1)) {
        if (argc) video_set_balance(arg);
        out = tool::value(video_balance());
    } else {
        return false;
    }
    return true;
}

namespace {

bool m_load(eom_asset_t* a, UINT argc, VALUE* argv, VALUE* out) {
    return passport_call(out, [&] {
        // A call without arguments passes an empty text and never touches argv.
        tool::ustring text = argc ? values_at(argv)[0].get(u"") : tool::ustring();
        return tool::value(video_of(a)->load_text(text.chars()));
    });
}
bool m_unload(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] {
        video_of(a)->video_unload();
        return tool::value();
    });
}
bool m_play(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_play()); });
}
bool m_stop(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] {
        // Unlike the named "videoStop", this does not ask video_is_ready first, so each override
        // of video_stop has to cope with having no source.
        video_of(a)->video_stop();
        return tool::value();
    });
}
bool m_rewind(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    return passport_call(out, [&] {
        video_of(a)->video_rewind();
        return tool::value();
    });
}
bool p_is_playing(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_is_playing()); });
}
bool p_is_ended(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_is_ended()); });
}
bool p_duration(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_duration()); });
}
bool p_position(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_position()); });
}
bool s_position(eom_asset_t* a, VALUE* in) {
    // The setter's own result is passed on, so a control without a source reports false.
    return passport_set([&] { return video_of(a)->video_set_position(number_in(in)); });
}
bool p_height(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_frame_size().y); });
}
bool p_width(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_frame_size().x); });
}
bool p_box(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return video_of(a)->rendering_box(); });
}
bool p_volume(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_volume()); });
}
bool s_volume(eom_asset_t* a, VALUE* in) {
    return passport_set([&] { return video_of(a)->video_set_volume(number_in(in)); });
}
bool p_balance(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] { return tool::value(video_of(a)->video_balance()); });
}
bool s_balance(eom_asset_t* a, VALUE* in) {
    return passport_set([&] { return video_of(a)->video_set_balance(number_in(in)); });
}

// "renderingSite" answers the destination of the control behind either of
// its asset headers.
bool m_rendering_site(eom_asset_t* a, UINT, VALUE*, VALUE* out) {
    // The destination and the control are separate bases of one object, at different addresses.
    // Each header therefore needs its own cast back to zero_video_ctl, and using the wrong one
    // would give a wrong pointer.
    return passport_call(out, [&] {
        zero_video_ctl* c = ostrel::video_destination::is_destination(a)
                                ? static_cast<zero_video_ctl*>(ostrel::video_destination::of(a))
                                : static_cast<zero_video_ctl*>(video_of(a));
        return tool::value::make_asset(c->destination_asset());
    });
}

bool p_fps(eom_asset_t* a, VALUE* out) {
    return passport_call(out, [&] {
        // Computed from whole milliseconds, so it can differ from what was set: 60 is stored as 16
        // ms and reads back as 62.5.
        return tool::value(double(static_cast<video_coordinator_ctl*>(ctl::from_asset(a))->fps()));
    });
}
bool s_fps(eom_asset_t* a, VALUE* in) {
    return passport_set([&] {
        static_cast<video_coordinator_ctl*>(ctl::from_asset(a))->set_fps(float(number_in(in)));
        return true;
    });
}

} // namespace

eom_passport_t* video_ctl::asset_get_passport() {
    // A null setter makes the property read-only. Tables and passport are static, so the controls
    // share one passport and it stays valid after any of them is gone.
    static const passport_property props[] = {
        {"isPlaying", &p_is_playing, nullptr}, {"isEnded", &p_is_ended, nullptr},
        {"duration", &p_duration, nullptr},    {"position", &p_position, &s_position},
        {"height", &p_height, nullptr},        {"width", &p_width, nullptr},
        {"renderingBox", &p_box, nullptr},     {"audioVolume", &p_volume, &s_volume},
        {"audioBalance", &p_balance, &s_balance},
    };
    static const passport_method methods[] = {
        {"load", 1, &m_load}, {"unload", 0, &m_unload}, {"play", 0, &m_play},
        {"stop", 0, &m_stop}, {"rewind", 0, &m_rewind},
    };
    static static_passport<std::size(props), std::size(methods)> passport;
    return passport.get("video", props, methods);
}

// Replaces the base tables instead of adding to them: playback is not in this passport, but the
// inherited named calls such as "videoPlay" still work.
eom_passport_t* custom_video_ctl::asset_get_passport() {
    static const passport_method methods[] = {{"renderingSite", 0, &m_rendering_site}};
    static static_passport<0, std::size(methods)> passport;
    return passport.get("video", nullptr, methods);
}

bool custom_video_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.cmd == VIDEO_BIND_AGAIN) {
        // The event counts as handled even when no host accepts the request.
        ask_host(el);
        return true;
    }
    return zero_video_ctl::on(v, el, e);
}

// The handle holds one reference and the host's handler should add another. With a count of 2,
// leaving this function drops it to 1 and the raw pointer stays good; with 1, the control is
// destroyed here and the element gets no behavior.
ctl* produce_zero_video_ctl(element* el) {
    if (!el || !el->pview()) return nullptr;
    tool::handle<zero_video_ctl> c(new zero_video_ctl());
    // The handler that took the destination holds it: then the creator's
    // reference may go and the control lives on.
    if (!c->ask_host(el) || c->get_ref_count() < 2) return nullptr;
    return c.get();
}

ctl* produce_custom_video_ctl(element* el) { return el && el->pview() ? new custom_video_ctl() : nullptr; }

// ---- the coordinator

video_coordinator_ctl::video_coordinator_ctl()
    : anim(new ctl_animation<video_coordinator_ctl>(this, "video-coordinator", false)) {
    subscription = HANDLE_BEHAVIOR_EVENT;
}

video_coordinator_ctl::~video_coordinator_ctl() { anim->owner.store(nullptr, std::memory_order_release); }

eom_passport_t* video_coordinator_ctl::asset_get_passport() {
    static const passport_property props[] = {{"FPS", &p_fps, &s_fps}};
    static static_passport<std::size(props), 0> passport;
    return passport.get("videoCoordinator", props, nullptr);
}

// The division truncates: 30 gives 33 ms, 25 gives 40 ms, and 0 or less gives 32 ms. A running
// animation picks up the new interval with its next step.
void video_coordinator_ctl::set_fps(float fps) { interval = fps > 0 ? uint32_t(1000.0f / fps) : 32; }

bool video_coordinator_ctl::attach(view& v, element* el) {
    pview = &v;
    self = el;
    set_fps(float(get_attr(el, "video-fps", 30.0)));
    return true;
}

void video_coordinator_ctl::detach(view& v, element* el) {
    // Taken off so that no later tick arrives for an element this control has left.
    if (pview && self) v.remove_animation(el, anim.get());
    pview = nullptr;
    self = nullptr;
}

bool video_coordinator_ctl::on(view& v, element* el, event_behavior& e) {
    if (e.cmd == VIDEO_COORDINATE) {
        // This is the source that video_ctl::on reads and stores as its coordinator.
        e.set_source(el);
        return true;
    }
    if (e.cmd == VIDEO_FRAME_READY) {
        // Many videos may report frames, but only the first report starts the animation. Later
        // ones just raise the flag, so several frames between two ticks cost one repaint.
        if (!running) {
            running = true;
            v.add_animation(el, anim.get());
        }
        frame_pending = true;
        return true;
    }
    return false;
}

uint32_t video_coordinator_ctl::animation_step(view& v, element* el) {
    if (frame_pending) {
        idle_ticks = 0;
        frame_pending = false;
        // Refreshes the coordinator's own element, so the videos inside it are repainted together.
        v.refresh(el, recti());
        return interval;
    }
    // Ten idle ticks keep the timer going and the eleventh ends it. At 33 ms that is about 363 ms
    // after the last repaint, so short gaps between frames do not restart the animation.
    if (++idle_ticks < 11) return interval;
    // The view takes the animation off when the step answers 0; its stop
    // clears running.
    idle_ticks = 0;
    return 0;
}

// Clearing running is what lets the next frame event add the animation again.
void video_coordinator_ctl::animation_stop(view&, element*) {
    idle_ticks = 0;
    running = false;
    frame_pending = false;
}

void init_media() {
    // Each handle is filled before its pointer is registered, so the factory already has an owner
    // when add sees it.
    _video_ctl_factory = new video_ctl_factory();
    ctl_factory::add(_video_ctl_factory.get());
    _custom_video_ctl_factory = new custom_video_ctl_factory();
    ctl_factory::add(_custom_video_ctl_factory.get());
    _video_coordinator_ctl_factory = new video_coordinator_ctl_factory();
    ctl_factory::add(_video_coordinator_ctl_factory.get());
}

} // namespace html::behavior
