#pragma once
// The definitions a style sheet leaves in a style bag besides its rules:
//   html::mixin      one @mixin: parameter names and raw declarations
//   html::keyframes  one @keyframes: frames of declarations by position
// (A constant is html::style_bag::const_def.)
// All are counted and shared, never cloned, by the bags that hold them.
#include "tool/array.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/value.h"

namespace html {

class mixin : public tool::resource {
public:
    struct declaration {
        tool::string name; // the property name as written
        tool::array<tool::value> values;
    };
    tool::ustring name;
    tool::array<tool::ustring> parameters; // in declaration order
    tool::array<declaration> declarations;
};

class keyframes : public tool::resource {
public:
    struct declaration {
        unsigned id = 0; // the CSS property symbol
        tool::array<tool::value> values;
    };
    struct frame {
        float position = 0; // from 0, to 1, a percentage / 100
        tool::array<declaration> declarations;
    };
    tool::ustring name;
    tool::array<frame> frames; // in declaration order
};

} // namespace html
