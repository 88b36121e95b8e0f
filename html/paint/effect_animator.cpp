// Content changes under a transition effect (element::animated_update) and
// the effect animator's worker.
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/paint/animators.h"
#include "html/view/view.h"

namespace html {

effect_animator_worker::effect_animator_worker(mutator m, animated_effect* e, uint32_t s)
    : change(std::move(m)), effect(e), state(s) {}

effect_animator_worker::~effect_animator_worker() = default;

uint32_t effect_animator_worker::start(view& v, element* el, const style*, const style*) {
    if (change) {
        view::mutator_scope scope(v, el);
        change(v, el);
    }
    return 0;
}

tool::handle<animation> element::animated_update(view& v, std::function<bool(view&, element*)> mutator,
                                                 animated_effect* effect, uint32_t state) {
    tool::handle<element> self(this);
    const html::style* used = style.get();
    bool styled_effect = used && used->effect && used->effect->type != 0;
    if (v.animations_enabled() && (effect || styled_effect)) {
        tool::handle<animation> worker(new effect_animator_worker(std::move(mutator), effect, state));
        v.add_animation(this, worker.get());
        return worker;
    }
    {
        view::mutator_scope scope(v, this);
        if (mutator) mutator(v, this);
    }
    v.commit_update(false);
    return nullptr;
}

} // namespace html
