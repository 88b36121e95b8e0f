// The Element members that animate from script: animate (a step function
// driven frame by frame, or a change under a visual effect), replaceContent
// (the content replaced under an effect) and morphContent (a step function
// with a default length). The end is told through a Promise or a callback.
#include <memory>
#include "engine/xdomjs/dom/dom_classes.h"
#include "engine/xdomjs/dom/element_ops.h"
#include "engine/xdomjs/reactor/reactor.h"
#include "engine/xdomjs/runtime/context.h"
#include "html/css/shadow_effect.h"
#include "html/css/transition_item.h"
#include "html/dom/document.h"
#include "html/paint/animators.h"
#include "html/view/view.h"

namespace qjs {

namespace {

// A script function with the document whose context calls it: the context
// may be gone by the time an animation calls back.
struct script_fn {
    hvalue fn;
    hvalue self;
    tool::weak_handle<html::document> doc;

    // fn(args) with this = the element's object; an exception is reported
    // and answers nothing (the exception marker).
    hvalue call(int argc, JSValueConst* argv) const {
        xcontext c(doc.ptr());
        if (!c.ctx) return hvalue(JS_EXCEPTION);
        hvalue r(JS_Call(c, fn.get(), self.get(), argc, argv));
        c.check_pending_job_status();
        if (JS_IsException(r.raw())) c.report_exception();
        return r;
    }
};

// Tells the end once: a script end function gets the result, or the Promise
// resolves with it.
struct ender {
    hvalue on_end; // a function, or the Promise's resolve
    tool::weak_handle<html::document> doc;
    bool told = false;

    void tell(bool result) {
        if (told) return;
        told = true;
        xcontext c(doc.ptr());
        if (!c.ctx) return;
        JSValue arg = JS_NewBool(c, result);
        hvalue r(JS_Call(c, on_end.get(), JS_UNDEFINED, 1, &arg));
        c.check_pending_job_status();
        if (JS_IsException(r.raw())) c.report_exception();
    }
};

struct options {
    bool given = false; // an object
    int duration = -1;
    tool::ustring ease = u"linear";
    tool::string effect;
    uint32_t direction = 0;
    int fps = 0;
};

options read_options(xcontext& c, JSValueConst v) {
    options o;
    if (!JS_IsObject(v)) return o;
    o.given = true;
    hvalue d(JS_GetPropertyStr(c, v, "duration"));
    if (JS_IsException(d.raw())) throw exec_exception();
    if (!JS_IsUndefined(d.get())) o.duration = conv<int>::unwrap(c, d.get());
    o.ease = c.get_prop_wstring(v, "ease", u"linear");
    o.effect = c.get_prop_string(v, "effect", "");
    tool::string dir = c.get_prop_string(v, "direction", "forward");
    dir.to_lower();
    static const char* const directions[] = {"forward", "rollback-forward", "backward",
                                             "rollback-backward"};
    for (uint32_t i = 0; i < 4; ++i)
        if (dir == directions[i]) o.direction = i;
    hvalue fps(JS_GetPropertyStr(c, v, "FPS"));
    if (JS_IsException(fps.raw())) throw exec_exception();
    if (!JS_IsUndefined(fps.get())) o.fps = conv<int>::unwrap(c, fps.get());
    return o;
}

html::ease::function ease_of(const options& o) {
    return html::ease::get_ease_func(tool::value(o.ease));
}

// The effect the options name, or null when a name is unknown or the length 0.
tool::handle<html::animated_effect> effect_of(const options& o, const char* default_effect) {
    tool::string name = o.effect.length() ? o.effect : tool::string(default_effect);
    html::EFFECT_TYPE type;
    if (!html::parse_effect_type(name, type)) return nullptr;
    html::ease::function e = ease_of(o);
    int duration = o.duration < 0 ? 200 : o.duration;
    if (!e.is_defined() || duration == 0) return nullptr;
    tool::handle<html::animated_effect> fx(new html::animated_effect());
    fx->type = type;
    fx->ease_in = e;
    fx->duration_in = duration;
    return fx;
}

// The result of a member that tells its end: undefined with an end function
// (which the ender calls), else a new Promise.
JSValue make_ender(xcontext& c, html::element* el, JSValueConst end_fn,
                   std::shared_ptr<ender>& out) {
    out = std::make_shared<ender>();
    out->doc = el->doc();
    if (JS_IsFunction(c, end_fn)) {
        out->on_end = hvalue(c, end_fn);
        return JS_UNDEFINED;
    }
    JSValue resolving[2];
    JSValue promise = JS_NewPromiseCapability(c, resolving);
    if (JS_IsException(promise)) throw exec_exception();
    out->on_end = hvalue(resolving[0]);
    JS_FreeValue(c, resolving[1]);
    return promise;
}

script_fn function_of(xcontext& c, html::element* el, JSValueConst fn) {
    return script_fn{hvalue(c, fn), hvalue(wrap_element(c, el)),
                     tool::weak_handle<html::document>(el->doc())};
}

// A step-driven animation on the element's view; false when none started.
bool start_steps(html::element* el, const script_fn& step, html::ease::function ease, int duration,
                 uint32_t interval, std::shared_ptr<ender> end) {
    html::view* v = el->pview();
    if (!v) return false;
    tool::handle<html::script_animator> a(new html::script_animator());
    a->easing = ease;
    a->duration = duration < 0 ? html::script_animator::unset : uint32_t(duration);
    a->interval = interval;
    a->callback = [step](html::view&, html::element*, double p) {
        xcontext c(step.doc.ptr());
        if (!c.ctx) return false;
        JSValue arg = JS_NewFloat64(c, p);
        hvalue r = step.call(1, &arg);
        return !JS_IsException(r.raw()) && JS_ToBool(c, r.get()) > 0;
    };
    a->on_stop.push_back([end](html::view&, html::element*, html::animation*) { end->tell(true); });
    v->add_animation(el, a);
    return true;
}

// Runs the change under the effect; true when an animation runs it.
bool run_change(xcontext& c, html::element* el, std::function<void()> change,
                html::animated_effect* fx, uint32_t direction, std::shared_ptr<ender> end,
                bool style_may_animate) {
    html::view* v = c.pview();
    auto mutator = [change](html::view&, html::element*) {
        change();
        return true;
    };
    if (!v) {
        change();
        return false;
    }
    if (!fx && !style_may_animate) {
        {
            html::view::mutator_scope scope(*v, el);
            change();
        }
        v->commit_update(false);
        return false;
    }
    tool::handle<html::animation> a = el->animated_update(*v, mutator, fx, direction);
    // An effect with nothing to show (no pictures to take) ends as it starts.
    if (!a || !html::in_chain(el->animations.get(), a.get())) return false;
    a->on_stop.push_back([end](html::view&, html::element*, html::animation*) { end->tell(true); });
    return true;
}

} // namespace

JSValue Element_animate(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(
        ctx, self, [&](xcontext& c, tool::handle<html::element> el) -> JSValue {
            hvalue step = arg_at(ctx, argc, argv, 0), opts = arg_at(ctx, argc, argv, 1),
                   end_fn = arg_at(ctx, argc, argv, 2);
            if (!JS_IsFunction(ctx, step.get())) return JS_UNDEFINED;
            options o = read_options(c, opts.get());
            std::shared_ptr<ender> end;
            JSValue result = make_ender(c, el, end_fn.get(), end);
            script_fn fn = function_of(c, el, step.get());
            bool animated;
            if (o.given && o.effect.length()) {
                tool::handle<html::animated_effect> fx = effect_of(o, "");
                animated = run_change(
                    c, el, [fn] { fn.call(0, nullptr); }, fx, o.direction, end, fx != nullptr);
            } else if (o.given) {
                uint32_t interval = o.fps > 0 ? uint32_t(1000 / o.fps) : 16u;
                animated = start_steps(el, fn, ease_of(o), o.duration, interval, end);
            } else {
                animated = run_change(
                    c, el, [fn] { fn.call(0, nullptr); }, nullptr, 0, end, true);
            }
            if (!animated) end->tell(false);
            return result;
        });
}

JSValue Element_replaceContent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(
        ctx, self, [&](xcontext& c, tool::handle<html::element> el) -> JSValue {
            hvalue content = arg_at(ctx, argc, argv, 0), opts = arg_at(ctx, argc, argv, 1);
            bool is_fn = JS_IsFunction(ctx, content.get());
            if (!is_fn && !is_vnode(ctx, content.get()))
                throw om::type_error("JSX/VDOM or function expected");
            options o = read_options(c, opts.get());
            std::shared_ptr<ender> end;
            JSValue result = make_ender(c, el, JS_UNDEFINED, end);
            tool::handle<html::animated_effect> fx = o.given ? effect_of(o, "blend") : nullptr;
            std::function<void()> change;
            if (is_fn) {
                script_fn fn = function_of(c, el, content.get());
                change = [fn] { fn.call(0, nullptr); };
            } else {
                tool::weak_handle<html::element> target(el.get());
                tool::weak_handle<html::document> doc(el->doc());
                change = [content, target, doc] {
                    xcontext xc(doc.ptr());
                    tool::handle<html::element> t = target.get();
                    if (!xc.ctx || !t) return;
                    try {
                        rx_patch(xc, t, content, 1);
                    } catch (const om::error& e) {
                        e.raise(xc);
                        xc.report_exception();
                    }
                };
            }
            if (!run_change(c, el, change, fx, o.direction, end, false)) end->tell(false);
            return result;
        });
}

JSValue Element_morphContent(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
    return element_script_call(
        ctx, self, [&](xcontext& c, tool::handle<html::element> el) -> JSValue {
            hvalue step = arg_at(ctx, argc, argv, 0), opts = arg_at(ctx, argc, argv, 1);
            if (!JS_IsFunction(ctx, step.get())) throw om::type_error("step function expected");
            options o = read_options(c, opts.get());
            std::shared_ptr<ender> end;
            JSValue result = make_ender(c, el, JS_UNDEFINED, end);
            script_fn fn = function_of(c, el, step.get());
            if (!start_steps(el, fn, ease_of(o), o.duration < 0 ? 200 : o.duration, 16u, end))
                end->tell(false);
            return result;
        });
}

} // namespace qjs
