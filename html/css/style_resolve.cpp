// Building a computed style: overlaying declared records onto a fresh one
// (inherit, apply_to), then resolving the result against the parent's.
#include <climits>
#include "gool/cursor.h"
#include "gool/image_filter.h"
#include "gool/path_image.h"
#include "html/css/gradient.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/transforms.h"
#include "html/css/value_readers.h"
#include "html/dom/document.h"
#include "html/view/view.h"

namespace html {

namespace {

// Overlay: a set source field replaces the target's. A code's inherit marker
// counts as set and is carried over like a value.
void take(code_v& d, const code_v& s) {
    // The raw code is compared, so only the one undefined code is skipped. Any other code, markers
    // included, replaces the target.
    if (s.raw() != code_v::undefined_code) d = s;
}
void take(level_v& d, const level_v& s) {
    if (s.raw() != level_v::undefined_code) d = s;
}
void take(time_v& d, const time_v& s) {
    if (s.raw() != time_v::undefined_code) d = s;
}
void take(gool::color_v& d, const gool::color_v& s) {
    if (!s.is_undefined()) d = s;
}
void take(size_v& d, const size_v& s) {
    // A size without a unit counts as not declared, whatever its number is.
    if (s.unit != size_v::NONE) d = s;
}
void take(tool::value& d, const tool::value& s) {
    if (!s.is_undefined()) d = s;
}
void take(tool::float_v& d, const tool::float_v& s) {
    if (s.raw() != tool::float_v::undefined_value) d = s; // a NaN is carried over
}
void take(tool::string& d, const tool::string& s) {
    // An empty string can't clear a value that an earlier record left; it only means that the
    // source has nothing to say.
    if (!s.is_empty()) d = s;
}
void take(tool::ustring& d, const tool::ustring& s) {
    if (!s.is_empty()) d = s;
}
template <typename T> void take(tool::handle<T>& d, const tool::handle<T>& s) {
    // A null handle leaves the target alone. Otherwise both records share the one object, so it
    // must not be changed through either of them.
    if (s) d = s;
}
template <typename T> void take(tool::value_handle<T>& d, const tool::value_handle<T>& s) {
    if (s.get()) d = s;
}
void take(image_ref& d, const image_ref& s) {
    if (!s.is_null()) d = s;
}

// Bit sets add up: a set source ORs its bits into the target's, 0 clears
// them. The inherit marker is carried whole: its bits mean nothing.
template <typename E> void take(tool::flagsv<E>& d, const tool::flagsv<E>& s) {
    // The undefined marker is tested first, since ORing it into the target would set the sign bit.
    if (s.raw() == INT_MIN) return;
    // With 1 in the target, a source of 4 gives 5, while a source of 0 gives 0. Without this case
    // a declared 0 would be lost in the OR.
    if (s.is_inherit() || s.raw() == 0)
        d = s;
    else
        d = tool::flagsv<E>(tool::t_value<int>(s.raw() | d.val()));
}

// A copy of the chain `head` whose last link leads on to `tail`.
gool::image_filter* chain_then(const gool::image_filter* head, gool::image_filter* tail) {
    // With nothing to copy, the result is the tail itself, not a clone of it.
    if (!head) return tail;
    gool::image_filter* first = head->clone();
    gool::image_filter* last = first;
    for (const gool::image_filter* f = head->next; f; f = f->next) {
        // Each link is cloned on its own and hung behind the previous clone. For a head A, B and a
        // tail C the result is a new A, a new B and then the same C.
        last->next = f->clone();
        last = last->next;
    }
    last->next = tail;
    return first;
}

void take(rect_style::image_def& d, const rect_style::image_def& s) {
    take(d.image, s.image);
    if (s.repeat.is_defined()) d.repeat = s.repeat;
    take(d.attachment, s.attachment);
    take(d.left, s.left);
    take(d.top, s.top);
    take(d.right, s.right);
    take(d.bottom, s.bottom);
    take(d.width, s.width);
    take(d.height, s.height);
    if (s.transformation) {
        // The source replaces the target's steps only when neither side is additive. Otherwise the
        // target's steps come first and the source's follow.
        if (!s.transformation_additive && !d.transformation_additive) {
            d.transformation = s.transformation;
        } else {
            // The source's steps are shared, never changed: only this layer's
            // own links are copied so that the chain it came from stays intact.
            d.transformation = chain_then(d.transformation, s.transformation);
            // The flag stays on the target, so a further layer is appended too, even when that
            // layer is not additive itself.
            d.transformation_additive = true;
        }
    }
    take(d.clip, s.clip);
    take(d.frame, s.frame);
}

// Resolution: the parent's value when not set or inherit.
void from_parent(code_v& d, const code_v& p) {
    if (d.is_undefined()) d = p;
}
template <typename E> void from_parent(tool::flagsv<E>& d, const tool::flagsv<E>& p) {
    if (d.is_undefined()) d = p;
}
void from_parent(level_v& d, const level_v& p) {
    if (d.is_undefined()) d = p;
}
void from_parent(gool::color_v& d, const gool::color_v& p) {
    if (d.is_undefined() || d.is_inherit()) d = p;
}
void from_parent(size_v& d, const size_v& p) {
    if (d.is_undefined() || d.is_inherit()) d = p;
}
void from_parent(tool::value& d, const tool::value& p) {
    // A value has its own form of the inherit keyword, so being undefined and being inherit are
    // two separate tests.
    if (d.is_undefined() || is_inherit_value(d)) d = p;
}
void from_parent(tool::float_v& d, const tool::float_v& p) {
    if (d.is_undefined()) d = p;
}
void from_parent(tool::string& d, const tool::string& p) {
    // Strings have no inherit marker here; empty is the only sign that the parent's value is
    // wanted.
    if (d.is_empty()) d = p;
}

// Box fields: the parent's value only when the field says inherit.
void if_inherit(code_v& d, const code_v& p) {
    // An undefined field is left undefined. With a parent width of 100 pixels, a child that
    // declares no width does not get 100; only one that says inherit does.
    if (d.is_inherit()) d = p;
}
void if_inherit(gool::color_v& d, const gool::color_v& p) {
    if (d.is_inherit()) d = p;
}
void if_inherit(size_v& d, const size_v& p) {
    if (d.is_inherit()) d = p;
}
void if_inherit(level_v& d, const level_v& p) {
    if (d.is_inherit()) d = p;
}
void if_inherit(tool::value& d, const tool::value& p) {
    // The inherit keyword is a null value told apart by its units, so a plain null is not
    // replaced.
    if (d.is_null() && d.units() == tool::value::NULL_INHERIT) d = p;
}

bool is_inherit_shadow(const shadow_def* s) {
    // The shared marker object is recognized by address first, then by content, which also catches
    // an equal copy. A null shadow is not inherit, and callers that want it to be must test for
    // null themselves.
    return s && (s == shadow_def::inherit_shadow() || shadow_def::is_identical(s, shadow_def::inherit_shadow()));
}

// The font size of the style the element's document has.
size_v root_font_size(const element* el) {
    document* d = el ? el->doc() : nullptr;
    // Without an element, a document or a document style, the caller gets a default-built size.
    if (d && d->style) return d->style->font_size;
    return size_v();
}

} // namespace

// Overlays one record's declared text fields onto this one. It is called once per source, so the
// last source that sets a field decides it. Nothing is resolved here: inherit markers and relative
// units stay as they are until resolve() runs. A null source changes nothing.
void char_style::inherit(const char_style* s) {
    if (!s) return;
    take(font_family, s->font_family);
    take(font_size, s->font_size);
    take(font_style, s->font_style);
    take(font_rendering_mode, s->font_rendering_mode);
    take(font_weight, s->font_weight);
    take(color, s->color);
    take(font_variant_ligatures, s->font_variant_ligatures);
    take(font_variant_caps, s->font_variant_caps);
    take(line_height, s->line_height);
    take(letter_spacing, s->letter_spacing);
    take(white_space, s->white_space);
    take(word_wrap, s->word_wrap);
    take(word_break, s->word_break);
    take(cursor, s->cursor);
    take(direction, s->direction);
    take(text_selection_color, s->text_selection_color);
    take(text_selection_background_color, s->text_selection_background_color);
    take(text_selection_caret_color, s->text_selection_caret_color);
    take(text_transform, s->text_transform);
    take(text_decoration_line, s->text_decoration_line);
    take(text_decoration_style, s->text_decoration_style);
    take(text_decoration_color, s->text_decoration_color);
    take(text_decoration_thickness, s->text_decoration_thickness);
    take(text_shadow, s->text_shadow);
    take(tab_size, s->tab_size);
    // The word is taken whole: a nonzero source replaces all groups at once. Merging group by
    // group happens only in resolve(), against the parent.
    if (s->mapping.word) mapping = s->mapping;
    take(fill, s->fill);
    take(fill_gradient, s->fill_gradient);
    take(fill_ref, s->fill_ref);
    take(fill_opacity, s->fill_opacity);
    take(fill_rule, s->fill_rule);
    take(stroke, s->stroke);
    take(stroke_gradient, s->stroke_gradient);
    take(stroke_ref, s->stroke_ref);
    take(stroke_width, s->stroke_width);
    take(stroke_linecap, s->stroke_linecap);
    take(stroke_linejoin, s->stroke_linejoin);
    take(stroke_miterlimit, s->stroke_miterlimit);
    take(stroke_dasharray, s->stroke_dasharray);
    take(stroke_dashoffset, s->stroke_dashoffset);
    take(stroke_opacity, s->stroke_opacity);
    take(image_rendering, s->image_rendering);
    take(zoom, s->zoom);
    take(scroll_manner_x, s->scroll_manner_x);
    take(scroll_manner_y, s->scroll_manner_y);
}

// Works like the overlay of the text fields, for paragraph and list fields. A new field has to be
// added here as well as in resolve(), or a declared value never reaches the computed style.
void para_style::inherit(const para_style* s) {
    if (!s) return;
    take(text_align, s->text_align);
    take(text_indent, s->text_indent);
    take(list_style_image, s->list_style_image);
    take(list_style_position, s->list_style_position);
    take(list_style_type, s->list_style_type);
    take(list_marker_color, s->list_marker_color);
    take(list_marker_size, s->list_marker_size);
    take(list_marker_style, s->list_marker_style);
    take(style_set, s->style_set);
    take(style_set_base, s->style_set_base);
    take(appearance, s->appearance);
    take(pointer_events, s->pointer_events);
    take(vertical_scrollbar, s->vertical_scrollbar);
    take(horizontal_scrollbar, s->horizontal_scrollbar);
    take(content_isolate, s->content_isolate);
}

void rect_style::inherit(const rect_style* s, bool with_background) {
    if (!s) return;
    // The caller can leave out these four fields and still overlay the rest of the box. The
    // foreground layer is not part of this group and is overlaid in both cases.
    if (with_background) {
        take(background_color, s->background_color);
        take(background_gradient, s->background_gradient);
        take(background, s->background);
        take(opacity, s->opacity);
    }
    take(foreground, s->foreground);
    take(foreground_color, s->foreground_color);
    take(foreground_gradient, s->foreground_gradient);
    for (int i = 0; i < 4; ++i) {
        take(border_width[i], s->border_width[i]);
        take(border_color[i], s->border_color[i]);
        take(border_style[i], s->border_style[i]);
        take(padding[i], s->padding[i]);
        take(margin[i], s->margin[i]);
        take(hit_margin[i], s->hit_margin[i]);
    }
    for (int i = 0; i < 8; ++i)
        take(border_radius[i], s->border_radius[i]);
    take(border_shape, s->border_shape);
    take(box_sizing, s->box_sizing);
    take(clip_box, s->clip_box);
    take(outline_color, s->outline_color);
    take(outline_width, s->outline_width);
    take(outline_style, s->outline_style);
    take(outline_offset, s->outline_offset);
    take(outline_shift_x, s->outline_shift_x);
    take(outline_shift_y, s->outline_shift_y);
    take(width, s->width);
    take(height, s->height);
    take(min_width, s->min_width);
    take(min_height, s->min_height);
    take(max_width, s->max_width);
    take(max_height, s->max_height);
    take(baseline_shift, s->baseline_shift);
    take(display, s->display);
    take(visibility, s->visibility);
    take(float_, s->float_);
    take(clear, s->clear);
    take(vertical_align, s->vertical_align);
    take(content_vertical_align, s->content_vertical_align);
    take(horizontal_align, s->horizontal_align);
    // The flow record is copied as a whole once its code is set, so its other members can't be
    // mixed from two sources.
    if (s->flow.code.raw() != code_v::undefined_code) flow = s->flow;
    take(flow_columns, s->flow_columns);
    take(flow_rows, s->flow_rows);
    take(overflow_x, s->overflow_x);
    take(overflow_y, s->overflow_y);
    take(overscroll_behavior_x, s->overscroll_behavior_x);
    take(overscroll_behavior_y, s->overscroll_behavior_y);
    take(behavior, s->behavior);
    take(prototype_class, s->prototype_class);
    take(prototype_url, s->prototype_url);
    take(context_menu, s->context_menu);
    take(context_menu_text, s->context_menu_text);
    take(role, s->role);
    take(text_overflow, s->text_overflow);
    take(foreground_image_cursor, s->foreground_image_cursor);
    take(position, s->position);
    take(border_spacing_x, s->border_spacing_x);
    take(border_spacing_y, s->border_spacing_y);
    take(border_collapse, s->border_collapse);
    take(page_break_before, s->page_break_before);
    take(page_break_after, s->page_break_after);
    take(page_break_inside, s->page_break_inside);
    take(left, s->left);
    take(top, s->top);
    take(right, s->right);
    take(bottom, s->bottom);
    take(z_index, s->z_index);
    take(content, s->content);
    take(draggable, s->draggable);
    take(accept_drop, s->accept_drop);
    take(drop, s->drop);
    take(transform_origin_x, s->transform_origin_x);
    take(transform_origin_y, s->transform_origin_y);
    take(popup_position_1, s->popup_position_1);
    take(popup_position_2, s->popup_position_2);
    take(popup_attachment, s->popup_attachment);
    take(box_shadow, s->box_shadow);
    // Filters are replaced as whole lists; they don't add up the way additive image
    // transformations do.
    if (s->filter.list) filter = s->filter;
    if (s->backdrop_filter.list) backdrop_filter = s->backdrop_filter;
    if (!s->keyframes_source.is_null()) keyframes_source = s->keyframes_source;
    take(animation_name, s->animation_name);
    take(animation_delay, s->animation_delay);
    take(animation_duration, s->animation_duration);
    // A count of 0 is read as "not declared", so it can't override an earlier count.
    if (s->animation_iteration_count.n) animation_iteration_count = s->animation_iteration_count;
    if (s->animation_timing_function.is_defined()) animation_timing_function = s->animation_timing_function;
    take(animation_fill_mode, s->animation_fill_mode);
    take(animation_direction, s->animation_direction);
    take(animation_play_state, s->animation_play_state);
    take(layer, s->layer);
}

// Overlays this style onto the target, with the part mask choosing which groups of fields go over.
// Bit 0x01 is text, 0x02 is paragraph, 0x04 or 0x08 is the box, 0x20 is transitions and effect,
// and 0x40 is transforms. A mask of 127 is 0x7F and takes everything.
bool style::apply_to(const element_context&, style& target, unsigned parts, bool important) {
    // A style keeps no important declarations, so that pass has nothing to do and answers false.
    // Applying a style to itself is skipped as well, because additive fields would be joined to
    // themselves.
    if (important || &target == this) return false;
    if (parts & 0x01) target.char_style::inherit(this);
    if (parts & 0x02) target.para_style::inherit(this);
    // Either bit brings in the box fields, but only 0x04 adds the background group. A mask of 0x08
    // thus overlays borders and sizes and keeps the target's background.
    if (parts & 0x0C) target.rect_style::inherit(this, (parts & 0x04) != 0);
    if (parts & 0x20) {
        // These handles are replaced whole and only when set, so a target keeps its own if this
        // style has none.
        if (transitions) target.transitions = transitions;
        if (effect) target.effect = effect;
    }
    if ((parts & 0x40) && transforms) target.transforms = transforms;
    // Attribute declarations go over only with the full mask. A partial overlay such as 0x03
    // leaves the target's attributes as they are.
    if (parts == 0x7F && !declared_attributes.is_empty()) target.declared_attributes.merge(declared_attributes);
    // The fields have just changed, so a hash computed earlier no longer describes them.
    target.hash_cache = 0;
    return false;
}

// Turns the overlaid text fields into final ones, with p as the parent's fields. The parent must
// have been resolved before, since its values are copied without further work. The order inside
// matters too: the font size comes first, because line height and letter spacing are measured by
// it.
void char_style::resolve(view& v, const element* el, const style&, const char_style& p) {
    if (direction.is_undefined()) direction = p.direction;

    if (font_size.is_undefined()) font_size = p.font_size;
    // A rem size is measured by the document's style and not by the parent, so nested elements
    // don't multiply it.
    if (font_size.units() == size_v::REM) {
        font_size.resolve(v, root_font_size(el));
    } else if (font_size.units() == size_v::CH) {
        // A ch font size is kept as half as many ch, in proportion to its number.
        font_size = size_v(font_size.number() / 2, size_v::CH);
    } else if (p.font_size.is_defined()) {
        // Other relative sizes are measured by the parent's font size. If the parent has none, the
        // declared size stays unresolved.
        font_size.resolve(v, p.font_size);
    }

    if (line_height.is_undefined() || line_height.is_inherit()) line_height = p.line_height;
    // A plain number times the font size. Only a fixed-point font size can be
    // scaled (the payload of a calc() or keyword size is no number); other
    // line heights keep the number for layout.
    if (line_height.units() == size_v::NUMBER && font_size.is_numeric()) {
        // The number is in thousandths. A font size of 16000 with a line height number of 1500
        // gives 16000 * 1500 / 1000 = 24000, in the unit of the font size. The product is formed
        // in 64 bits because it can pass the 32-bit range before the division.
        int64_t n = line_height.number();
        // Copying the font size keeps its unit; only the payload is exchanged.
        size_v lh = font_size;
        lh.payload = int32_t(int64_t(font_size.number()) * n / 1000);
        line_height = lh;
    }

    // Relative spacing is measured by this element's own font size, which is final by now. An
    // undefined or inherited spacing takes the parent's resolved one.
    if (letter_spacing.is_defined() && !letter_spacing.is_inherit())
        letter_spacing.resolve(v, font_size);
    else
        letter_spacing = p.letter_spacing;

    from_parent(color, p.color);
    // The family is plain text, so the overlay carries the word "inherit" like any name and it has
    // to be recognized here.
    if (font_family.is_empty() || font_family == u"inherit") font_family = p.font_family;
    from_parent(font_style, p.font_style);
    from_parent(font_rendering_mode, p.font_rendering_mode);
    from_parent(font_variant_ligatures, p.font_variant_ligatures);
    from_parent(font_variant_caps, p.font_variant_caps);
    from_parent(font_weight, p.font_weight);
    from_parent(white_space, p.white_space);
    from_parent(word_wrap, p.word_wrap);
    from_parent(word_break, p.word_break);
    // The inherit cursor is a shared object compared by address; it must be swapped for the
    // parent's before the style is used.
    if (!cursor || cursor.get() == gool::cursor::inherit()) cursor = p.cursor;
    from_parent(text_selection_color, p.text_selection_color);
    from_parent(text_selection_background_color, p.text_selection_background_color);
    from_parent(text_selection_caret_color, p.text_selection_caret_color);
    from_parent(text_transform, p.text_transform);
    // A text shadow passes down even when nothing is declared, hence the extra null test. The box
    // shadow in rect_style::resolve has no such test.
    if (!text_shadow.get() || is_inherit_shadow(text_shadow.get())) text_shadow = p.text_shadow;
    from_parent(text_decoration_style, p.text_decoration_style);
    from_parent(text_decoration_line, p.text_decoration_line);
    from_parent(text_decoration_color, p.text_decoration_color);
    from_parent(text_decoration_thickness, p.text_decoration_thickness);

    from_parent(fill, p.fill);
    from_parent(stroke, p.stroke);
    from_parent(fill_ref, p.fill_ref);
    from_parent(stroke_ref, p.stroke_ref);
    if (!fill_gradient.get()) fill_gradient = p.fill_gradient;
    if (!stroke_gradient.get()) stroke_gradient = p.stroke_gradient;
    from_parent(fill_opacity, p.fill_opacity);
    from_parent(stroke_opacity, p.stroke_opacity);
    from_parent(fill_rule, p.fill_rule);
    from_parent(stroke_linecap, p.stroke_linecap);
    from_parent(stroke_linejoin, p.stroke_linejoin);
    from_parent(image_rendering, p.image_rendering);
    from_parent(tab_size, p.tab_size);
    from_parent(stroke_width, p.stroke_width);
    from_parent(stroke_dashoffset, p.stroke_dashoffset);
    from_parent(stroke_miterlimit, p.stroke_miterlimit);
    from_parent(zoom, p.zoom);
    from_parent(stroke_dasharray, p.stroke_dasharray);
    from_parent(scroll_manner_x, p.scroll_manner_x);
    from_parent(scroll_manner_y, p.scroll_manner_y);

    // An empty word takes all of the parent's mapping. Otherwise the word is merged by groups of
    // three bits, ten of them in bits 0 to 29.
    if (mapping.word == 0) {
        mapping = p.mapping;
    } else {
        for (int shift = 0; shift < 30; shift += 3) {
            uint32_t group = 7u << shift;
            // A group whose upper two bits are clear, so 0 or 1, comes from the parent. With an
            // own word of 0x0A and a parent's of 0x13, the lowest group is 2 and stays, the next
            // is 1 and becomes the parent's 2, and the result is 0x12.
            if ((mapping.word & (6u << shift)) == 0) mapping.word = (mapping.word & ~group) | (p.mapping.word & group);
        }
    }
}

// List and text alignment fields pass down from the parent when not declared. The last two fields
// are the exception and need an explicit inherit.
void para_style::resolve(gool::resolution_provider&, const style&, const style& p) {
    from_parent(text_align, p.text_align);
    from_parent(list_style_position, p.list_style_position);
    from_parent(list_style_type, p.list_style_type);
    from_parent(list_marker_style, p.list_marker_style);
    from_parent(pointer_events, p.pointer_events);
    from_parent(content_isolate, p.content_isolate);
    from_parent(list_marker_color, p.list_marker_color);
    from_parent(list_marker_size, p.list_marker_size);
    from_parent(style_set, p.style_set);
    from_parent(style_set_base, p.style_set_base);
    from_parent(vertical_scrollbar, p.vertical_scrollbar);
    from_parent(horizontal_scrollbar, p.horizontal_scrollbar);
    // An undeclared indent or appearance stays undeclared, so a parent's value does not spread to
    // its children by itself.
    if_inherit(text_indent, p.text_indent);
    if_inherit(appearance, p.appearance);
}

// Box fields don't pass down on their own, so each one here looks at the parent only for an
// explicit inherit. Using from_parent for one of them would hand, say, a parent's border or margin
// to every descendant that declares none.
void rect_style::resolve(gool::resolution_provider&, const style&, const style& p) {
    if_inherit(background_color, p.background_color);
    if_inherit(foreground_color, p.foreground_color);
    for (int i = 0; i < 4; ++i) {
        if_inherit(border_width[i], p.border_width[i]);
        if_inherit(border_color[i], p.border_color[i]);
        if_inherit(border_style[i], p.border_style[i]);
        if_inherit(padding[i], p.padding[i]);
        if_inherit(margin[i], p.margin[i]);
    }
    for (int i = 0; i < 8; ++i)
        if_inherit(border_radius[i], p.border_radius[i]);
    if_inherit(box_sizing, p.box_sizing);
    if_inherit(clip_box, p.clip_box);
    if_inherit(outline_color, p.outline_color);
    if_inherit(outline_width, p.outline_width);
    if_inherit(outline_style, p.outline_style);
    if_inherit(outline_offset, p.outline_offset);
    if_inherit(outline_shift_x, p.outline_shift_x);
    if_inherit(outline_shift_y, p.outline_shift_y);
    if_inherit(width, p.width);
    if_inherit(height, p.height);
    if_inherit(min_width, p.min_width);
    if_inherit(min_height, p.min_height);
    if_inherit(max_width, p.max_width);
    if_inherit(max_height, p.max_height);
    if_inherit(baseline_shift, p.baseline_shift);
    if_inherit(display, p.display);
    if_inherit(visibility, p.visibility);
    if_inherit(float_, p.float_);
    if_inherit(clear, p.clear);
    if_inherit(vertical_align, p.vertical_align);
    if_inherit(content_vertical_align, p.content_vertical_align);
    if_inherit(horizontal_align, p.horizontal_align);
    if_inherit(overflow_x, p.overflow_x);
    if_inherit(overflow_y, p.overflow_y);
    if_inherit(overscroll_behavior_x, p.overscroll_behavior_x);
    if_inherit(overscroll_behavior_y, p.overscroll_behavior_y);
    if_inherit(text_overflow, p.text_overflow);
    if_inherit(position, p.position);
    if_inherit(border_spacing_x, p.border_spacing_x);
    if_inherit(border_spacing_y, p.border_spacing_y);
    if_inherit(border_collapse, p.border_collapse);
    if_inherit(opacity, p.opacity);
    if_inherit(left, p.left);
    if_inherit(top, p.top);
    if_inherit(right, p.right);
    if_inherit(bottom, p.bottom);
    if_inherit(z_index, p.z_index);
    if_inherit(transform_origin_x, p.transform_origin_x);
    if_inherit(transform_origin_y, p.transform_origin_y);
    if_inherit(popup_position_1, p.popup_position_1);
    if_inherit(popup_position_2, p.popup_position_2);
    if_inherit(popup_attachment, p.popup_attachment);
    // Without a declared shadow the handle is null, which is not inherit, so the element keeps no
    // shadow.
    if (is_inherit_shadow(box_shadow.get())) box_shadow = p.box_shadow;
}

// Finishes the style after all overlays are done. The three groups are resolved against the
// parent, which must already be resolved, and then the alignment of nested inline elements is
// settled.
void style::resolve(view& v, const element* el, const style& parent) {
    char_style::resolve(v, el, *this, parent);
    para_style::resolve(v, *this, parent);
    rect_style::resolve(v, *this, parent);
    constexpr int INLINE = 1, ALIGN_AUTO = 0, ALIGN_BASELINE = 6;
    // Runs after the box fields, so an inherited display or alignment has already been replaced.
    // The raw code is tested so that only an alignment still undefined is filled in; a declared
    // auto, code 0, is kept.
    if (display.raw() == INLINE && parent.display.raw() == INLINE && vertical_align.raw() == code_v::undefined_code) {
        // A nested inline follows the alignment of the inline around it. If the parent has code 3,
        // the child gets 3; if the parent is auto or undefined, the child gets baseline, code 6.
        if (parent.vertical_align.is_undefined() || parent.vertical_align.raw() == ALIGN_AUTO)
            vertical_align = ALIGN_BASELINE;
        else
            vertical_align = parent.vertical_align;
    }
    // Resolving rewrote the fields, so the stored hash is dropped here as it is after an overlay.
    hash_cache = 0;
}

} // namespace html
