#pragma once
// Interning of the texts that styles keep, through the context's document
// (kept as given without a document). The handler patterns themselves (K, LT,
// box sides) are in property_handlers.h.
#include "html/css/element_context.h"
#include "html/css/interning.h"
#include "html/css/property_handlers.h"
#include "html/dom/document.h"

namespace html {

inline tool::ustring intern_family(const element_context& ctx, const tool::ustring& list) {
    document* d = ctx.pdoc();
    return d ? intern_family(d->family_pool, list) : list;
}

inline tool::string intern_name(const element_context& ctx, const tool::string& name) {
    document* d = ctx.pdoc();
    return d ? d->name_pool.intern(name) : name;
}

} // namespace html
