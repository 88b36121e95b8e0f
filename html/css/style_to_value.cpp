// html::style::to_value: one property of a computed style printed back as a
// value of the forms the value parser produces, for animations, scripts, the
// host's style queries and calc() environments.
#include "gool/cursor.h"
#include "gool/name.h"
#include "gool/path_image.h"
#include "html/css/gradient.h"
#include "html/css/properties.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/css/transforms.h"
#include "html/css/value_readers.h"
#include "tool/function_value.h"

namespace html {

namespace {

using V = tool::value;

// Bounds the ids to 0 through 240. The id overload of to_value() answers undefined from 241 up and
// definition() stops there, so a property added with a higher id needs this raised as well as a
// case of its own, or the case is never reached.
constexpr unsigned property_count = 241;

// A null marked as inherit, kept apart from the plain V() that the helpers below return for an
// unset field.
V inherit_value() { return V::make_null(V::NULL_INHERIT); }

// Makes no test for an unset size: whatever size_v::to_value() gives is passed on. A caller that
// must leave a size out checks for the NONE unit first, as shadow_value() does with the spread.
V length(const size_v& s) { return s.to_value(); }

// The undefined code is an ordinary number inside code_v, so without this test it would be printed
// as if it had been set. Zero is a real value and is printed.
V integer(code_v c) { return c.raw() == code_v::undefined_code ? V() : V(c.raw()); }

// Maps a stored 0 to 255 onto 0.0 to 1.0: 255 gives 1.0 and 51 gives 0.2. Both marker codes must
// be caught before the division, which would turn them into ordinary-looking fractions.
V level(level_v l) {
    if (l.raw() == level_v::undefined_code) return V();
    if (l.raw() == level_v::inherit_code) return inherit_value();
    return V(double(l.raw()) / 255.0);
}

V number(tool::float_v f) { return f.raw() == tool::float_v::undefined_value ? V() : V(double(f.raw())); }

// An empty string counts as unset, so a property explicitly set to an empty text can't be told
// from a missing one here. The units tag the string as plain text, URL or selector for whoever
// reads the value.
V text_field(const tool::string& s, unsigned units = V::STRING_PLAIN) {
    return s.is_empty() ? V() : V(s, units);
}

// The null test guards the access through rec. An image whose record has an empty url also comes
// out undefined, by way of text_field().
V image_url(const image_ref& r) { return r.is_null() ? V() : text_field(r.rec->url, V::STRING_URL); }

V identifier(const char16_t* name) { return V(tool::wchars(name), V::STRING_SYMBOL); }

// The stock number is used directly as the index into the table, so the order of the names must
// match the numbers gool::cursor hands out: 2 is "wait" and 13 is "pointer". A number outside 0 to
// 15 means the cursor is described by its url instead, which is undefined when empty.
V cursor_value(const gool::cursor* c) {
    static const char16_t* const stock[] = {
        u"default", u"text", u"wait",     u"crosshair", u"uparrow", u"nw-resize", u"ne-resize", u"w-resize",
        u"n-resize", u"move", u"no",      u"starting",  u"help",    u"pointer",   u"drag-copy", u"drag-move",
    };
    if (!c) return V();
    int n = c->stock();
    if (n >= 0 && n < int(std::size(stock))) return identifier(stock[n]);
    return text_field(c->url, V::STRING_URL);
}

// One shadow: "inset" first when inset, x, y, blur, then the spread when set
// and the colour when given.
V shadow_value(const shadow_def& s) {
    V out = V::make_array();
    // Kinds 0, 255 and 0xFFFFFFFF print without the keyword; any other kind, such as 1, puts
    // "inset" first and moves the lengths one place along.
    if (s.kind != 0 && s.kind != 0xFFFFFFFFu && s.kind != 255) out.push(identifier(u"inset"));
    out.push(length(s.x));
    out.push(length(s.y));
    out.push(length(s.blur));
    // An unset spread is left out, not pushed as a blank, so positions aren't fixed: the entry
    // after the blur may be the spread or the colour, and a reader has to tell them apart by type.
    if (s.spread.unit != size_v::NONE) out.push(length(s.spread));
    if (!s.color.is_undefined()) out.push(color_value(s.color));
    return out;
}

V shadows_value(const shadow_def* head) {
    if (!head) return V();
    // A single shadow comes back as its own flat array, while two or more are wrapped in an outer
    // array in list order. A reader must therefore look at whether the first entry is itself an
    // array before it knows which form it holds.
    if (!head->next) return shadow_value(*head);
    V out = V::make_array();
    for (const shadow_def* s = head; s; s = s->next.get()) out.push(shadow_value(*s));
    return out;
}

// A null pointer gives undefined, but a transforms object without steps gives an empty array. The
// steps keep their stored order, which matters because transforms don't commute.
V transforms_value(const transforms* t) {
    if (!t) return V();
    V out = V::make_array();
    for (const tool::handle<transform_t>& step : t->steps) out.push(step->to_value());
    return out;
}

V gradient_value(const gradient* g) { return g ? g->to_value() : V(); }

// The undefined code is tested first, so a template is ignored while the code is undefined. With a
// code set, a template wins over the keyword and is printed as a call carrying its name and
// parameters.
V flow_value(const flow_v& f) {
    if (f.code.raw() == code_v::undefined_code) return V();
    if (!f.tmpl) return flow_to_value(f.code);
    V call = V::make_function(f.tmpl->name);
    call.get_function()->params = f.tmpl->params;
    return call;
}

// The raw count is returned as a bare integer with no time unit attached, so the reader has to
// know the unit time_v counts in.
V time_value(time_v t) { return t.raw() == time_v::undefined_code ? V() : V(int(t.raw())); }

} // namespace

// The case labels are the property ids of the cssa tables: the overload by name passes in what
// cssa::lookup() returns, and definition() turns each id back into a name. If the numbering there
// changes, these labels must change with it, or values appear under the wrong properties.
V style::to_value(unsigned id) const {
    if (id >= property_count) return V();
    const image_def& bg = background;
    const image_def& fg = foreground;
    switch (id) {
    case 0: return direction_to_value(direction);
    case 1: return display_to_value(display);
    case 2: return visibility_to_value(visibility);
    case 3: return layer_to_value(layer);
    case 4: return clear_to_value(clear);
    case 5: return float_;
    case 6: return color_value(color);
    case 8: return font_family.is_empty() ? V() : V(font_family); // unset
    case 9: return length(font_size);
    case 10: return font_style_to_value(font_style);
    case 12: return font_variant_ligatures_to_value(font_variant_ligatures);
    case 14: return integer(font_weight);
    case 15: return font_rendering_mode_to_value(font_rendering_mode);
    case 16: return length(letter_spacing);
    case 17: return length(line_height);
    case 18: return length(baseline_shift);
    case 19: return text_align_value(text_align);
    case 21: return text_decoration_style_to_value(text_decoration_style);
    case 22: return text_decoration_to_value(text_decoration_line);
    case 23: return color_value(text_decoration_color);
    case 24: return length(text_decoration_thickness);
    case 25: return length(text_indent);
    case 26: return text_overflow_to_value(text_overflow);
    case 27: return shadows_value(text_shadow.get());
    case 28: return text_transform_to_value(text_transform);
    case 29: return white_space_to_value(white_space);
    case 31: return word_wrap_to_value(word_wrap);
    case 32: return word_break_to_value(word_break);
    case 33: return integer(tab_size);
    case 34: return color_value(text_selection_color);
    case 35: return color_value(text_selection_background_color);
    case 36: return color_value(text_selection_caret_color);
    case 38: return content_isolate_to_value(content_isolate);
    case 39: return length(min_height);
    case 40: return length(min_width);
    case 41: return length(max_height);
    case 42: return length(max_width);
    case 43: return length(height);
    case 44: return length(width);
    case 46: return box_sizing_to_value(box_sizing);
    case 47: return clip_box_to_value(clip_box);
    case 48: return vertical_align_value(vertical_align);
    case 49: return vertical_align_value(content_vertical_align);
    // Two ids read one field here, as 165 with 173, 172 with 174 and 209 with 210 do below.
    // definition() visits both ids of such a pair and so stores the value for each.
    case 50:
    case 51: return text_align_value(horizontal_align);
    case 53: return image_attachment_to_value(bg.attachment);
    case 54: return color_value(background_color);
    case 55: return image_url(bg.image);
    case 57: return length(bg.top);
    case 58: return length(bg.left);
    case 59: return length(bg.right);
    case 60: return length(bg.bottom);
    case 61: return bg.repeat.to_value();
    case 68: return length(bg.width);
    case 69: return length(bg.height);
    case 70: return clip_to_value(bg.clip);
    case 71: return integer(bg.frame);
    // Side arrays aren't read in id order: the border, margin and padding groups, taken by rising
    // id, read slots 3, 0, 2 and 1. Margin ids 95 to 98 show it compactly. Filling in a case by
    // counting upwards would print another side's value.
    case 75: return color_value(border_color[3]);
    case 76: return border_style_to_value(border_style[3]);
    case 77: return length(border_width[3]);
    case 78: return border_collapse_to_value(border_collapse);
    case 81: return color_value(border_color[0]);
    case 82: return border_style_to_value(border_style[0]);
    case 83: return length(border_width[0]);
    case 85: return color_value(border_color[2]);
    case 86: return border_style_to_value(border_style[2]);
    case 87: return length(border_width[2]);
    case 90: return color_value(border_color[1]);
    case 91: return border_style_to_value(border_style[1]);
    case 92: return length(border_width[1]);
    case 95: return length(margin[3]);
    case 96: return length(margin[0]);
    case 97: return length(margin[2]);
    case 98: return length(margin[1]);
    case 100: return length(padding[3]);
    case 101: return length(padding[0]);
    case 102: return length(padding[2]);
    case 103: return length(padding[1]);
    case 105: return image_url(list_style_image);
    case 106: return list_style_position_to_value(list_style_position);
    case 107: return list_style_type_to_value(list_style_type);
    case 108: return color_value(list_marker_color);
    case 109: return length(list_marker_size);
    case 110: return border_style_to_value(list_marker_style);
    case 112: return overflow_to_value(overflow_x);
    case 113: return overflow_to_value(overflow_y);
    case 115: return overscroll_behavior_to_value(overscroll_behavior_x);
    case 116: return overscroll_behavior_to_value(overscroll_behavior_y);
    case 117: return cursor_value(cursor.get());
    case 118: return color_value(outline_color);
    case 119: return length(outline_width);
    case 120: return border_style_to_value(outline_style);
    case 121: return length(outline_offset);
    case 123: return image_rendering_to_value(image_rendering);
    case 124: return integer(z_index);
    case 125: return position_to_value(position);
    case 126: return length(left);
    case 127: return length(right);
    case 128: return length(top);
    case 129: return length(bottom);
    case 130: return content;
    case 132: return length(border_spacing_x);
    case 133: return length(border_spacing_y);
    case 134: return level(opacity);
    case 136: return length(outline_shift_x);
    case 137: return length(outline_shift_y);
    case 138: return border_shape ? border_shape->to_value() : V();
    // The corner halves: corners are stored top-left, top-right,
    // bottom-right, bottom-left, each x then y.
    case 144: return length(border_radius[2]);
    case 145: return length(border_radius[3]);
    case 146: return length(border_radius[4]);
    case 147: return length(border_radius[5]);
    case 148: return length(border_radius[6]);
    case 149: return length(border_radius[7]);
    // Ids 144 to 149 read slots 2 to 7, starting from the top-right corner, so the last two wrap
    // round to slots 0 and 1, the top-left pair.
    case 150: return length(border_radius[0]);
    case 151: return length(border_radius[1]);
    case 155: return length(transform_origin_x);
    case 156: return length(transform_origin_y);
    case 157: return transforms_value(transforms.get());
    case 158: return integer(page_break_before);
    case 159: return integer(page_break_after);
    case 160: return integer(page_break_inside);
    case 161: return shadows_value(box_shadow.get());
    case 162: return color_value(fill);
    case 163: return level(fill_opacity);
    case 164: return fill_rule_to_value(fill_rule);
    case 165:
    case 173: return color_value(stroke);
    case 166: return length(stroke_width);
    case 167: return stroke_linecap_to_value(stroke_linecap);
    case 168: return stroke_linejoin_to_value(stroke_linejoin);
    case 169: return number(stroke_miterlimit);
    case 170: return stroke_dasharray;
    case 171: return length(stroke_dashoffset);
    case 172:
    case 174: return level(stroke_opacity);
    case 179: return flow_value(flow);
    case 180: return flow_rows;
    case 181: return flow_columns;
    case 183: return scroll_manner_x;
    case 184: return scroll_manner_y;
    case 185: return text_field(behavior);
    case 187: return image_attachment_to_value(fg.attachment);
    case 188: return color_value(foreground_color);
    case 189: return image_url(fg.image);
    case 191: return length(fg.top);
    case 192: return length(fg.left);
    case 193: return length(fg.right);
    case 194: return length(fg.bottom);
    case 195: return fg.repeat.to_value();
    case 197: return length(fg.width);
    case 198: return length(fg.height);
    case 199: return clip_to_value(fg.clip);
    case 200: return integer(fg.frame);
    case 201: return cursor_value(foreground_image_cursor.get());
    case 203: return role.is_empty() ? V() : V(role);
    case 205: return transitions ? transitions->delay : V();
    case 206: return transitions ? transitions->duration : V();
    case 207: return transitions ? transitions->property : V();
    case 208: return transitions ? transitions->timing_function : V();
    case 209:
    case 210: return animation_name.is_empty() ? V() : V(animation_name, V::STRING_SYMBOL);
    case 211: return time_value(animation_duration);
    case 212: return time_value(animation_delay);
    // A count of 0 is taken as unset, so a zero is never printed.
    case 213: return animation_iteration_count.n == 0 ? V() : V(int(animation_iteration_count.n));
    case 214: return animation_direction_to_value(animation_direction);
    case 216: return animation_fill_mode_to_value(animation_fill_mode);
    case 217: return animation_play_state_to_value(animation_play_state);
    case 218: {
        // The class alone decides whether anything is printed. Once it is set the result has two
        // entries, class then url, because the url is pushed without an emptiness test.
        if (prototype_class.is_empty()) return V();
        V out = V::make_array();
        out.push(V(prototype_class, V::STRING_PLAIN));
        out.push(V(prototype_url, V::STRING_URL));
        return out;
    }
    case 219: {
        // Null means no handlers were declared and gives undefined. Otherwise each item becomes a
        // pair of name and url, kept in list order, and an existing list without items gives an
        // empty array.
        if (!handlers.get()) return V();
        V out = V::make_array();
        for (const tool::handle<handler_list_v::item>& h : *handlers.get()) {
            V pair = V::make_array();
            pair.push(V(h->name, V::STRING_SYMBOL));
            pair.push(V(h->url, V::STRING_URL));
            out.push(pair);
        }
        return out;
    }
    case 222: return text_field(vertical_scrollbar);
    case 223: return text_field(horizontal_scrollbar);
    case 224:
        // Two fields serve one property, and the text wins when both are filled. The units tell
        // the reader which it got: URL for the text, selector for the other.
        if (!context_menu_text.is_empty()) return V(context_menu_text, V::STRING_URL);
        return text_field(context_menu, V::STRING_SELECTOR);
    case 225: return text_field(style_set);
    case 227: return appearance_to_value(appearance);
    case 228: return pointer_events_to_value(pointer_events);
    case 229: {
        // Only the first side is tested, so it speaks for the whole set: if it is unset, nothing
        // is printed even when other sides hold a size.
        if (hit_margin[0].unit == size_v::NONE) return V();
        V out = V::make_array();
        for (const size_v& side : hit_margin) out.push(length(side));
        return out;
    }
    case 230: return text_field(accept_drop, V::STRING_SELECTOR);
    case 233: return gradient_value(background_gradient.get());
    case 234: return gradient_value(foreground_gradient.get());
    case 236: {
        // The first code decides for both. The second goes through integer(), so when unset it is
        // pushed as an undefined value after the first.
        if (popup_position_1.raw() == code_v::undefined_code) return V();
        V out = V::make_array();
        out.push(V(popup_position_1.raw()));
        out.push(integer(popup_position_2));
        return out;
    }
    case 239: return popup_attachment_to_value(popup_attachment);
    case 240: return number(zoom);
    default: return V(); // shorthands and properties with no printed form
    }
}

V style::to_value(tool::chars name) const {
    // Must come before the test of name[0], which an empty name doesn't have.
    if (name.length == 0) return V();
    // Any leading '-' sends the name to the variables and never to the property table. "--gap" is
    // looked up as "gap", while "-gap" has no double dash to drop and is looked up unchanged.
    if (name[0] == '-') {
        // The style-sheet parser keeps variables under their name without
        // the leading "--".
        if (name.starts_with(tool::chars("--"))) name.prune(2);
        V out;
        // The result of get() isn't needed: on a missing name it leaves the output alone, so the
        // caller receives the undefined value created above.
        variables.get(gool::name::symbol(name), out);
        return out;
    }
    unsigned id = cssa::lookup(name);
    return id == cssa::no_property ? V() : to_value(id);
}

// Collects the properties that print to something, keyed by their CSS names. It walks ids only, so
// the style's variables aren't part of the result.
V style::definition() const {
    V out;
    for (unsigned id = 0; id < property_count; ++id) {
        V v = to_value(id);
        if (v.is_undefined()) continue;
        // The map is made on the first value found, so a style with nothing to print returns
        // undefined and not an empty map.
        if (out.is_undefined()) out = V::make_map();
        out.set_item(cssa::symbol_name(id).c_str(), v);
    }
    return out;
}

} // namespace html
