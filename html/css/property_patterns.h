#pragma once
// The small steps that property handlers share when they write a style field
// from the first resolved value:
//   keyword_into   K: the keyword parser reads into a cleared code, which the
//                  field takes whatever the parser answered ("text-align:
//                  nonsense" resets the alignment);
//   length_into    LT: the same for a length (a non-length clears the field);
//   intern_family, intern_name: texts kept by styles, interned in the
//                  context's document (kept as given without a document).
// Colours are html::read_color (value_readers.h); lengths written in place
// are html::size_v::set.
#include "html/css/element_context.h"
#include "html/css/keyword_tables.h"
#include "html/css/size_v.h"
#include "html/dom/document.h"
#include "tool/value.h"

namespace html {

using keyword_reader = bool (*)(code_v&, const tool::value&);

inline void keyword_into(code_v& field, keyword_reader read, const tool::value& v) {
    code_v code;
    read(code, v);
    field = code;
}

inline void length_into(size_v& field, const tool::value& v, size_v::NUMERIC_CONVERSION conv) {
    size_v len;
    len.set(v, conv);
    field = len;
}

inline tool::ustring intern_family(const element_context& ctx, const tool::ustring& list) {
    document* d = ctx.pdoc();
    return d ? d->family_pool.intern(list) : list;
}

inline tool::string intern_name(const element_context& ctx, const tool::string& name) {
    document* d = ctx.pdoc();
    return d ? d->name_pool.intern(name) : name;
}

} // namespace html
