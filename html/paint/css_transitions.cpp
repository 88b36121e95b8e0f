// CSS transitions: the properties a restyle changes move from the old
// style's values to the new ones, written into the element's used style.
#include "gool/morphing_image.h"
#include "html/css/element_context.h"
#include "html/css/gradient.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/dom/element.h"
#include "html/dom/style_change.h"
#include "html/paint/animators.h"
#include "html/paint/style_services.h"
#include "html/view/view.h"

namespace html {

namespace {

// Property ids from the same numbering as the tables in css_keyframes.cpp, where 233 and 234 stand
// among the longhands of 52 and 186.
constexpr uint32_t P_DISPLAY = 1, P_VISIBILITY = 2, P_TRANSFORM = 157, P_BACKGROUND_GRADIENT = 233,
                   P_FOREGROUND_GRADIENT = 234;

// Durations and delays not given (0xFFFFFFFE, 0xFFFFFFFF, or negative) count as 0.
uint32_t given(int32_t ms) { return ms < 0 ? 0u : uint32_t(ms); }

// A gradient that appears, disappears or has no compatible counterpart does not start a
// transition.
bool gradient_starts(const gradient* a, const gradient* b) {
    return a && b && !a->equal(*b) && a->is_compatible(*b);
}

} // namespace

// Tells whether going from style a to style b starts a transition: true at the first listed
// property whose values differ in a way that counts. Properties outside the definition are not
// looked at.
bool need_animation(const transition_def* def, const style* a, const style* b) {
    if (!def || !a || !b) return false;
    for (int i = 0; i < def->items.size(); ++i) {
        unsigned property = def->items.key(i);
        switch (property) {
        case P_DISPLAY: case P_VISIBILITY: continue; // they follow, never lead
        case P_TRANSFORM: {
            const transforms* x = a->transforms.get();
            const transforms* y = b->transforms.get();
            // Gaining or losing a transform altogether starts the transition; between two
            // transforms they must also be compatible, so an incompatible pair does not start it
            // by itself.
            if (!x != !y) return true;
            if (x && y && x->is_compatible(y) && !x->is_identical(y)) return true;
            continue;
        }
        case P_BACKGROUND_GRADIENT:
            if (gradient_starts(a->background_gradient.get(), b->background_gradient.get())) return true;
            continue;
        case P_FOREGROUND_GRADIENT:
            if (gradient_starts(a->foreground_gradient.get(), b->foreground_gradient.get())) return true;
            continue;
        default:
            if (!a->to_value(property).equal(b->to_value(property))) return true;
        }
    }
    return false;
}

// Makes the element's used style a private copy marked as animated, once;
// then lets the whole chain write into it and queues the change it made.
void rewrite_used_style(view& v, element* el, uint32_t& highest_change) {
    // A used style that is the cascaded one itself must not be written to: the animated values
    // would become the base of every later copy. A copy already marked as refreshed is kept and
    // written again.
    if (!el->style || !el->style->refreshed_flag || el->style == el->cascaded_style) {
        tool::handle<style> copy(style::create(el->cascaded_style.get()));
        copy->private_flag = 1;
        copy->refreshed_flag = 1;
        el->style = copy;
    }
    if (!el->animations) return;
    // The chain writes in place, so the values from before are set aside for the comparison;
    // without this snapshot there would be nothing to measure the change against.
    tool::handle<style> before(style::create(el->style.get()));
    el->animations->update_style(v, el, *el->style);
    uint32_t kind = changes(before.get(), el->style.get());
    // Only ever rises, so that stop can queue an update as strong as the strongest step needed,
    // even if the last steps changed little.
    if (kind > highest_change) highest_change = kind;
    if (kind == CHANGE_NONE) v.refresh(el, recti());
    else v.add_to_update(el, STYLE_CHANGE_TYPE(kind));
}

// Writes every context's value, last to first.
void write_contexts(view& v, element* el, const property_ctx_table& contexts, style& st) {
    element_context ctx(v, el, &st);
    for (int i = contexts.size() - 1; i >= 0; --i) contexts[i].apply(ctx, st);
}

// The casts only fit the styles to the non-const members; the code here reads them and does not
// write to them.
css_std_property_animator::css_std_property_animator(const style* before, const style* now)
    : from(const_cast<style*>(before)), to(const_cast<style*>(now)) {}

css_std_property_animator::~css_std_property_animator() = default;

// Styles passed in replace those given to the constructor; a null one leaves the constructor's in
// place. Without both styles, or without a transition item in the target style, it returns 0 and
// nothing runs.
uint32_t css_std_property_animator::start(view& v, element* el, const style* F, const style* I) {
    current_tick = v.get_ticks();
    if (F) to = const_cast<style*>(F);
    if (I) from = const_cast<style*>(I);
    if (!to || !from) return 0;
    transitions = to->transitions;
    if (!transitions || transitions->items.size() == 0) return 0;
    for (int i = 0; i < transitions->items.size(); ++i) {
        const transition_item& item = transitions->items.value(i);
        // Looks the context up by property and adds it when missing, so a property has one context
        // at most.
        property_ctx& ctx = contexts[contexts.get_index(item.property, true)];
        init_property_ctx(v, el, item, ctx, to.get(), from.get());
    }
    return step(v, el, current_tick);
}

void css_std_property_animator::init_property_ctx(view& v, element* el, const transition_item& item,
                                                  property_ctx& ctx, const style* F, const style* I) {
    ctx.property = item.property;
    ctx.duration = given(item.duration_in);
    ctx.delay = int32_t(given(item.delay_in));
    ctx.ease = item.ease_in;
    ctx.time = 0;
    ctx.done = false;
    // Only these two properties get a place for a morphing image. An image put there is what
    // provide_back_image and provide_fore_image hand out.
    tool::handle<gool::morphing_image>* morph =
        item.property == 55 ? &back_morph : item.property == 189 ? &fore_morph : nullptr;
    fill_property_ctx(v, el, ctx, F, I, ctx_rows::transition, morph);
}

// Every context gets the time since the common start, and each one judges by its own delay and
// duration whether it is done.
uint32_t css_std_property_animator::step(view& v, element* el, uint32_t now) {
    current_tick = now;
    int running = 0;
    for (int i = contexts.size() - 1; i >= 0; --i) {
        contexts[i].morph(v, el, now - started_at);
        if (!contexts[i].done) ++running;
    }
    // Runs before the end is reported, so the step that finishes the last property still writes
    // its final values.
    rewrite_used_style(v, el, highest_change);
    // Once set it stays set; later steps keep returning 0.
    finished = finished || running == 0;
    return finished ? 0 : 16;
}

void css_std_property_animator::update_style(view& v, element* el, style& st) {
    write_contexts(v, el, contexts, st);
    animation::update_style(v, el, st);
}

// Does not drop the used style, unlike the keyframe animation, and queues its update whatever the
// steps changed.
void css_std_property_animator::stop(view& v, element* el) {
    animation::stop(v, el);
    v.add_to_update(el, STYLE_CHANGE_TYPE(highest_change));
}

// The first animation along the chain that holds an image answers; null when none does.
gool::image* css_std_property_animator::provide_fore_image(view& v) {
    if (fore_morph) return fore_morph.get();
    return next ? next->provide_fore_image(v) : nullptr;
}

gool::image* css_std_property_animator::provide_back_image(view& v) {
    if (back_morph) return back_morph.get();
    return next ? next->provide_back_image(v) : nullptr;
}

} // namespace html
