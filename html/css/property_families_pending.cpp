// The property families whose handlers come later (effects, transforms and
// SVG painting; behaviour and interaction): until then they apply nothing and
// answer false for every id.
#include "html/css/property_apply.h"

namespace html {

bool set_effect_property(const element_context&, style&, unsigned, tool::slice<tool::value>, style_bag*) {
    return false;
}
bool set_interaction_property(const element_context&, style&, unsigned, tool::slice<tool::value>, style_bag*) {
    return false;
}

} // namespace html
