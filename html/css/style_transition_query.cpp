// Whether a change between two computed styles starts transitions.
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/paint/style_services.h"

namespace html {

// Tests run from cheap to costly: one shared style never animates, a shared empty() definition on
// either side vetoes, a lone definition suffices, and two are left to the overload.
bool need_animation(const style* a, const style* b) {
    if (a == b) return false;
    const transition_def* ta = a ? a->transitions.get() : nullptr;
    const transition_def* tb = b ? b->transitions.get() : nullptr;
    if (!ta && !tb) return false;
    if (ta == transition_def::empty() || tb == transition_def::empty()) return false;
    if (!ta) return tb != nullptr;
    if (!tb) return true;
    return need_animation(ta, a, b);
}

} // namespace html
