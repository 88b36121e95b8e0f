// The dispatch of declared values to the property families. Each of the 241
// property ids belongs to one family (or to none: the ids this engine does not
// apply); the family's handler writes the style.
#include "html/css/property_apply.h"
#include <array>
#include "html/css/property_handlers.h"
#include "html/css/variables.h"

namespace html {

namespace {

using V = tool::value;

constexpr unsigned property_count = 241;

enum class family : uint8_t { none, font_text, box, border, background, effect, interaction, animation };

struct id_range {
    unsigned first, last;
    family f;
};

// Ids with no range here (30 text-wrap, 62 to 66 the background offsets, 72
// background-blend-mode, 175 to 178 the markers, 202 foreground-blend-mode,
// 237 and 238 the popup reference points) have no handler.
constexpr id_range family_ranges[] = {
    {0, 0, family::font_text},       {1, 5, family::box},           {6, 17, family::font_text},
    {18, 18, family::box},           {19, 29, family::font_text},   {31, 38, family::font_text},
    {39, 51, family::box},           {52, 61, family::background},  {67, 71, family::background},
    {73, 93, family::border},        {94, 103, family::box},        {104, 110, family::background},
    {111, 116, family::box},         {117, 117, family::interaction}, {118, 122, family::border},
    {123, 123, family::effect},      {124, 129, family::box},       {130, 130, family::interaction},
    {131, 133, family::border},      {134, 134, family::effect},    {135, 151, family::border},
    {152, 157, family::effect},      {158, 160, family::box},       {161, 174, family::effect},
    {179, 184, family::box},         {185, 185, family::interaction}, {186, 201, family::background},
    {203, 203, family::interaction}, {204, 217, family::animation}, {218, 219, family::interaction},
    {220, 221, family::background},  {222, 228, family::interaction}, {229, 229, family::box},
    {230, 232, family::interaction}, {233, 234, family::background}, {235, 235, family::effect},
    {236, 236, family::interaction}, {239, 239, family::interaction}, {240, 240, family::effect},
};

constexpr std::array<family, property_count> make_family_table() {
    std::array<family, property_count> t{};
    for (const id_range& r : family_ranges)
        for (unsigned id = r.first; id <= r.last; ++id) t[id] = r.f;
    return t;
}

constexpr std::array<family, property_count> family_of = make_family_table();

constexpr unsigned count_handled() {
    unsigned n = 0;
    for (family f : family_of) n += f != family::none;
    return n;
}
// Every id but the 14 without a handler belongs to a family.
static_assert(count_handled() == property_count - 14);

using family_handler = bool (*)(const element_context&, style&, unsigned, tool::slice<V>, style_bag*);

// In the order of the family enumeration; none has no handler.
constexpr family_handler family_handlers[] = {
    nullptr,
    set_font_text_property,
    set_box_property,
    set_border_property,
    set_background_property,
    set_effect_property,
    set_interaction_property,
    set_animation_property,
};
static_assert(std::size(family_handlers) == size_t(family::animation) + 1);

// The resolved values of one declaration: up to 16 in place, longer lists on
// the heap.
class value_buffer {
public:
    explicit value_buffer(size_t n) : heap(n > inline_count ? new V[n] : nullptr) {}
    ~value_buffer() { delete[] heap; }
    value_buffer(const value_buffer&) = delete;
    value_buffer& operator=(const value_buffer&) = delete;
    V* data() { return heap ? heap : local; }

private:
    static constexpr size_t inline_count = 16;
    V local[inline_count];
    V* heap;
};

} // namespace

bool set_attribute_value(const element_context& ctx, style& st, unsigned id, tool::slice<V> values,
                         style_bag* declaring_bag) {
    if (values.length == 0) return true;
    if (id >= property_count) return false;
    family f = family_of[id];
    if (f == family::none) return false;
    // Most declarations hold no reference: they are applied as stored, with
    // no copy.
    bool plain = true;
    for (size_t i = 0; plain && i < values.length; ++i) plain = !needs_resolving(values[i]);
    if (plain) return family_handlers[size_t(f)](ctx, st, id, values, declaring_bag);
    value_buffer buffer(values.length);
    V* resolved = buffer.data();
    for (size_t i = 0; i < values.length; ++i) resolved[i] = resolve_var(ctx, values[i]);
    tool::slice<V> v(resolved, values.length);
    return family_handlers[size_t(f)](ctx, st, id, v, declaring_bag);
}

} // namespace html
