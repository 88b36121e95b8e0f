#pragma once
// Shared, counted objects that a computed style points to:
//   html::shadow_def      one shadow of a "text-shadow" or "box-shadow" list;
//                         the list is a chain linked by `next`
//   html::transition_def  the CSS transitions of one style
// Value parsers build them; painting and animation read them; style
// comparison uses their identity tests.
#include <cstdint>
#include "gool/color.h"
#include "html/css/size_v.h"
#include "html/css/transition_item.h"
#include "tool/hash_table.h"
#include "tool/resource.h"
#include "tool/value.h"

namespace html {

class shadow_def : public tool::resource {
public:
    shadow_def() = default;
    ~shadow_def() override;

    // The kind as compared: 255 and 0xFFFFFFFF read as 0.
    uint32_t kind_read() const { return kind == 255 || kind == 0xFFFFFFFFu ? 0 : kind; }

    // Walks both chains in step: equal kinds, lengths and colours at every
    // position, and both chains end together. A list is identical to itself
    // without looking at fields; null is identical only to null.
    static bool is_identical(const shadow_def* a, const shadow_def* b);
    bool is_identical(const shadow_def& o) const { return is_identical(this, &o); }
    // Same length and, position by position, the same kind: the lists can be
    // interpolated.
    virtual bool is_compatible(const shadow_def* other) const;
    // Over the whole chain; identical lists hash alike.
    unsigned hash() const;

    // The shared "inherit" shadow: kind 255, empty lengths, no colour, no
    // next. Resolution replaces a list identical to it by the parent's.
    static shadow_def* inherit_shadow();

    const void* type_id() const override;
    bool is_of_type(const void* marker) const override { return marker == type_id(); }
    tool::chars class_name() const override { return tool::chars("shadow_def"); }

    uint32_t kind = 0;
    size_v x;
    size_v y;
    size_v blur;
    size_v spread;
    gool::color_v color; // no colour when not given
    tool::handle<shadow_def> next;
};

class transition_def : public tool::resource {
public:
    transition_def() = default;
    ~transition_def() override;

    // The shared definition with no items and undefined values that value
    // parsers store for "transition: none", so none differs from not declared.
    static transition_def* empty();

    tool::dictionary<unsigned, transition_item, 11> items; // by property id, in declaration order
    // The four longhands as written; what the style reads back for them.
    tool::value delay;
    tool::value duration;
    tool::value property;
    tool::value timing_function;
};

} // namespace html
