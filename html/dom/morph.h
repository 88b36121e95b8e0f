#pragma once
// Morphing one tree into another: the nodes of a target tree are changed,
// moved, inserted and removed until the tree matches a source tree, and
// nodes that the source keeps survive with their identity. Every change is
// offered to a callback object first, which may perform it itself (and
// record it) or let the morphing make the plain change.
#include "html/dom/element.h"

namespace html {

class text;
class attribute_bag;

struct morph_options {
    virtual ~morph_options() = default;
    // Each answers whether the morphing shall now make the plain change
    // itself. Whoever makes it, the walk goes on as if it was made.
    virtual bool change_text(text* t, tool::wchars chars) { return true; }
    virtual bool remove_node(node* n) { return true; }
    // The node has no parent when offered.
    virtual bool insert_node(element* parent, int index, node* n) { return true; }
    // The new node has no parent when offered; it takes the old one's place.
    virtual bool replace_node(node* old_node, node* new_node) { return true; }
    // Moves a child of the parent to the index.
    virtual bool reposition_node(element* parent, int index, node* n) { return true; }
    virtual bool update_atts(element* el, const attribute_bag& atts) { return true; }
    // Only the children of the two roots are morphed, never the roots themselves.
    bool only_children = false;
};

// Morphs the target node towards the source: elements of one tag get the
// source's children and attributes, a text gets its characters. Answers
// the target, or the source itself when there is no target (for the
// caller to insert), or null without a source.
node* morph_node(view* v, node* source, node* target, morph_options& o);
// Morphs the target's children towards the source's: afterwards they
// correspond one to one. Source children that the target lacks move from the
// source into the target. Elements whose content scripts leave alone
// (reconciliation off, or a behavior naming no element) are skipped.
void morph_children(view* v, node* source, node* target, morph_options& o);

} // namespace html
