#pragma once
// html::id_table: the elements of one document's tree that bear an id, by
// id. Elements are entered as they join the tree or take an id; an entry
// whose element has since left the tree, died or given up the id is dropped
// when it is next met, so the table is never consulted for a bearer it has
// not been told of and never answers one that no longer bears the id.
// Duplicate ids keep every bearer, answered in document order.
#include "tool/array.h"
#include "tool/slice.h"

namespace html {

class element;
class document;

class id_table {
public:
    id_table();
    ~id_table();
    id_table(const id_table&) = delete;
    id_table& operator=(const id_table&) = delete;

    // The element, in the document's tree with that id, is answered for it.
    void enter(tool::wchars id, element* e, const document* d);
    // The first bearer in document order; null when none is left.
    element* first(tool::wchars id, const document* d);
    // Every bearer, in document order.
    void all(tool::wchars id, const document* d, tool::array<element*>& out);
    void clear();
    // Ids held, bearers left or not (for tests).
    int size() const;

private:
    struct entries;
    entries* map;
    // Ids whose bearers all left stay until they are next looked up; the
    // whole table is swept when it has doubled since the last sweep.
    size_t sweep_at = 64;
    void sweep(const document* d);
};

// Whether the element lies in the document's own tree (not a nested
// document's, not removed, not in a removed subtree).
bool in_document_tree(const element* e, const document* d);
// Whether a comes before b in document order (both in one tree).
bool precedes_in_tree(const element* a, const element* b);

} // namespace html
