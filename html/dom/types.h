#pragma once
// Names shared by the document model and the code that drives it: forward
// declarations, change kinds and the reserved-value rules of ids.
#include <cstdint>

namespace html {

class node;
class text;
class comment;
class element;
class document;
class detached_element;
class document_fragment;
class view;
class style;
// The event kinds that elements, behaviors and the view receive.
class event_behavior;
class event_mouse;
class event_key;
class event_focus;
class event_scroll;
class event_command;
class event_exchange;
class event_gesture;
class layout_class;
class layout_data;
struct bookmark;
class selection_ctx;
struct caret_metrics;
// How hit testing treats elements; its values belong to element hit testing.
enum FIND_MODE : int;
// Up to eight span class ids of one character, one per byte, the latest in
// byte 0 (html/css/char_mark.h).
using char_mark_t = uint64_t;
class ostream;
struct emit_ctx;
class ctl;
class css_content;

// How much a change invalidates; the view redoes at least that much, and of
// two changes of one element the larger is kept (see CHANGE_CHILDREN).
enum STYLE_CHANGE_TYPE : int {
    CHANGE_NONE = 0,
    CHANGE_STYLE_RESET = 1, // drop the element's styles
    CHANGE_REDRAW = 2,      // repaint and restyle, no layout
    CHANGE_POSITION = 3,
    CHANGE_DIMENSION = 4,
    CHANGE_MODEL = 5,       // the layout model changed: rebuild the layout
    // Children came or went: the parent's layout is rebuilt and only the
    // styles that can change are resolved again (the new children's, the
    // siblings' that selectors matched by place). Lighter than a model
    // change though numbered above it: the queue merges the two explicitly.
    CHANGE_CHILDREN = 6,
    // Other spellings of the same kinds.
    CHANGE_RESTYLE = CHANGE_STYLE_RESET,
    CHANGE_REPAINT = CHANGE_REDRAW,
    CHANGE_DIMENSIONS = CHANGE_DIMENSION,
    CHANGE_LAYOUT = CHANGE_MODEL,
};

// Kinds of mutation a view is asked about (`mutator_rq`) and told of
// (`on_content_change`); the view keeps the low four bits per element.
enum MUTATION_KIND : unsigned {
    MUTATION_ADDED = 1,
    MUTATION_REMOVED = 2,
    MUTATION_ATTRIBUTE = 4,
    MUTATION_STATE = 8,
};

// What a point search looks for: any element, or one that takes input
// (disabled and pointer-ignoring elements are skipped).
enum FIND_MODE : int { FIND_PLAIN = 0, FIND_INPUT = 1 };

// DOM node-type numbers.
enum NODE_TYPE : int {
    PLAIN_NODE = 0,
    ELEMENT_NODE = 1,
    TEXT_NODE = 3,
    COMMENT_NODE = 8,
    DOCUMENT_NODE = 9,
    FRAGMENT_NODE = 11,
};

// Tag ids and attribute names reserve 0xFFFFFFFE and 0xFFFFFFFF; both read as 0.
constexpr unsigned symbol_id(unsigned s) { return s >= 0xFFFFFFFEu ? 0 : s; }

// Integer positions and style values: "not set" and a second reserved code.
constexpr int32_t UNDEFINED_INT = INT32_MIN;
constexpr int32_t INHERIT_INT = INT32_MIN + 1;
// A position in a number context: both reserved codes count as 0.
constexpr int32_t pos_value(int32_t p) { return p == UNDEFINED_INT || p == INHERIT_INT ? 0 : p; }

} // namespace html
