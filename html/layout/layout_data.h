#pragma once
// html::layout_data: the laid-out measures of one element, replaced whenever
// the element's layout kind changes (html/layout/layout_class.h). Every
// length is an i32 in device pixels; UNDEFINED_INT means not measured yet and
// both reserved codes read as 0 where a number is needed (pos_value).
//
// Borders and paddings are split by box-sizing: the outer set lies outside
// the declared width and height, the inner set inside it. With content-box
// only the outer sets are filled; padding-box moves the paddings inside;
// border-box moves the borders too. A side's total is outer + inner.
#include <atomic>
#include <cstdint>
#include "gool/geom.h"
#include "html/dom/types.h"
#include "html/layout/layer_ctx.h"
#include "html/paint/z_ctx.h"
#include "html/view/scroll_ctx.h"
#include "tool/array.h"
#include "tool/resource.h"

namespace html {

class floats_ctx;

// The element's transform matrix, kept up to date by premeasure.
class trans_ctx : public tool::resource {
public:
    gool::geom::trans_affine<float> mtx; // the identity when made
};

class layout_data : public tool::resource {
public:
    layout_data();
    ~layout_data() override;

    const void* type_id() const override { return class_marker(); }
    // Only the class's own marker: a block's data does not answer this one.
    bool is_of_type(const void* m) const override { return m == type_id(); }
    tool::chars class_name() const override { return "layout_data"; }
    static const void* class_marker();

    // The element is about to leave the view; the data may release view resources.
    virtual void attach(view* v) {}
    // The element lets go of the data.
    virtual void detach() {}
    // Forgets the layout: the state, the intrinsic sizes and the marker.
    virtual void drop();
    // Marks only the intrinsic sizes stale.
    void drop_minmax_dim();
    // The parent's content widths no longer hold this box's (widths_counted
    // goes). Here the element is not known: every parent learns that some
    // child changed. The element's own drops name the child to its parent
    // instead (uncount).
    void uncount_widths() {
        if (!widths_counted) return;
        widths_counted = false;
        uncounted_elsewhere.fetch_add(1, std::memory_order_relaxed);
    }
    static void uncount(element& el);
    // Counts the drops of counted widths whose element was not known (views
    // on other threads count here too: that only adds full walks).
    static std::atomic<uint32_t> uncounted_elsewhere;
    // The border and padding of a side that lie inside the width and height.
    int inner_extra(int side) const { return border_inner[side] + padding_inner[side]; }
    // The four intrinsic sizes are measured and the laid-out size was reported.
    bool is_valid() const;
    // Appends a laid-out child (blocks; the base keeps no children).
    virtual void push(view& v, element* parent, element* child) {}
    // The laid-out neighbours of a child; the base asks the element's siblings.
    virtual element* next_child(const element* c) const;
    virtual element* previous_child(const element* c) const;

    // The shared data of elements without layout.
    static layout_data* null_data();

    int32_t width = 0; // the content box
    int32_t height = 0;
    int32_t x = 0; // relative to the layout parent's content box
    int32_t y = 0;
    // The shift content alignment gives the content; drawn displaced by
    // minus this pair, like a scroll offset.
    int32_t content_dx = 0;
    int32_t content_dy = 0;
    int32_t min_content_width = UNDEFINED_INT;
    int32_t min_content_height = UNDEFINED_INT;
    int32_t max_content_width = UNDEFINED_INT;
    int32_t max_content_height = UNDEFINED_INT;
    int32_t extent_width = UNDEFINED_INT; // what the laid-out content covers
    int32_t extent_height = UNDEFINED_INT;
    int32_t baseline = UNDEFINED_INT;
    int32_t laid_out_width = 0; // the size the content was last laid out for
    int32_t laid_out_height = 0;
    int32_t notified_width = 0; // the size last reported to size-change observers
    int32_t notified_height = 0;
    uint8_t state = 0;
    // The last set-up placed the laid-out children; drop clears it.
    bool content_ready = false;
    // The parent's content widths hold this element's as they are: set when
    // the parent counts them, cleared with them.
    bool widths_counted = false;
    // The parent's last layout placed the box as it is now: only its
    // position may change while this holds. Cleared with the content widths.
    bool box_placed = false;
    // What the box gave its parent's last layout while box_placed holds:
    // its minimum width there and the room its maximum height leaves.
    int32_t placed_min_width = 0;
    int32_t placed_growth = 0;
    int16_t border_outer[4] = {}; // left, top, right, bottom
    int16_t border_inner[4] = {};
    int32_t padding_outer[4] = {};
    int32_t padding_inner[4] = {};
    int32_t margin[4] = {};
    int16_t icon_box[4] = {}; // where the foreground image or list marker was painted
    tool::handle<floats_ctx> fctx;
    z_ctx zctx;
    tool::handle<trans_ctx> tctx;
    layer_ctx surface;
    // The pages go in the scroll context's tail padding (it is never copied
    // whole): every laid-out element carries this record, and the eight
    // bytes saved take a block's and a paragraph's data a size class down.
    [[no_unique_address]] scroll_ctx scroll;
    // The first and last page that hold the element; 0 when not paginated.
    int16_t first_page = 0;
    int16_t last_page = 0;
    tool::handle<tool::resource> marker; // cached generated content
};

// Sides of the four-sided fields.
enum SIDE : int { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

} // namespace html
