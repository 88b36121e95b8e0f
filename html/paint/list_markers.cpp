// List markers beside an item's first line: an image, a shape, a numbering
// text or the lines of a tree. They take no layout space: outside markers
// sit in the item's margin (or the parent's margin or padding), inside
// ones just within the content edge.
#include "html/paint/list_markers.h"
#include <algorithm>
#include <cstdio>
#include "gool/graphics.h"
#include "gool/image.h"
#include "html/css/pixels.h"
#include "html/css/style.h"
#include "html/dom/element.h"
#include "html/dom/image_ref.h"
#include "html/dom/tag.h"
#include "html/layout/layout_data.h"
#include "html/layout/text/text_block.h"
#include "html/paint/image_mapping.h"

namespace html {

namespace {

using gool::argb;
using gool::pointf;
using gool::recti;
using gool::sizef;
using pointi = gool::geom::point_t<int>;

// Compared with the raw list-style-type code. Decimal to index must stay contiguous, because
// draw_bullet tests them as a range.
enum : uint32_t {
    TYPE_NONE = 0, TYPE_DISC = 1, TYPE_CIRCLE = 2, TYPE_SQUARE = 3, TYPE_DECIMAL = 4, TYPE_LOWER_ROMAN = 5,
    TYPE_UPPER_ROMAN = 6, TYPE_LOWER_ALPHA = 7, TYPE_UPPER_ALPHA = 8, TYPE_INDEX = 9, TYPE_TREE_LINE = 11,
};
enum { POSITION_INSIDE = 1, MARKER_DOTTED = 2, MARKER_DASHED = 3 };

// A code without a marker kind of its own stands for a character, which is why 10, the gap in the
// enum above, counts as one.
bool is_character(uint32_t type) { return type == 10 || type >= 12; }

// The placeholder layout is recognised by its address. marker_for stores its cache in the layout,
// so it must not get the placeholder.
bool owns_layout(const element& el) { return el.layout && el.layout.get() != layout_data::null_data(); }

// Top, height and baseline of the item's first line; zeros without one. An
// item that holds blocks (a nested list) finds it in its first block, so the
// marker stands beside the item's own first line, not above it.
struct line_metrics {
    int top = 0, height = 0, ascent = 0;
};
line_metrics first_line(view& v, element& el) {
    line_metrics m;
    // Whatever a failed call left in the fields is wiped, so the caller gets the promised zeros.
    if (!el.get_first_line_metrics(v, m.top, m.height, m.ascent)) m = line_metrics();
    return m;
}

// A zero here makes draw_bullet go on to its next source for the marker area.
int margin_of(const element& el, int side) { return owns_layout(el) ? el.layout->margin[side] : 0; }
int side_of(const recti& r, int side) { return side == SIDE_LEFT ? r.s.x : r.e.x; }

// Draws a band of a tree line: dotted, dashed or solid by the marker style.
void band(gool::graphics* g, const recti& r, argb c, int style, int t, bool vertical) {
    // The dash is the drawn length and the period the distance to the next dash: with t = 2,
    // dashed draws 6 px out of 10 and dotted 2 out of 4.
    int dash = 0, period = 0;
    if (style == MARKER_DOTTED) dash = t, period = 2 * t;
    else if (style == MARKER_DASHED) dash = 3 * t, period = 5 * t;
    if (!dash) g->fill(c, r);
    else if (vertical) g->draw_line_v(r, c, dash, period, {});
    else g->draw_line_h(r, c, dash, period, {});
}

// Draws the branch from the trunk's x to the item and, when the parent has an icon, this item's
// stretch of the trunk. Positions are worked out in the coordinates of el.pos and moved to the
// painting position at the end.
void draw_tree_lines(view& v, gool::graphics* g, element& el, pointi point, const style& s, argb colour,
                     const line_metrics& m) {
    element* parent = el.parent.ptr();
    if (!parent) return;
    const int t = std::max(1, int(pixels(v, &el, s.list_marker_size, {0, 0}).width_f()));
    // Splits the thickness around the one centre pixel: t = 4 gives 1 before and 2 after, t = 1
    // gives none on either side.
    const int before = (t - 1) / 2, after = t - 1 - before;
    const int st = s.list_marker_style.is_defined() ? s.list_marker_style.raw() : 1;
    const bool rtl = s.direction.val(0) == 1;
    const pointi P = el.pos(v);
    const recti B = el.border_box(v).offset(P);
    const int16_t* icon = el.layout->icon_box;
    const int16_t* picon = owns_layout(*parent) ? parent->layout->icon_box : nullptr;
    // An icon box with no width or no height means there is no icon.
    const bool has_icon = icon[0] < icon[2] && icon[1] < icon[3];
    const bool parent_icon = picon && picon[0] < picon[2] && picon[1] < picon[3];

    int ym, x0;
    if (has_icon) {
        // The branch meets the icon at half its height: an icon from 4 to 20 puts it 12 px below
        // the item's top.
        ym = P.y + (icon[1] + icon[3]) / 2;
        x0 = P.x + (rtl ? icon[2] : icon[0]);
    } else {
        ym = P.y + m.top + m.height / 2 - el.border_distance(v).s.y;
        x0 = s.direction.val(0) == 0 ? B.s.x : B.e.x;
    }
    int xv, from, to, trunk_w = 0;
    if (!parent_icon) {
        // Without a parent icon the branch starts in the middle of the parent's padding. trunk_w
        // stays 0, so no trunk is drawn.
        const recti pd = parent->padding_distance(v);
        if (rtl) xv = B.e.x + pd.e.x / 2, from = x0, to = xv;
        else xv = B.s.x - pd.s.x / 2, from = xv, to = x0;
    } else {
        const int half = std::abs(picon[2] - picon[0]) / 2;
        if (rtl) xv = picon[0] - half, from = x0, to = xv;
        else xv = picon[0] + half, from = xv, to = x0;
        trunk_w = 1;
    }
    int top = B.s.y, bottom = B.e.y;
    bool later_visible = false;
    for (element* n = el.next_sibling_element(); n && !later_visible; n = n->next_sibling_element())
        later_visible = n->is_visible(v);
    // With no visible sibling to lead on to, the trunk stops at this item's branch and forms a
    // corner.
    if (!later_visible) bottom = ym;
    bool option_before = false;
    for (element* p = el.prev_sibling_element(); p && !option_before; p = p->prev_sibling_element())
        option_before = p->tag_id() == tag::OPTION;
    // The first option also draws the piece of trunk that reaches up to the lower edge of the
    // parent's icon.
    if (el.is_visible(v) && !option_before && parent_icon) top = picon[3];
    const pointi shift = point - P;
    if (trunk_w > 0 && bottom > top)
        band(g, recti(xv - before, top, xv + trunk_w + after, bottom).offset(shift), colour, st, t, true);
    if (to > from) band(g, recti(from, ym - before, to, ym + 1 + after).offset(shift), colour, st, t, false);
}

// The marker text on the item's first baseline: outside it ends half its
// ascent before the anchor edge (starts after it, right to left), inside
// it starts on the edge.
void draw_marker_text(view& v, gool::graphics* g, element& el, list_marker& mk, pointi point, const recti& A,
                      bool inside, bool rtl, argb colour, const line_metrics& m) {
    // marker_for clears the block when the text changes, so this layout work is not repeated on
    // each paint.
    if (!mk.block) {
        mk.block = el.create_text_block(v, mk.text.chars());
        element& b = *mk.block;
        b.set_width(v, b.max_content_width(v));
        b.set_height(v, b.max_content_height(v));
    }
    element& b = *mk.block;
    tflow::text_flow* flow = text_block::data_of(b);
    if (!flow) return;
    line_metrics mm;
    b.get_first_line_metrics(v, mm.top, mm.height, mm.ascent);
    const int anchor = point.x + (rtl ? A.e.x : A.s.x);
    const int width = pos_value(b.layout->width);
    int x = anchor;
    // With the edge at 100, a text 20 wide and an ascent of 12, left to right text starts at 74
    // and ends at 94.
    if (!inside) x = rtl ? anchor + mm.ascent / 2 : anchor - width - mm.ascent / 2;
    // Lines up the two baselines: an item ascent of 15 and a marker ascent of 12 move the marker
    // down by 3.
    const int y = point.y + el.content_box(v).s.y + m.top + m.ascent - mm.ascent;
    // Set on each paint, because the cached block outlives a colour change: the cache is keyed by
    // type and number alone.
    flow->color_override =
        gool::color_v::literal(gool::red_of(colour), gool::green_of(colour), gool::blue_of(colour), gool::alpha_of(colour));
    b.draw_content(v, g, pointi(x, y), false);
}

} // namespace

tool::ustring marker_text(uint32_t type, int n) {
    tool::string s;
    char buf[16];
    switch (type) {
    // The longest text, "-2147483648.", has 12 characters and fits the buffer with its terminator.
    case TYPE_DECIMAL:
        snprintf(buf, sizeof buf, "%d.", n);
        return tool::ustring(tool::string(buf));
    case TYPE_INDEX:
        snprintf(buf, sizeof buf, "%d", n);
        return tool::ustring(tool::string(buf));
    case TYPE_LOWER_ROMAN:
    case TYPE_UPPER_ROMAN:
        // Negative numbers become 0 first; cast directly, -1 would turn into 4294967295.
        s.roman(unsigned(std::max(n, 0)), type == TYPE_UPPER_ROMAN);
        s += ".";
        return tool::ustring(s);
    case TYPE_LOWER_ALPHA:
    case TYPE_UPPER_ALPHA:
        s.alpha(unsigned(std::max(n, 0)), type == TYPE_UPPER_ALPHA);
        s += ".";
        return tool::ustring(s);
    default:
        if (!is_character(type) || type > 0x10FFFF) return {};
        tool::ustring c;
        // Above the 16-bit range the character is written as a UTF-16 surrogate pair: 0x1F600
        // leaves 0xF600, which gives 0xD83D and 0xDE00.
        if (type >= 0x10000) {
            c += char16_t(0xD800 + ((type - 0x10000) >> 10));
            c += char16_t(0xDC00 + ((type - 0x10000) & 0x3FF));
        } else {
            c += char16_t(type);
        }
        return c;
    }
}

// The result belongs to the element's layout data, so callers use it without keeping it.
list_marker* marker_for(element& el, uint32_t type, int n) {
    if (!owns_layout(el)) return nullptr;
    tool::handle<tool::resource>& slot = el.layout->marker;
    // The slot can hold some other kind of resource; that one is replaced by a new marker cache.
    list_marker* m = slot ? dynamic_cast<list_marker*>(slot.get()) : nullptr;
    if (!m) {
        slot = tool::handle<tool::resource>(new list_marker());
        m = static_cast<list_marker*>(slot.get());
    }
    // A new cache already reads as type 0 and number 0, so the count is needed to tell it from a
    // filled one.
    if (m->made && m->type == type && m->index == n) return m;
    m->type = type;
    m->index = n;
    m->text = marker_text(type, n);
    // The old block shows the old text; without it the next paint lays out the new one.
    m->block = nullptr;
    ++m->made;
    return m;
}

void element::draw_bullet(view& v, gool::graphics* g, point origin) {
    // The handle keeps the style behind the reference s alive even if the element gets another
    // style during the call.
    tool::handle<html::style> hold = style;
    const html::style& s = *hold;
    check_layout(v);
    const argb colour = (s.list_marker_color.is_undefined() ? s.color : s.list_marker_color).to_argb();
    const line_metrics m = first_line(v, *this);
    const uint32_t type = s.list_style_type.is_defined() ? uint32_t(s.list_style_type.raw()) : 0;
    const bool rtl = s.direction.val(0) == 1;
    const int side = rtl ? SIDE_RIGHT : SIDE_LEFT;
    const bool inside = s.list_style_position.val(0) == POSITION_INSIDE;
    element* parent = this->parent.ptr();

    // The marker area: the item's margin on its start side, else the
    // parent's margin, else the parent's padding, else the item's own
    // padding (placed against the content box then); never under 10 px.
    bool against_content = false;
    int area = margin_of(*this, side);
    if (!area && parent) area = margin_of(*parent, side);
    if (!area && parent) area = side_of(parent->padding_distance(v), side);
    if (!area) {
        area = side_of(padding_distance(v), side);
        against_content = true;
    }
    const int O = std::max(area, 10);
    const recti A = against_content ? content_box(v) : border_box(v);

    // A loaded image wins over the list-style-type; until there is one, the marker is drawn by its
    // type.
    if (!s.list_style_image.is_null() && s.list_style_image.rec->image) {
        tool::handle<gool::image> mapped =
            mapped_image(s.list_style_image.rec->image, s, LIST_IMAGE_MAPPING_SHIFT);
        gool::image* img = mapped.get();
        const gool::geom::size_t<int> is = img->dim();
        int x;
        // Outside, the image is centred in the marker area: an area of 40 and an image 10 wide put
        // it from 25 to 15 px before the edge.
        if (inside) x = origin.x + (rtl ? A.e.x : A.s.x);
        else if (rtl) x = origin.x + A.e.x + (O - is.x) / 2;
        else x = origin.x + A.s.x - (O + is.x) / 2;
        const int y = origin.y + A.s.y + m.top + (m.height - is.y) / 2;
        g->draw(img, recti(x, y, x + is.x, y + is.y), 255);
        return;
    }

    if (type == TYPE_DISC || type == TYPE_CIRCLE || type == TYPE_SQUARE) {
        const size_v& size = s.list_marker_size.is_defined() ? s.list_marker_size : s.font_size;
        // A quarter of the size serves as the radius, so a 16 px font without a marker size gives
        // 4.
        const int R = int(pixels(v, this, size, {0, 0}).width_f()) / 4;
        int cx;
        if (!rtl) cx = origin.x + A.s.x - (inside ? 0 : (O + R) / 2);
        else cx = origin.x + A.e.x + (inside ? 0 : (O - R) / 2);
        const pointf c(float(cx), float(origin.y + m.top + m.ascent + (m.height - 2 * m.ascent) / 2) + 0.5f);
        // No pop_state follows; going back to the earlier depth is left to the guard.
        gool::graphics_state_depth_guard keep(g);
        g->push_state();
        if (type == TYPE_DISC) {
            g->set_fill(colour);
            g->set_stroke(argb(0));
            g->draw_ellipse(c, sizef(float(R), float(R)), true, true);
        } else if (type == TYPE_CIRCLE) {
            g->set_fill(argb(0));
            g->set_stroke_width(1);
            g->set_stroke(colour);
            // The stroke is centred on its path, so half a pixel less keeps the outer rim of the 1
            // px line at R.
            g->draw_ellipse(c, sizef(R - 0.5f, R - 0.5f), true, true);
        } else {
            g->set_fill(colour);
            g->set_stroke(argb(0));
            // Half the side: R = 4 gives about 2.7, and the lower limit keeps the square at least
            // 2 px wide.
            const float h = std::max(1.0f, float(R) / 1.5f);
            g->draw_rectangle(pointf(c.x - h, c.y - h), sizef(2 * h, 2 * h), true, true);
        }
        return;
    }

    if (type == TYPE_TREE_LINE) {
        draw_tree_lines(v, g, *this, origin, s, colour, m);
        return;
    }

    if ((type >= TYPE_DECIMAL && type <= TYPE_INDEX) || is_character(type)) {
        int n = 0;
        // Characters keep n at 0, so an item's cached text stays valid when its place in the list
        // changes.
        if (type == TYPE_INDEX) n = parent ? element_index_in_parent() + 1 : 0;
        else if (is_character(type)) {
            if (!parent) return;
        } else n = get_list_index();
        list_marker* mk = marker_for(*this, type, n);
        if (!mk) return;
        draw_marker_text(v, g, *this, *mk, origin, A, inside, rtl, colour, m);
    }
}

} // namespace html
