#pragma once
// html::query_index: one document's elements by class word and by tag, each
// list in document order, for selector queries whose rightmost compound names
// a class or a tag. The lists are a picture of the tree taken at one DOM
// generation (below); any later change of a child list, a class list or a tag
// anywhere makes the picture stale, and the next query that needs it takes a
// new one in one walk. A query right after a change walks the tree instead, so
// changes between single queries cost no more than before; the picture pays
// off from the second query of all matches in a row.
#include <cstdint>
#include "tool/array.h"
#include "tool/slice.h"

namespace html {

class element;
class document;

// The DOM generation: counts every change of a child list, a class list or
// an element's tag in the process. Changes are counted, not attributed: a
// picture of one document goes stale when another document changes.
uint64_t dom_generation();
void note_dom_change();

class query_index {
public:
    query_index();
    ~query_index();
    query_index(const query_index&) = delete;
    query_index& operator=(const query_index&) = delete;

    // An element on a list, with the numbers of its first few class words,
    // so that a query's other classes are checked without reading the
    // element's attributes (scattered over the heap once a list was rebuilt).
    struct entry {
        static constexpr int FEW = 3;
        element* el;
        uint32_t pos; // the element's place in document order among those pictured
        uint16_t classes[FEW];
        uint16_t count; // class numbers held; MORE when the element has more
        static constexpr uint16_t MORE = 0xFFFF;
        // Whether the element has the class numbered k; unknown (-1) when
        // it has more classes than are held here.
        int has_class(int k) const {
            if (count == MORE) return -1;
            for (int i = 0; i < count; ++i)
                if (classes[i] == k) return 1;
            return 0;
        }
    };

    // Whether the picture is current. A query of all matches takes it anew
    // when another of the same generation asked before (the first after a
    // change walks); a query of the first match, whose walk may stop early,
    // only uses a current one.
    enum class when_stale { take_anew, walk };
    bool ready(document* d, when_stale stale);
    // The elements of the document's own tree (not the document, not nested
    // documents) with the class word / the tag, in document order; empty
    // when none. Valid until the next change.
    tool::slice<entry> with_class(tool::wchars word) const;
    tool::slice<entry> with_tag(unsigned tag) const;
    // The number of a class word of the picture; -1 when no element has it.
    int class_number(tool::wchars word) const;
    // The places of the element's descendants: [from, to). False when the
    // element is not pictured.
    bool places_below(element* e, uint32_t& from, uint32_t& to);

private:
    void build(document* d);
    struct tables;
    tables* t;
    uint64_t built_at = ~0ull; // the generation pictured; none at first
    uint64_t asked_at = ~0ull; // a query of this generation found it stale
};

} // namespace html
