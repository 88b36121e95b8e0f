#pragma once
// Layout kinds. An element is laid out by the stateless object of its kind
// (`html::block`, `html::text_block`, ...), which carries the kind's
// operations; the element keeps a pointer to it plus the kind's layout data.
// Re-typing an element swaps that pointer and the data; the element object
// itself never changes class.
#include "html/dom/types.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace html {

// Layout kind ids.
enum LAYOUT_KIND : int {
    LAYOUT_BLOCK = 0,
    LAYOUT_VERTICAL = 1, // documents
    LAYOUT_HORIZONTAL = 2,
    LAYOUT_HORIZONTAL_WRAP = 3,
    LAYOUT_VERTICAL_WRAP = 4,
    LAYOUT_GRID = 5,
    LAYOUT_TABLE = 7,
    LAYOUT_TABLE_FIXED = 8,
    LAYOUT_STACK = 9,
    LAYOUT_TEXT_BLOCK = 10,
    LAYOUT_TABLE_ROW = 11,
    LAYOUT_TABLE_BODY = 12,
    LAYOUT_NONE = 14, // every new element
    LAYOUT_IMAGE = 15,
    LAYOUT_SVG_ROOT = 16,
    LAYOUT_SVG_ELEMENT = 17,
    LAYOUT_DETACHED = 18, // elements outside any document
};

// The operations of one layout kind. This base is the kind of an element that
// has no layout yet: it measures nothing and knows no caret stops.
class layout_class {
public:
    virtual ~layout_class() = default;
    virtual LAYOUT_KIND kind() const { return LAYOUT_NONE; }
    // Lays the element out in the width and answers its height (and the mirror).
    virtual int layout_width(view& v, element& el, int width) const { return 0; }
    virtual int layout_height(view& v, element& el, int height) const { return 0; }
    // Text blocks: whether a text position is a caret stop of the block's lines.
    virtual bool is_caret_pos_at(view& v, const element& el, const bookmark& b) const { return false; }
    // Text blocks: caret movement that the text node leaves to the block.
    virtual bool advance_caret_pos(view& v, element& el, bookmark& b, int dir, tool::array<char16_t>* out) const {
        return false;
    }
    // Text blocks: appends the text of the block's content to the element's
    // UI text and answers true; other kinds leave it to the element.
    virtual bool get_ui_text(view& v, const element& el, tool::array<char16_t>& out) const { return false; }

    static const layout_class& none();
};

// Elements that live outside a document (and document fragments): never laid out.
class detached_layout : public layout_class {
public:
    LAYOUT_KIND kind() const override { return LAYOUT_DETACHED; }
    static const detached_layout& instance();
};

// The per-kind state of an element's layout. The base holds nothing: it is
// the data of elements without layout.
class layout_data : public tool::resource {
public:
    // The element is about to leave the view; the data may release view resources.
    virtual void attach(view* v) {}
    // The element lets go of the data.
    virtual void detach() {}
    // Forgets the laid-out state and the min/max content sizes.
    virtual void drop() {}

    // The shared data of elements without layout.
    static layout_data* null_data();

    // Device pixels: the content-box size, then the intrinsic sizes, which
    // stay UNDEFINED_INT until measured.
    int32_t width = 0;
    int32_t height = 0;
    int32_t min_content_width = UNDEFINED_INT;
    int32_t min_content_height = UNDEFINED_INT;
    int32_t max_content_width = UNDEFINED_INT;
    int32_t max_content_height = UNDEFINED_INT;
};

} // namespace html
