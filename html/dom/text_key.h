#pragma once
// Hash and equality for maps keyed by UTF-16 text that are looked up by a
// slice without making a string of it.
#include "tool/hash.h"
#include "tool/slice.h"
#include "tool/string.h"

namespace html {

struct text_key_hash {
    using is_transparent = void;
    size_t operator()(tool::wchars s) const { return tool::elf_hash(s.start, s.length); }
    size_t operator()(const tool::ustring& s) const { return (*this)(s.chars()); }
};

struct text_key_equal {
    using is_transparent = void;
    static tool::wchars of(tool::wchars s) { return s; }
    static tool::wchars of(const tool::ustring& s) { return s.chars(); }
    template <typename A, typename B> bool operator()(const A& a, const B& b) const { return of(a) == of(b); }
};

} // namespace html
