#pragma once
// Style attributes as shared declaration maps (inline_style.cpp). A document
// parses each distinct style attribute once: elements whose attributes are
// equal hold the same map, and so, as siblings, share one computed style. A
// shared map is never changed in place; an element copies it first.
namespace html {

class element;
class style_prop_map;

// The element's inline_rules for a change: made when missing, copied first
// when other elements (or the document's cache of parsed attributes) share it.
style_prop_map& own_inline_rules(element& el);

// Whether the element and its sibling have no declarations of their own or
// share one map; an element whose style attribute is not parsed yet parses
// it here when its document enables styles.
bool same_inline_rules(element& el, const element& sib);

} // namespace html
