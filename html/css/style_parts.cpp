// The three parts of html::style: construction, copies, equality and hashes.
// One field list per part (each_field) serves both equality, which stops at
// the first difference, and the hash, which folds every field; so a field
// compared is always a field hashed, and equal parts hash alike.
#include <cstring>
#include <type_traits>
#include "gool/cursor.h"
#include "gool/image_filter.h"
#include "gool/path_image.h"
#include "html/css/gradient.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "tool/function_value.h"
#include "tool/hash.h"

namespace html {

// Gives the style parts value equality and hashes that agree with it. A call on a part goes
// through parts_equal or part_hash to the each_field overload for its type, which passes each pair
// of fields to a functor; the functor picks same or field_hash by the field's type. The shared
// field lists settle which fields count, but agreement also rests on each kind: same and
// field_hash must read a value alike, through the same accessor, address or normalising helper.
// The only state is the running hash inside hash_fields, which lives for one walk.
unsigned border_shape_hash(const gool::path_image& shape) {
    return tool::murmur3_32(shape.text.c_str(), shape.text.length(), 37);
}

namespace {

// Widened to one fixed integer type, so the same tool::hash overload is chosen whatever the
// pointer size. It serves the kinds that same compares by address; the result says nothing about
// the contents.
unsigned address_hash(const void* p) { return tool::hash((unsigned long long)reinterpret_cast<uintptr_t>(p)); }
// The cast to unsigned comes before the shift so that a negative word does not drag its sign into
// the high half. The sum ignores which half is which: 0x0000000100000002 and 0x0000000200000001
// hash alike, which costs a collision but never breaks the match with equality.
unsigned word64_hash(int64_t w) { return tool::hash(unsigned(uint64_t(w))) + tool::hash(unsigned(uint64_t(w) >> 32)); }

// A real reads as 0 from +infinity up; a NaN stays and never equals.
float real_read(const tool::float_v& f) { return f.raw() >= tool::float_v::undefined_value ? 0.0f : f.raw(); }
// Expects a value already passed through real_read. Without the zero test, -0 (bits 0x80000000)
// and +0 (bits 0) would hash apart although == calls them equal.
unsigned float_hash(float f) {
    if (f == 0) return 0; // +0 and -0 are equal
    unsigned u;
    // Copies the bits out; reading the float through an unsigned pointer would break the aliasing
    // rules.
    std::memcpy(&u, &f, sizeof u);
    return tool::hash(u);
}

// The image layer's repeat word read as a code: its markers are 0.
int repeat_read(const image_repeat_ev& r) { return code_v(int(r.word)).val(); }

// ---- equality by kind ----
bool same(const code_v& a, const code_v& b) { return a.val() == b.val(); }
// Like the other val() kinds, compared by what val() answers and not by the stored form;
// field_hash must go on hashing that same reading.
bool same(const level_v& a, const level_v& b) { return a.val() == b.val(); }
bool same(const time_v& a, const time_v& b) { return a.val() == b.val(); }
// The whole stored word decides, so two colours with different words differ even if they would
// paint the same.
bool same(const gool::color_v& a, const gool::color_v& b) { return a.word == b.word; }
bool same(const size_v& a, const size_v& b) { return a == b; }
bool same(const tool::value& a, const tool::value& b) { return a.equal(b); }
// A real at or above undefined_value equals a plain 0, since both read as 0, and float_hash
// answers 0 for both. A NaN is unequal even to itself, so a part holding one does not equal its
// own copy.
bool same(const tool::float_v& a, const tool::float_v& b) { return real_read(a) == real_read(b); }
bool same(const tool::string& a, const tool::string& b) { return a == b; }
bool same(const tool::ustring& a, const tool::ustring& b) { return a == b; }
// Identity, not likeness: two cursor objects with the same contents are different here. The hash
// takes the address for the same reason.
bool same(const tool::handle<gool::cursor>& a, const tool::handle<gool::cursor>& b) { return a.get() == b.get(); }
bool same(const tool::value_handle<shadow_def>& a, const tool::value_handle<shadow_def>& b) {
    return shadow_def::is_identical(a.get(), b.get());
}
bool same(const tool::value_handle<gradient>& a, const tool::value_handle<gradient>& b) { return a.is_identical(b); }
// Two references are equal only when they share one record.
bool same(const image_ref& a, const image_ref& b) { return a.rec.get() == b.rec.get(); }
// The same object, or two nulls, match at once; one null against a shape fails before the
// dereference. The hash covers only the shape's text, so is_identical must not accept shapes whose
// texts differ, or equal parts would hash apart.
bool same(const tool::handle<gool::path_image>& a, const tool::handle<gool::path_image>& b) {
    if (a.get() == b.get()) return true;
    return a && b && a->is_identical(*b);
}
bool same(const tool::handle<gool::image_filter>& a, const tool::handle<gool::image_filter>& b) {
    return gool::image_filter::chain_equal(a.get(), b.get());
}
bool same(const mapping_v& a, const mapping_v& b) { return a.word == b.word; }
// Goes through repeat_read, so a marker word and a word whose code is 0 count as equal; comparing
// the raw words here would part equality from the hash.
bool same(const image_repeat_ev& a, const image_repeat_ev& b) { return repeat_read(a) == repeat_read(b); }
// The code must match first; then the templates are one object, both null, or both present with
// equal contents. A flow with a template never equals one without.
bool same(const flow_v& a, const flow_v& b) {
    if (a.code.val() != b.code.val()) return false;
    if (a.tmpl.get() == b.tmpl.get()) return true;
    return a.tmpl && b.tmpl && *a.tmpl == *b.tmpl;
}
bool same(const filter_v& a, const filter_v& b) { return a == b; }
// Compares the proxies of the weak handles, without reaching for the bags; field_hash uses the
// same proxy address.
bool same(const tool::weak_handle<style_bag>& a, const tool::weak_handle<style_bag>& b) { return a.proxy() == b.proxy(); }
bool same(const iteration_count_v& a, const iteration_count_v& b) { return a.val() == b.val(); }
bool same(const ease::function& a, const ease::function& b) { return a == b; }
// Declared ahead of its definition because equal_fields calls same from a template. Lookup by
// argument type does not search this unnamed namespace, so only overloads declared above the
// functor are found. An overload for a new kind belongs above it too.
bool same(const rect_style::image_def& a, const rect_style::image_def& b);

// ---- hashes by kind ----
unsigned field_hash(const code_v& v) { return tool::hash(v.val()); }
unsigned field_hash(const level_v& v) { return tool::hash(v.val()); }
unsigned field_hash(const time_v& v) { return tool::hash(v.val()); }
unsigned field_hash(const gool::color_v& c) { return word64_hash(c.word); }
unsigned field_hash(const size_v& s) { return s.hash(); }
unsigned field_hash(const tool::value& v) { return v.hash(); }
unsigned field_hash(const tool::float_v& f) { return float_hash(real_read(f)); }
unsigned field_hash(const tool::string& s) { return tool::hash(s); }
unsigned field_hash(const tool::ustring& s) { return tool::hash(s); }
unsigned field_hash(const tool::handle<gool::cursor>& c) { return address_hash(c.get()); }
// A null handle hashes as 0, here and for gradients, shapes and flow templates.
unsigned field_hash(const tool::value_handle<shadow_def>& s) { return s ? s->hash() : 0; }
unsigned field_hash(const tool::value_handle<gradient>& g) { return g ? g->hash() : 0; }
unsigned field_hash(const image_ref& r) { return address_hash(r.rec.get()); }
unsigned field_hash(const tool::handle<gool::path_image>& p) { return p ? border_shape_hash(*p) : 0; }
// Folds the filters from head to tail along next; an empty chain leaves 0. Every link has to take
// part because same compares whole chains.
unsigned field_hash(const tool::handle<gool::image_filter>& f) {
    unsigned h = 0;
    for (const gool::image_filter* l = f.get(); l; l = l->next.get()) h = tool::hash_combine(h, l->hash());
    return h;
}
unsigned field_hash(const mapping_v& m) { return tool::hash(m.word); }
unsigned field_hash(const image_repeat_ev& r) { return tool::hash(repeat_read(r)); }
// Both halves that same checks are folded. The template is hashed by contents, not by address,
// because two separate templates with equal contents make equal flows.
unsigned field_hash(const flow_v& f) {
    return tool::hash_combine(tool::hash(f.code.val()), f.tmpl ? f.tmpl->hash() : 0);
}
unsigned field_hash(const filter_v& f) { return f.hash(); }
unsigned field_hash(const tool::weak_handle<style_bag>& w) { return address_hash(w.proxy()); }
unsigned field_hash(const iteration_count_v& n) { return tool::hash(n.val()); }
unsigned field_hash(const ease::function& e) { return e.hash(); }
// Declared early for hash_fields, as same is for equal_fields.
unsigned field_hash(const rect_style::image_def& d);

// Compares field pairs; stops the walk at the first difference.
struct equal_fields {
    template <typename T> bool operator()(const T& a, const T& b) const {
        // No overload of same takes a bool. The constexpr branch keeps the call from being
        // compiled for one, where a bool could otherwise convert silently to one of the wrapper
        // types.
        if constexpr (std::is_same_v<T, bool>) return a == b;
        else return same(a, b);
    }
    // Chosen over the general operator for array fields, being the more specialised template. Each
    // element goes back through the functor, so arrays of bools, of records or of arrays work as
    // well.
    template <typename T, size_t N> bool operator()(const T (&a)[N], const T (&b)[N]) const {
        for (size_t i = 0; i < N; ++i)
            if (!(*this)(a[i], b[i])) return false;
        return true;
    }
};

// Folds every field of the first record.
struct hash_fields {
    // Starts at 0 for each walk. The functor travels by reference through each_field; passed by
    // value, the folded result would be lost with the copy.
    unsigned h = 0;
    template <typename T> bool operator()(const T& a, const T&) {
        if constexpr (std::is_same_v<T, bool>) h = tool::hash_combine(h, a ? 1 : 0);
        else h = tool::hash_combine(h, field_hash(a));
        // Must stay true: each_field chains its calls with &&, so a false here would leave the
        // remaining fields out of the hash.
        return true;
    }
    // The length is not folded in, since it is fixed by the field's type and cannot differ between
    // two parts of one class.
    template <typename T, size_t N> bool operator()(const T (&a)[N], const T (&b)[N]) {
        for (size_t i = 0; i < N; ++i) (*this)(a[i], b[i]);
        return true;
    }
};

// The list for one image layer. A member added to image_def has to be added here as well, or
// layers differing only in it compare equal.
template <typename F> bool each_field(F& f, const rect_style::image_def& a, const rect_style::image_def& b) {
    return f(a.image, b.image) && f(a.repeat, b.repeat) && f(a.attachment, b.attachment) && f(a.left, b.left) &&
           f(a.top, b.top) && f(a.right, b.right) && f(a.bottom, b.bottom) && f(a.width, b.width) &&
           f(a.height, b.height) && f(a.transformation, b.transformation) &&
           f(a.transformation_additive, b.transformation_additive) && f(a.clip, b.clip) && f(a.frame, b.frame);
}

bool same(const rect_style::image_def& a, const rect_style::image_def& b) {
    equal_fields f;
    return each_field(f, a, b);
}
// Builds the layer's hash from a fresh 0; the outer walk then folds it in as a single value.
unsigned field_hash(const rect_style::image_def& d) {
    hash_fields f;
    each_field(f, d, d);
    return f.h;
}

// The && chain ends an equality walk early: if font_family differs, font_size is not read.
// Changing the order leaves equality as it is but may change the hash values. A member missing
// from the list is invisible to both operations, although the defaulted copies still carry it.
template <typename F> bool each_field(F& f, const char_style& a, const char_style& b) {
    return f(a.font_family, b.font_family) && f(a.font_size, b.font_size) && f(a.font_style, b.font_style) &&
           f(a.font_rendering_mode, b.font_rendering_mode) && f(a.font_weight, b.font_weight) &&
           f(a.color, b.color) && f(a.font_variant_ligatures, b.font_variant_ligatures) &&
           f(a.font_variant_caps, b.font_variant_caps) && f(a.line_height, b.line_height) &&
           f(a.letter_spacing, b.letter_spacing) && f(a.white_space, b.white_space) &&
           f(a.word_wrap, b.word_wrap) && f(a.word_break, b.word_break) && f(a.cursor, b.cursor) &&
           f(a.direction, b.direction) && f(a.text_selection_color, b.text_selection_color) &&
           f(a.text_selection_background_color, b.text_selection_background_color) &&
           f(a.text_selection_caret_color, b.text_selection_caret_color) &&
           f(a.text_transform, b.text_transform) && f(a.text_decoration_line, b.text_decoration_line) &&
           f(a.text_decoration_style, b.text_decoration_style) &&
           f(a.text_decoration_color, b.text_decoration_color) &&
           f(a.text_decoration_thickness, b.text_decoration_thickness) && f(a.text_shadow, b.text_shadow) &&
           f(a.tab_size, b.tab_size) && f(a.mapping, b.mapping) && f(a.fill, b.fill) &&
           f(a.fill_gradient, b.fill_gradient) && f(a.fill_ref, b.fill_ref) && f(a.fill_opacity, b.fill_opacity) &&
           f(a.fill_rule, b.fill_rule) && f(a.stroke, b.stroke) && f(a.stroke_gradient, b.stroke_gradient) &&
           f(a.stroke_ref, b.stroke_ref) && f(a.stroke_width, b.stroke_width) &&
           f(a.stroke_linecap, b.stroke_linecap) && f(a.stroke_linejoin, b.stroke_linejoin) &&
           f(a.stroke_miterlimit, b.stroke_miterlimit) && f(a.stroke_dasharray, b.stroke_dasharray) &&
           f(a.stroke_dashoffset, b.stroke_dashoffset) && f(a.stroke_opacity, b.stroke_opacity) &&
           f(a.image_rendering, b.image_rendering) && f(a.zoom, b.zoom) &&
           f(a.scroll_manner_x, b.scroll_manner_x) && f(a.scroll_manner_y, b.scroll_manner_y);
}

// Both arguments of each call must name the same member. A slip such as f(a.text_align,
// b.appearance) could make a part differ from itself, and the hash would not reveal it, because
// hash_fields reads only the first argument.
template <typename F> bool each_field(F& f, const para_style& a, const para_style& b) {
    return f(a.text_align, b.text_align) && f(a.text_indent, b.text_indent) &&
           f(a.list_style_image, b.list_style_image) && f(a.list_style_position, b.list_style_position) &&
           f(a.list_style_type, b.list_style_type) && f(a.list_marker_color, b.list_marker_color) &&
           f(a.list_marker_size, b.list_marker_size) && f(a.list_marker_style, b.list_marker_style) &&
           f(a.style_set, b.style_set) && f(a.style_set_base, b.style_set_base) && f(a.appearance, b.appearance) &&
           f(a.pointer_events, b.pointer_events) && f(a.vertical_scrollbar, b.vertical_scrollbar) &&
           f(a.horizontal_scrollbar, b.horizontal_scrollbar) && f(a.content_isolate, b.content_isolate);
}

// The same contract as the lists above, for box, background, layout and animation fields. Image
// layers found among them are walked by their own each_field through same and field_hash.
template <typename F> bool each_field(F& f, const rect_style& a, const rect_style& b) {
    return f(a.background_color, b.background_color) && f(a.background_gradient, b.background_gradient) &&
           f(a.background, b.background) && f(a.foreground, b.foreground) &&
           f(a.foreground_color, b.foreground_color) && f(a.foreground_gradient, b.foreground_gradient) &&
           f(a.border_width, b.border_width) && f(a.border_color, b.border_color) &&
           f(a.border_style, b.border_style) && f(a.border_radius, b.border_radius) &&
           f(a.border_shape, b.border_shape) && f(a.padding, b.padding) && f(a.margin, b.margin) &&
           f(a.hit_margin, b.hit_margin) && f(a.box_sizing, b.box_sizing) && f(a.clip_box, b.clip_box) &&
           f(a.outline_color, b.outline_color) && f(a.outline_width, b.outline_width) &&
           f(a.outline_style, b.outline_style) && f(a.outline_offset, b.outline_offset) &&
           f(a.outline_shift_x, b.outline_shift_x) && f(a.outline_shift_y, b.outline_shift_y) &&
           f(a.width, b.width) && f(a.height, b.height) && f(a.min_width, b.min_width) &&
           f(a.min_height, b.min_height) && f(a.max_width, b.max_width) && f(a.max_height, b.max_height) &&
           f(a.baseline_shift, b.baseline_shift) && f(a.display, b.display) && f(a.visibility, b.visibility) &&
           f(a.float_, b.float_) && f(a.clear, b.clear) && f(a.vertical_align, b.vertical_align) &&
           f(a.content_vertical_align, b.content_vertical_align) && f(a.horizontal_align, b.horizontal_align) &&
           f(a.flow, b.flow) && f(a.flow_columns, b.flow_columns) && f(a.flow_rows, b.flow_rows) &&
           f(a.overflow_x, b.overflow_x) && f(a.overflow_y, b.overflow_y) &&
           f(a.overscroll_behavior_x, b.overscroll_behavior_x) &&
           f(a.overscroll_behavior_y, b.overscroll_behavior_y) && f(a.behavior, b.behavior) &&
           f(a.prototype_class, b.prototype_class) && f(a.prototype_url, b.prototype_url) &&
           f(a.context_menu, b.context_menu) && f(a.context_menu_text, b.context_menu_text) &&
           f(a.role, b.role) && f(a.text_overflow, b.text_overflow) &&
           f(a.foreground_image_cursor, b.foreground_image_cursor) && f(a.position, b.position) &&
           f(a.border_spacing_x, b.border_spacing_x) && f(a.border_spacing_y, b.border_spacing_y) &&
           f(a.border_collapse, b.border_collapse) && f(a.opacity, b.opacity) &&
           f(a.page_break_before, b.page_break_before) && f(a.page_break_after, b.page_break_after) &&
           f(a.page_break_inside, b.page_break_inside) && f(a.left, b.left) && f(a.top, b.top) &&
           f(a.right, b.right) && f(a.bottom, b.bottom) && f(a.z_index, b.z_index) && f(a.content, b.content) &&
           f(a.draggable, b.draggable) && f(a.accept_drop, b.accept_drop) && f(a.drop, b.drop) &&
           f(a.transform_origin_x, b.transform_origin_x) && f(a.transform_origin_y, b.transform_origin_y) &&
           f(a.popup_position_1, b.popup_position_1) && f(a.popup_position_2, b.popup_position_2) &&
           f(a.popup_attachment, b.popup_attachment) && f(a.box_shadow, b.box_shadow) &&
           f(a.filter, b.filter) && f(a.backdrop_filter, b.backdrop_filter) &&
           f(a.keyframes_source, b.keyframes_source) && f(a.animation_name, b.animation_name) &&
           f(a.animation_delay, b.animation_delay) && f(a.animation_duration, b.animation_duration) &&
           f(a.animation_iteration_count, b.animation_iteration_count) &&
           f(a.animation_timing_function, b.animation_timing_function) &&
           f(a.animation_fill_mode, b.animation_fill_mode) && f(a.animation_direction, b.animation_direction) &&
           f(a.animation_play_state, b.animation_play_state) && f(a.layer, b.layer);
}

// Has to stand below the each_field overloads, which are found only if already declared. There is
// no shortcut for a part compared with itself: all its fields are walked.
template <typename P> bool parts_equal(const P& a, const P& b) {
    equal_fields f;
    return each_field(f, a, b);
}
// The part is passed twice only to fit the pairwise signature. Nothing is cached, so each call
// walks every field, and changing a field can change the hash: a part used as a key in a hash
// table must not be modified while it is there.
template <typename P> unsigned part_hash(const P& p) {
    hash_fields f;
    each_field(f, p, p);
    return f.h;
}

} // namespace

// Every field starts not set: the members' own initial values.
char_style::char_style() = default;
// Memberwise, so a new member is copied with no change here; only the each_field list needs the
// addition.
char_style::char_style(const char_style&) = default;
char_style& char_style::operator=(const char_style&) = default;
char_style::~char_style() = default;
// Compares by value: two separately built parts are equal when all listed fields are, which is
// also when their hashes are bound to match.
bool char_style::operator==(const char_style& o) const { return parts_equal(*this, o); }
unsigned char_style::hash() const { return part_hash(*this); }

para_style::para_style() = default;
para_style::para_style(const para_style&) = default;
para_style& para_style::operator=(const para_style&) = default;
para_style::~para_style() = default;
bool para_style::operator==(const para_style& o) const { return parts_equal(*this, o); }
unsigned para_style::hash() const { return part_hash(*this); }

// Unlike the three parts, image_def gets no operator== or hash here; within these parts its
// comparison and hash come from the local same and field_hash.
image_def::image_def() = default;
image_def::image_def(const image_def&) = default;
image_def& image_def::operator=(const image_def&) = default;
image_def::~image_def() = default;

// Null gives a part with the members' initial values. Otherwise the members are first initialised
// and then overwritten by the memberwise assignment; the pointer itself is not kept.
rect_style::rect_style(const rect_style* from) {
    if (from) *this = *from;
}
rect_style::rect_style(const rect_style&) = default;
rect_style& rect_style::operator=(const rect_style&) = default;
rect_style::~rect_style() = default;
bool rect_style::operator==(const rect_style& o) const { return parts_equal(*this, o); }
unsigned rect_style::hash() const { return part_hash(*this); }

} // namespace html
