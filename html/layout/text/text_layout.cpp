// gool::text_layout: the free-standing laid-out text, over a private text
// block of tag "TEXT" whose only child is the text.
#include "gool/text_layout.h"
#include "gool/application.h"
#include "gool/graphics.h"
#include "html/css/keyword_tables.h"
#include "html/css/properties.h"
#include "html/css/style.h"
#include "html/css/style_prop_list.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/layout_validation.h"
#include "html/layout/text/text_block.h"
#include "html/view/view.h"

namespace gool {

namespace {

using html::text_block;

// Null means the block has no view to measure or draw with. The setters and getters below that
// need a view then do nothing or answer zeros.
html::view* view_of(const text_layout& t) { return t.block ? t.block->pview() : nullptr; }

// An undefined keyword reads as 0, so the switches over this value send it to their default
// branch.
int code(const html::code_v& c) { return c.is_defined() ? c.raw() : 0; }

// text-align resolved against the direction: 1 left, 2 center, 3 right, 4 justify.
int resolved_h_align(const html::style& s) {
    // An undefined direction counts as left to right. With direction 1 an unset alignment gives 3
    // and code 6 gives 1; otherwise they give 1 and 3.
    bool rtl = s.direction.is_defined() && s.direction.raw() == 1;
    switch (code(s.text_align)) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return s.direction.is_defined() && s.direction.raw() != 0 ? 3 : 1;
    case 6: return rtl ? 1 : 3;
    default: return rtl ? 3 : 1;
    }
}

} // namespace

// The kind and its layout data are installed together by hand, because later calls read that data
// back as text_block::layout_data. The block starts with no child, so get_text answers an empty
// string until set_text runs.
text_layout::text_layout() : block(new html::element(html::tag::TEXT)) {
    block->kind = &text_block::instance();
    block->layout = text_block::instance().create_data();
    block->flags |= html::element::LAYOUT_SET;
}

text_layout::~text_layout() = default;

// The old child goes first, so the new text is always children[0], where get_text looks for it.
// Dropping the layout makes the next metric call measure again instead of answering from the old
// lines.
void text_layout::set_text(tool::wchars text) {
    block->clear(nullptr);
    block->append(new html::text(text), nullptr);
    block->drop_layout(nullptr);
}

// An empty class leaves the present class attribute alone; set_class is the call that can empty
// it. The block points to the host as its parent, but nothing is added to the host's children
// here.
void text_layout::set_host(html::element* host, tool::wchars cls) {
    if (cls.length) block->set_attr(html::ATTR_CLASS, cls, nullptr);
    block->parent = host;
    block->set_layout_parent(host);
}

void text_layout::set_style(tool::wchars declarations) {
    block->set_attr(html::ATTR_STYLE, declarations, nullptr);
    block->cloack_style_attribute();
}

// Both fields get the same style object, so used_style and the alignment getters read from s
// directly after this call.
void text_layout::set_style(html::style* s) {
    block->style = s;
    block->cascaded_style = s;
}

// "12px serif" becomes the declaration "font:12px serif". It goes through set_style, so it
// replaces the whole style attribute, including declarations set earlier.
void text_layout::set_font(tool::wchars text) {
    tool::ustring decl(u"font:");
    decl += tool::ustring(text);
    set_style(decl.chars());
}

void text_layout::set_class(tool::wchars cls) { block->set_attr(html::ATTR_CLASS, cls, nullptr); }

// The colour is kept in the layout data, not in the style, so get_style does not show it and
// nothing is laid out again.
void text_layout::set_color(color_v c) {
    if (text_block::layout_data* f = text_block::data_of(*block)) f->color_override = c;
}

// The fraction is cut, so 120.9 becomes 120. Without a view the width is not remembered for later;
// call this after the block has a host.
void text_layout::set_width(float w) {
    if (html::view* v = view_of(*this)) block->set_width(*v, int(w));
}

void text_layout::set_height(float h) {
    if (html::view* v = view_of(*this)) block->set_height(*v, int(h));
}

// Both alignments are set as style properties and need a document with a view; without one the
// call changes nothing.
void text_layout::set_alignment(TEXT_ALIGNMENT text, TEXT_ALIGNMENT lines) {
    html::document* d = block->doc();
    if (!d || !d->pview()) return;
    // Values other than end and center are written as "start".
    block->set_style_attribute(html::cssa::lookup("text-align"),
                               text == TEXT_ALIGN_END ? tool::wchars(u"end")
                               : text == TEXT_ALIGN_CENTER ? tool::wchars(u"center")
                                                           : tool::wchars(u"start"));
    block->set_style_attribute(html::cssa::lookup("vertical-align"),
                               lines == TEXT_ALIGN_END ? tool::wchars(u"bottom")
                               : lines == TEXT_ALIGN_CENTER ? tool::wchars(u"middle")
                                                            : tool::wchars(u"top"));
}

tool::ustring text_layout::get_text() const {
    if (block->children.is_empty() || !block->children[0]->is_text()) return {};
    return tool::ustring(block->children[0]->chars());
}

tool::ustring text_layout::get_class() const { return block->atts.get(html::ATTR_CLASS); }

// The text is rebuilt from the parsed declarations, not taken from the attribute. Two of them come
// out as "color: red;width: 10px;", with no space between them.
tool::ustring text_layout::get_style() const {
    tool::ustring out;
    if (!block->inline_rules) return out;
    for (const html::style_prop_list::item& i : block->inline_rules->declarations) {
        out += tool::ustring(html::cssa::symbol_name(i.id).chars());
        out += u": ";
        out += i.val.get();
        out += u";";
    }
    return out;
}

// Answers only the family from the inline declarations, not the full text given to set_font. A
// family that comes from a class or is inherited gives an empty string.
tool::ustring text_layout::get_font() const {
    if (!block->inline_rules) return {};
    static const unsigned family = html::cssa::lookup("font-family");
    for (const html::style_prop_list::item& i : block->inline_rules->declarations)
        if (i.id == family && !i.val.is_undefined()) return i.val.get();
    return {};
}

html::style* text_layout::used_style() const { return block->style.get(); }

// The answer names a physical side: left and justify read as START, right as END. Under direction
// 1 an unset text-align resolves to right and so reads as END.
TEXT_ALIGNMENT text_layout::get_text_alignment() const {
    switch (resolved_h_align(*block->style)) {
    case 2: return TEXT_ALIGN_CENTER;
    case 3: return TEXT_ALIGN_END;
    default: return TEXT_ALIGN_START;
    }
}

TEXT_ALIGNMENT text_layout::get_lines_alignment() const {
    switch (code(block->style->vertical_align)) {
    case html::VALIGN_MIDDLE: return TEXT_ALIGN_CENTER;
    case html::VALIGN_BOTTOM: return TEXT_ALIGN_END;
    default: return TEXT_ALIGN_START;
    }
}

// The metric getters pass through here, so layout happens only on demand and only when it is no
// longer valid. True guarantees at least one line, which lets ascent read lines[0] without a test
// of its own.
bool check_measurement(text_layout& t) {
    html::view* v = view_of(t);
    if (!v) return false;
    tool::handle<text_block::layout_data> f(text_block::get_layout_data(*v, *t.block));
    if (!t.block->is_layout_valid()) html::measure_inplace(*v, *t.block, false);
    // Read again after measuring, so that the lines tested belong to the data the block holds now.
    f = text_block::data_of(*t.block);
    return f && !f->lines.is_empty();
}

geom::size_t<float> text_layout::get_dim() {
    if (!check_measurement(*this)) return {};
    html::sizei d = block->content_dim();
    return geom::size_t<float>(float(d.x), float(d.y));
}

geom::size_t<float> text_layout::get_box() {
    if (!check_measurement(*this)) return {};
    html::sizei d = block->dim();
    return geom::size_t<float>(float(d.x), float(d.y));
}

float text_layout::width_min() {
    return check_measurement(*this) ? float(html::pos_value(block->layout->min_content_width)) : 0;
}

float text_layout::width_max() {
    return check_measurement(*this) ? float(html::pos_value(block->layout->max_content_width)) : 0;
}

// Taken from the content height, not from the height given to set_height.
float text_layout::height() {
    return check_measurement(*this) ? float(html::pos_value(block->layout->min_content_height)) : 0;
}

float text_layout::ascent() {
    if (!check_measurement(*this)) return 0;
    return float(text_block::data_of(*block)->lines[0].baseline);
}

int text_layout::get_lines_count() {
    return check_measurement(*this) ? text_block::data_of(*block)->lines.size() : 0;
}

text_line_metrics text_layout::get_line(int n) {
    text_line_metrics m;
    if (!check_measurement(*this)) return m;
    const text_block::layout_data& f = *text_block::data_of(*block);
    // An index out of range answers the default metrics, as a failed measurement does.
    if (n < 0 || n >= f.lines.size()) return m;
    const html::tflow::line_info& l = f.lines[n];
    m.y = float(l.y), m.baseline = float(l.baseline), m.height = float(l.height);
    // The end is exclusive: a line from 10 to 25 has start 10 and length 15.
    m.length = int(l.end - l.start), m.start = int(l.start);
    return m;
}

// A colour of 0 means "keep the present one", so an override from an earlier draw or set_color
// stays in force. As an example, 0xFF3366CC is stored as 0x00CC6633.
void text_layout::draw(graphics* g, geom::point_t<float> at, argb c) {
    html::view* v = view_of(*this);
    if (!v || !g) return;
    check_measurement(*this);
    // ARGB to a colour literal: red and blue exchanged, alpha as transparency.
    if (c != 0)
        set_color(color_v(int64_t((255 - alpha_of(c)) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF))));
    // The guard must stand before push_state, so that the depth it holds is the one from before
    // the push; no pop is written here.
    graphics_state_depth_guard depth(g);
    g->push_state();
    g->translate(at);
    // The origin is zero because the translation has already moved the drawing to the requested
    // point.
    block->draw_content(*v, g, {0, 0}, false);
}

// No host is given, so measuring and drawing answer nothing until set_host connects the block to
// something with a view.
tool::handle<text_layout> application::create_text_layout(tool::wchars text) {
    tool::handle<text_layout> t = new text_layout();
    t->set_text(text);
    return t;
}

} // namespace gool

namespace html {

// The document becomes the host, which lets the text be measured at once. The empty class leaves
// the class attribute unset.
tool::handle<gool::text_layout> view::create_text_layout(tool::wchars text) {
    tool::handle<gool::text_layout> t = new gool::text_layout();
    t->set_text(text);
    if (doc()) t->set_host(doc(), {});
    return t;
}

} // namespace html
