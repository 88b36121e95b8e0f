#pragma once
// tool::wregexp: one compiled pattern with its flags, the current subject, a
// last index for global searches and the last result as offsets, modelled on
// a script RegExp object.
#include <cstdint>
#include "tool/array.h"
#include "tool/string.h"

namespace tool {

struct rex_prog;

class wregexp {
public:
    wregexp() = default;
    wregexp(const wregexp&) = delete;
    wregexp& operator=(const wregexp&) = delete;
    ~wregexp();

    // Stores the pattern and flags, resets the subject, matches and last
    // index, and compiles; false with the error text on a bad pattern.
    bool compile(const ustring& pattern, bool ignore_case, bool global, bool multi_line);
    const ustring& get_error_string() const { return error; }

    // One search. On the same text a global pattern goes on from the last
    // index (the end of the last match, one character past an empty one); a
    // new text starts at 0. The entries then hold group 0 and every
    // group in order; a group that took no part has start and end -1.
    bool exec(slice<char16_t> text);
    // Every match of the text, one entry each (an empty match moves the
    // search on by one character); leaves the last index at 0.
    bool exec_all(slice<char16_t> text);

    bool is_matched(int i) const { return i >= 0 && i < matches.size(); }
    int get_number_of_matches() const { return matches.size(); }
    // Offsets of entry i; 0 for an index out of range.
    int get_match_start(int i) const;
    int get_match_end(int i) const;
    // The text of entry i; empty for an index out of range or an unset group.
    slice<char16_t> get_match(int i) const;

    // Expands "$$", "$&" and "$0".."$9" against the entries; "$" and any
    // other character gives that character.
    ustring substitute(slice<char16_t> tmpl) const;

    uint32_t last_index() const { return last; }

private:
    static uint64_t entry(uint32_t start, uint32_t end) { return uint64_t(start) | (uint64_t(end) << 32); }

    rex_prog* prog = nullptr;
    array<uint64_t> matches; // start in the low 32 bits, end in the high 32 bits
    ustring pattern;
    ustring subject;
    uint32_t last = 0;
    uint32_t start_index = 0;
    ustring error;
    bool ignore_case = false;
    bool global = false;
    bool multi_line = false;
};

} // namespace tool
