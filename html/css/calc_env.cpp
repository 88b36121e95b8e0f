#include "html/css/calc_env.h"
#include "gool/image.h"
#include "gool/name.h"
#include "gool/theme.h"
#include "html/behaviors/method_params.h"
#include "html/css/element_context.h"
#include "html/css/pixels.h"
#include "html/css/properties.h"
#include "html/css/states.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/dom/document.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/eval/conduit.h"
#include "tool/eval/errors.h"
#include "tool/eval/vm.h"

namespace html::csss {

namespace {

using V = tool::value;

// Pixels as a length payload in thousandths, kept inside 32 bits.
V ppx_length(int px) {
    int64_t n = int64_t(px) * 1000;
    return V::make_length(n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int(n), V::PPX);
}

unsigned attr_symbol(tool::wchars name) { return gool::name::symbol(tool::string(name)); }

// "value", "index" and the state flags of the element, as the environment
// and element references read them.
bool read_state(html::view* v, html::element& el, tool::wchars name, V& out) {
    if (name == tool::wchars(u"value")) {
        out.clear();
        if (v) el.get_value(*v, out, 0);
        return true;
    }
    if (name == tool::wchars(u"index")) {
        out = V(el.element_index_in_parent() + 1);
        return true;
    }
    uint64_t flags = 0;
    if (!parse_state_flag(tool::string(name).chars(), flags)) return false;
    out = V((el.get_state().bits & flags & READABLE_STATES) != 0);
    return true;
}

// The n-th child (from 1) of an integer, a float truncated toward zero or
// an enumerated code; null otherwise.
html::element* nth_child(html::element& el, const V& arg) {
    const unsigned t = arg.type();
    if (t != V::T_INT && t != V::T_FLOAT && t != V::T_ENUM) return nullptr;
    int n = arg.get_int(0);
    return n >= 1 && n <= el.n_children() ? el.child(n - 1) : nullptr;
}

V image_side(const tool::handle<gool::image>& img, bool width) {
    if (!img) return V();
    return ppx_length(width ? img->dim().x : img->dim().y);
}

} // namespace

// ---- exec_env

exec_env::exec_env(html::view* v, html::element* el) : view(v), element(el) {}
exec_env::~exec_env() = default;

bool exec_env::get_var(tool::wchars name, V& out) {
    document* d = element ? element->doc() : nullptr;
    if (!d) return false;
    if (style_bag* bag = d->get_style_bag()) {
        V c = bag->get_const(tool::string(name).chars());
        if (!c.is_undefined()) {
            out = c;
            return true;
        }
    }
    return d->find_media_var(name, out);
}

// ---- calc_env

calc_env::calc_env(html::view* v, html::element* el, bool horizontal, html::pixels* converter)
    : exec_env(v, el), horizontal(horizontal), converter(converter), alive(new alive_token()) {}

calc_env::~calc_env() { alive->alive = false; }

bool calc_env::get_var(tool::wchars name, V& out) { return exec_env::get_var(name, out); }

bool calc_env::get_attr(tool::wchars name, V& out) {
    out.clear();
    if (!element) return true;
    tool::ustring text;
    if (!element->atts.get(attr_symbol(name), text)) return true;
    out = V::parse_number_units(text);
    if (out.is_undefined()) out = V::from_string(text);
    return true;
}

bool calc_env::get_state(tool::wchars name, V& out) {
    return element && read_state(view, *element, name, out);
}

bool calc_env::to_pixels(const V& length, int& px) {
    if (!length.is_length() || !converter) return false;
    size_v l;
    if (!l.set(length)) return false;
    const size_v* was = converter->length;
    converter->length = &l;
    px = int(horizontal ? converter->width_f() : converter->height_f());
    converter->length = was;
    return true;
}

V calc_env::reference(html::element* el) {
    if (!el) return V();
    return V(static_cast<tool::object*>(new element_1(this, el)));
}

bool calc_env::call(tool::wchars name, unsigned argc, const V* argv, V& out) {
    if (!element) return true;
    html::element& el = *element;
    auto is = [&](const char16_t* n) { return name == tool::wchars(n); };
    if (is(u"parent")) {
        out = reference(el.parent.ptr());
    } else if (is(u"child")) {
        // With no argument there is no child to name.
        if (argc >= 1) out = reference(nth_child(el, argv[0]));
    } else if (is(u"next")) {
        html::element* p = el.parent.ptr();
        out = reference(p ? p->next_child(&el) : nullptr);
    } else if (is(u"previous") || is(u"prev")) {
        html::element* p = el.parent.ptr();
        out = reference(p ? p->prev_child(&el) : nullptr);
    } else if (is(u"children")) {
        out = V(el.n_children());
    } else if (!view && (is(u"min-intrinsic-width") || is(u"max-intrinsic-width") || is(u"min-intrinsic-height") ||
                         is(u"intrinsic-height") || is(u"max-intrinsic-height"))) {
        // Sizes are measured in a view; without one they yield nothing.
    } else if (is(u"min-intrinsic-width")) {
        out = V(el.min_content_width(*view));
    } else if (is(u"max-intrinsic-width")) {
        out = V(el.max_content_width(*view));
    } else if (is(u"min-intrinsic-height") || is(u"intrinsic-height")) {
        out = V(el.min_content_height(*view));
    } else if (is(u"max-intrinsic-height")) {
        out = V(el.max_content_height(*view));
    } else if (is(u"system-scrollbar-height")) {
        out = V(gool::theme::current()->scrollbar_height());
    } else if (is(u"system-scrollbar-width")) {
        out = V(gool::theme::current()->scrollbar_width());
    } else if (is(u"system-border-width")) {
        out = V(gool::theme::current()->border_width());
    } else if (is(u"system-3d-border-width")) {
        out = V(gool::theme::current()->border_3d_width());
    } else if (is(u"system-small-icon-height")) {
        out = V(gool::theme::current()->small_icon_height());
    } else if (is(u"system-small-icon-width")) {
        out = V(gool::theme::current()->small_icon_width());
    } else if (is(u"text-width")) {
        // Recognised; it yields nothing.
    } else if (is(u"foreground-image-width") || is(u"foreground-image-height")) {
        out = view ? image_side(el.get_fore_image(*view), is(u"foreground-image-width")) : V();
    } else if (is(u"background-image-width") || is(u"background-image-height")) {
        out = view ? image_side(el.get_back_image(*view), is(u"background-image-width")) : V();
    } else if (is(u"var")) {
        return call_var(argc, argv, out);
    } else {
        return call_method(name, argc, argv, out);
    }
    return true;
}

bool calc_env::call_var(unsigned argc, const V* argv, V& out) {
    if (argc == 0) return true; // no name: nothing to read
    element_context ctx(nullptr, element.get());
    tool::string name(argv[0].is_string() ? argv[0].get_chars() : tool::wchars());
    tool::chars n = name.chars();
    if (n.length >= 2 && n.starts_with(tool::chars("--"))) n = n.sub(2);
    if (!element->get_var(ctx, gool::name::symbol(n), out, element->get_style()) && argc > 1) out = argv[1];
    return true;
}

// Names nobody else knows: the element's behaviors, then the view's, as a
// call by name.
bool calc_env::call_method(tool::wchars name, unsigned argc, const V* argv, V& out) {
    char buf[64];
    size_t n = 0;
    for (; n < name.length && n < 63; ++n) buf[n] = char(name.start[n] & 0xFF);
    buf[n] = 0;
    html::view* v = element->pview();
    if (!v) return false;
    script_method_params p;
    p.name = buf;
    p.argc = argc;
    p.argv = argv;
    if (element->call_behavior_method(*v, p)) {
        out = p.result;
        return true;
    }
    V result;
    if (!v->call_behavior_method(nullptr, tool::chars(buf, n), argv, argc, result)) return false;
    out = result;
    return true;
}

// ---- element_1

element_1::element_1(calc_env* env, html::element* el) : env(env), element(el), alive(env->alive) {}
element_1::~element_1() = default;

html::element* element_1::live() const { return alive && alive->alive ? element.get() : nullptr; }

bool element_1::is_alive() { return live() != nullptr; }

bool element_1::native_object(void*& out) {
    out = live();
    return true;
}

void element_1::enumerate(tool::enumerator& e) { e(V(static_cast<tool::object*>(this))); }

bool element_1::get_attr(tool::wchars name, V& out) {
    html::element* el = live();
    if (!el) return true;
    tool::ustring text;
    if (el->atts.get(attr_symbol(name), text)) out = V(text);
    return true;
}

bool element_1::set_attr(tool::wchars name, const V& v) {
    html::element* el = live();
    if (!el) return true;
    const unsigned sym = attr_symbol(name);
    if (v.is_undefined()) {
        if (el->atts.exists(sym)) el->remove_attr(sym, nullptr);
        return true;
    }
    tool::ustring text = v.get(u"");
    // An absent attribute reads as "": setting it to "" creates nothing.
    if (!(text.chars() == el->atts.get(sym, u"").chars())) el->set_attr(sym, text.chars(), nullptr);
    return true;
}

bool element_1::get_style_attr(tool::wchars name, V& out) {
    html::element* el = live();
    if (!el) return true;
    if (html::style* st = el->get_style()) out = st->to_value(tool::string(name).chars());
    return true;
}

bool element_1::set_style_attr(tool::wchars name, const V& v) {
    html::element* el = live();
    if (!el) return true;
    el->set_style_attribute(cssa::symbol(tool::string(name).chars()), v);
    return true;
}

bool element_1::get_state(tool::wchars name, V& out) {
    html::element* el = live();
    return !el || read_state(env->view, *el, name, out);
}

bool element_1::set_state(tool::wchars name, const V& v) {
    html::element* el = live();
    if (!el) return true;
    html::view* view = env->view;
    if (name == tool::wchars(u"value")) {
        if (view) el->set_value(*view, v, 0);
        return true;
    }
    if (name == tool::wchars(u"index")) return true;
    uint64_t flags = 0;
    if (!parse_state_flag(tool::string(name).chars(), flags)) return false;
    if (!view) return true;
    if (!v.get_bool()) {
        el->state_off(*view, flags);
        return true;
    }
    // Focus moves through the behaviors (an internal event), not by the bit.
    if (flags & html::element::STATE_FOCUS) {
        internal_event_behavior e(el, el, 2, 0);
        e.flags16 = 1;
        view->post_behavior_event(e, true);
        flags &= ~uint64_t(html::element::STATE_FOCUS);
    }
    el->state_on(*view, flags);
    return true;
}

} // namespace html::csss

namespace html {

tool::value element::eval_calc(tool::eval::conduit* expr, bool horizontal, pixels& conv) {
    tool::handle<document> d(doc());
    if (!d || !expr) return {};
    view* v = d->pview();
    if (!v) return {};
    tool::handle<tool::eval::conduit> hold(expr);
    if (!d->start_eval(this, expr)) return {};
    // Ends the evaluation on every way out, exceptions included.
    struct stop_guard {
        document* d;
        element* el;
        tool::eval::conduit* expr;
        ~stop_guard() { d->stop_eval(el, expr); }
    } guard{d, this, expr};

    csss::calc_env env(v, this, horizontal, &conv);
    tool::value result;
    try {
        tool::eval::vm machine(expr, &env, &env);
        machine.eval();
        result = machine.accumulator();
    } catch (const tool::eval::eval_runtime_error& e) {
        v->debug_printf(1, 2, "%s at (%s(%d))\n", e.what(), e.url.c_str(), e.line);
        return tool::value(0);
    }
    if (result.is_length()) {
        int px = 0;
        return env.to_pixels(result, px) ? csss::ppx_length(px) : result;
    }
    return tool::value(result.get_int(0));
}

} // namespace html
