#pragma once
// html::style_bag: a set of style sheets with its @const constants.
// todo: only the constant lookup the value readers need is declared so far;
// the style sheets complete the bag (sheets, rules, parent bags).
#include "tool/eval/parser.h"
#include "tool/resource.h"
#include "tool/value.h"
#include "tool/weak.h"

namespace html {

// Weakly referenced by the styles whose animation names it declared.
class style_bag : public tool::resource, public tool::weakable, public tool::eval::const_resolver {
public:
    // The constant `name` (without "@") of this bag or its parents; undefined
    // when there is none.
    virtual tool::value get_const(tool::chars name) const { return tool::value(); }
    // calc() and media expressions read constants through this.
    bool resolve(tool::wchars name, tool::value& out) override {
        out = get_const(tool::string(name).chars());
        return !out.is_undefined();
    }
};

} // namespace html
