#include "html/css/style.h"
#include "gool/cursor.h"
#include "gool/font.h"
#include "gool/image_filter.h"
#include "gool/path_image.h"
#include "html/css/gradient.h"
#include "html/css/shadow_def.h"
#include "html/css/transforms.h"
#include "tool/hash.h"

namespace html {

style::style() = default;

style::style(const style& o)
    : style_prop_bag(), char_style(o), para_style(o), rect_style(o), effect(o.effect), transitions(o.transitions),
      transforms(o.transforms), handlers(o.handlers), variables(o.variables), dependency_flags(o.dependency_flags) {
    variables.hash_cache = 0;
}

style& style::operator=(const style& o) {
    if (this == &o) return *this;
    hash_cache = o.hash_cache;
    char_style::operator=(o);
    para_style::operator=(o);
    rect_style::operator=(o);
    declared_attributes = o.declared_attributes;
    variables = o.variables;
    transitions = o.transitions;
    transforms = o.transforms;
    dependency_flags = o.dependency_flags;
    handlers = o.handlers;
    return *this;
}

style::~style() {
    variables.clear();
    declared_attributes.clear();
    handlers = nullptr;
    transforms = nullptr;
    transitions = nullptr;
    effect = nullptr;
    font = nullptr;
}

style* style::create(const style* from) {
    auto* s = new style();
    if (from) *s = *from;
    s->private_flag = 1;
    return s;
}

namespace {

// Same object, or both present with one kind and equal items.
bool effects_equal(const animated_effect* a, const animated_effect* b) {
    if (a == b) return true;
    return a && b && a->is_identical(*b);
}

bool handlers_equal(const handler_list_v::items* a, const handler_list_v::items* b) {
    if (a == b) return true;
    return a && b && *a == *b;
}

bool same_but_variables(const style* a, const style* b) {
    return static_cast<const char_style&>(*a) == *b && static_cast<const para_style&>(*a) == *b &&
           static_cast<const rect_style&>(*a) == *b && effects_equal(a->effect, b->effect) &&
           transforms::is_identical(a->transforms, b->transforms) && a->dependency_flags == b->dependency_flags &&
           handlers_equal(a->handlers, b->handlers);
}

} // namespace

bool style::equal(const style* a, const style* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return same_but_variables(a, b) && a->declared_attributes == b->declared_attributes &&
           a->variables == b->variables;
}

bool operator!=(const style& a, const style& b) {
    if (&a == &b) return false;
    return !same_but_variables(&a, &b) || style_vars::differs(a.declared_attributes, b.declared_attributes) ||
           style_vars::differs(a.variables, b.variables);
}

unsigned style::hash() const {
    if (hash_cache) return hash_cache;
    unsigned h = 0;
    h = tool::hash_combine(h, char_style::hash());
    h = tool::hash_combine(h, para_style::hash());
    h = tool::hash_combine(h, rect_style::hash());
    if (transforms) h = tool::hash_combine(h, tool::hash(transforms->hash()));
    if (effect) h = tool::hash_combine(h, tool::hash(tool::hash_combine(effect->transition_item::hash(), effect->type)));
    h = tool::hash_combine(h, dependency_flags);
    h = tool::hash_combine(h, handlers ? handlers->hash() : 157u);
    if (!variables.is_empty()) h = tool::hash_combine(h, variables.hash());
    hash_cache = h;
    return h;
}

bool style::width_is_intrinsic() const {
    auto intrinsic = [](const size_v& s) {
        return s.is_keyword(tool::value::MIN_CONTENT) || s.is_keyword(tool::value::MAX_CONTENT);
    };
    return intrinsic(width) || intrinsic(min_width) || intrinsic(max_width);
}

void style::apply_variables(const element_context&, style& target) { target.variables.merge(variables); }

void style::get_style_set(tool::string& out) {
    if (!style_set.is_empty()) out = style_set;
}

void style::get_style_set_base(tool::string& out) {
    if (!style_set_base.is_empty()) out = style_set_base;
}

void style::get_appearance(unsigned& out) {
    if (appearance.is_defined()) out = unsigned(appearance.raw());
}


} // namespace html
