// Presentational attributes: the HTML and SVG attributes that style an
// element (align, bgcolor, border, width, FONT size, list nesting, dir,
// styleset, fill, stroke ...) as declarations that the cascade applies right
// after the tag's default style.
#include "gool/color.h"
#include "gool/name.h"
#include "html/css/keyword_tables.h"
#include "html/css/properties.h"
#include "html/css/property_text.h"
#include "html/css/size_v.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/presentational_attributes.h"
#include "html/dom/tag.h"

namespace html {

namespace {

using V = tool::value;

// The count is in thousandths for lengths, so 10 dip is 10000. With KEYWORD the number is a
// keyword's code and goes in unscaled, as in font_size_attr.
V len(int64_t thousandths, size_v::unit_type u) { return size_v(thousandths, u).to_value(); }
// Widened before the multiplication: leading_int can return up to 1000000000, and a thousand times
// that does not fit an int.
V dip(int n) { return len(int64_t(n) * 1000, size_v::DIP); }

// Declarations made on first need; the list stays null when none is made.
class decls {
public:
    void operator()(const char* property, const V& v) {
        if (!list) list = new style_prop_list();
        list->set(cssa::lookup(property), v, false);
    }
    // Makes the list even when nothing is added to it afterwards. An element whose case calls this
    // therefore returns a list of its own and not the shared one of start_aligned.
    style_prop_list& get() {
        if (!list) list = new style_prop_list();
        return *list;
    }
    tool::handle<style_prop_list> list;
};

tool::string narrow(const tool::ustring& s) { return tool::string(s.chars()); }

// A leading integer (optional sign); false when there are no digits.
bool leading_int(tool::wchars t, int& out) {
    // Text after the digits is ignored, so "50%" gives 50 and " -12px" gives -12.
    size_t i = 0;
    while (i < t.length && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool neg = false;
    if (i < t.length && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    size_t start = i;
    int64_t n = 0;
    while (i < t.length && t[i] >= '0' && t[i] <= '9') {
        // Capping at each step keeps any number of digits from overflowing: the largest
        // intermediate value is about ten times the cap, which an int64_t holds, and the result
        // fits an int with either sign.
        n = std::min<int64_t>(n * 10 + (t[i] - '0'), 1000000000);
        ++i;
    }
    // The start is taken after the sign, so a lone "+" fails like an empty text. On failure out is
    // left untouched, which table_border and cell_attrs rely on.
    if (i == start) return false;
    out = int(neg ? -n : n);
    return true;
}

void color_attr(decls& d, const element& el, unsigned attr, const char* property) {
    tool::ustring text;
    if (!el.atts.get(attr, text) || text.is_empty()) return;
    gool::color_v c = gool::parse_color(narrow(text).chars());
    // A colour that can't be parsed makes no declaration, so the property keeps what the tag's
    // default style gives it.
    if (!c.is_undefined()) d(property, V::make_color_word(c.word));
}

void text_align_attr(decls& d, const element& el) {
    tool::ustring text;
    code_v code;
    // The code has no initial value and is read only after the parser has accepted the text.
    if (el.atts.get(ATTR_ALIGN, text) && parse_text_align(code, text.chars())) d("text-align", text_align_value(code));
}

void float_align_attr(decls& d, const element& el) {
    tool::ustring text = el.atts.get(ATTR_ALIGN);
    if (text == u"left")
        d("float", float_to_value(1));
    else if (text == u"right")
        d("float", float_to_value(2));
}

// width and height of replaced content: CSS lengths, bare numbers in dip.
void image_size_attrs(decls& d, const element& el) {
    for (unsigned a : {ATTR_WIDTH, ATTR_HEIGHT}) {
        tool::ustring text;
        if (!el.atts.get(a, text) || text.is_empty()) continue;
        size_v s;
        from_string(s, text.chars(), SFS_DIP);
        // A size still without a unit after parsing makes no declaration. Width and height are
        // judged separately, so a bad width does not lose a good height.
        if (s.unit != size_v::NONE) d(a == ATTR_WIDTH ? "width" : "height", s.to_value());
    }
}

void image_attrs(decls& d, const element& el) {
    image_size_attrs(d, el);
    float_align_attr(d, el);
    color_attr(d, el, ATTR_BGCOLOR, "background-color");
}

// How many UL, OL and DIR elements there are from the element up.
int list_depth(const element* el) {
    // The element counts itself, so an outermost list has depth 1 and a UL inside an OL has depth
    // 2.
    int n = 0;
    for (; el; el = el->parent.ptr())
        if (el->tag_id() == tag::UL || el->tag_id() == tag::OL || el->tag_id() == tag::DIR) ++n;
    return n;
}

void list_attrs(decls& d, const element& el) {
    int depth = list_depth(&el);
    bool ul = el.tag_id() == tag::UL;
    // Only the outermost list keeps its vertical margins; a nested one would otherwise open a gap
    // in the middle of its parent's items.
    if (depth > 1) {
        d("margin-top", len(0, size_v::PX));
        d("margin-bottom", len(0, size_v::PX));
    }
    // The marker follows the depth with the codes of the table below: disc at depth 1, circle at
    // 2, square from 3 on. An OL gets no marker here, though it counts towards the depth of a UL
    // inside it.
    if (ul) d("list-style-type", list_style_type_to_value(depth == 1 ? 1 : depth == 2 ? 2 : 3));
    static const struct {
        const char16_t* text;
        int code;
    } types[] = {{u"1", 4},      {u"a", 7},      {u"A", 8},       {u"i", 5},
                 {u"I", 6},      {u"disc", 1},   {u"circle", 2},  {u"square", 3}};
    tool::ustring type;
    if (!el.atts.get(ATTR_TYPE, type)) return;
    for (const auto& t : types)
        if (type == t.text) {
            // Set after the depth's marker and for the same property, so the attribute decides: an
            // outermost UL with type "square" gets code 1 first and then 3. An unknown type leaves
            // the depth's marker in place.
            d("list-style-type", list_style_type_to_value(t.code));
            return;
        }
}

// FONT size: "+N" and "-N" a relative step, "N" the keyword of size N.
void font_size_attr(decls& d, const element& el) {
    tool::ustring text;
    int n = 0;
    if (!el.atts.get(ATTR_SIZE, text) || !leading_int(text.chars(), n)) return;
    // leading_int has found a digit, so something is left once the blanks are skipped and t[0] can
    // be read.
    tool::wchars t = text.chars();
    while (t.length && (t[0] == ' ' || t[0] == '\t')) t = tool::wchars(t.start + 1, t.length - 1);
    if (t[0] == '+' || t[0] == '-') {
        d("font-size", len(0, size_v::REL));
        return;
    }
    // Sizes outside 1 to 7 go to the nearest end, and the keyword code is one above the size: "3"
    // gives 4, "0" gives 2 and "12" gives 8.
    n = std::clamp(n, 1, 7);
    d("font-size", len(n + 1, size_v::KEYWORD));
}

void font_attrs(decls& d, const element& el) {
    tool::ustring face;
    if (el.atts.get(ATTR_FACE, face) && !face.is_empty()) d("font-family", V(face));
    font_size_attr(d, el);
    color_attr(d, el, ATTR_COLOR, "color");
    color_attr(d, el, ATTR_BGCOLOR, "background-color");
}

// The table's border attribute as a width: empty or unparsable is 1.
bool table_border(const element* table, int& n) {
    tool::ustring text;
    // Without a table or the attribute n stays as it was. A border of "0" still returns true, so
    // solid_borders then declares the borders with a width of 0.
    if (!table || !table->atts.get(ATTR_BORDER, text)) return false;
    if (!leading_int(text.chars(), n)) n = 1;
    return true;
}

void solid_borders(decls& d, int n) {
    for (const char* side : {"left", "top", "right", "bottom"}) {
        tool::string style_name = tool::string("border-") + side + "-style";
        tool::string width_name = tool::string("border-") + side + "-width";
        // Style and width are declared together for each side, since a CSS border without a style
        // is not drawn whatever its width.
        d(style_name.c_str(), border_style_to_value(1));
        d(width_name.c_str(), dip(n));
    }
}

// TABLE width and height: "P%" (or -P) a flex share of P/100, N in dip.
void table_size_attr(decls& d, const element& el, unsigned attr, const char* property) {
    tool::ustring text;
    int n = 0;
    if (!el.atts.get(attr, text) || !leading_int(text.chars(), n)) return;
    // A percentage is turned into the negative form, so that "50%" and "-50" take the same branch
    // below. The test for n > 0 keeps "-50%" from being turned back into a positive length.
    if (text.chars().index_of(u'%') >= 0 && n > 0) n = -n;
    // 50 percent becomes 500 thousandths, a flex share of 0.5. Zero matches neither branch and
    // declares nothing.
    if (n < 0)
        d(property, len(int64_t(-n) * 10, size_v::SP));
    else if (n > 0)
        d(property, dip(n));
}

void table_attrs(decls& d, const element& el) {
    int n = 0;
    // The cells read this same attribute through table_border in cell_attrs, so a border on the
    // table is drawn around the table and around each cell.
    if (table_border(&el, n)) solid_borders(d, n);
    table_size_attr(d, el, ATTR_WIDTH, "width");
    table_size_attr(d, el, ATTR_HEIGHT, "height");
    float_align_attr(d, el);
    color_attr(d, el, ATTR_BGCOLOR, "background-color");
}

void cell_attrs(decls& d, const element& el) {
    element* p = el.parent.ptr();
    element* table = p ? parent_table(p) : nullptr;
    // A cell outside any table gets nothing from its attributes, not even its own bgcolor or
    // align.
    if (!table) return;
    int n = 0;
    if (table_border(table, n)) solid_borders(d, n);
    tool::ustring spacing;
    if (table->atts.get(ATTR_CELLSPACING, spacing) && leading_int(spacing.chars(), n))
        for (const char* side : {"padding-left", "padding-top", "padding-right", "padding-bottom"}) d(side, dip(n));
    color_attr(d, el, ATTR_BGCOLOR, "background-color");
    if (el.atts.exists(ATTR_NOWRAP) && el.atts.get_bool(ATTR_NOWRAP)) d("white-space", white_space_to_value(1));
    text_align_attr(d, el);
    tool::ustring valign;
    code_v code;
    if (el.atts.get(ATTR_VALIGN, valign) && parse_vertical_align(code, valign.chars()))
        d("vertical-align", vertical_align_value(code));
}

// Tree-node states of an option that holds options.
void option_states(element& el) {
    // An option that is already expanded or collapsed keeps its state, so applying the attributes
    // again does not undo a later toggle.
    if (el.state & (element::STATE_EXPANDED | element::STATE_COLLAPSED)) return;
    unsigned char t = el.atts.get_tristate(ATTR_EXPANDED);
    // 255 means the attribute gives no answer, and the children decide: one direct OPTION child is
    // enough to make this a collapsed tree node. Without one it is no tree node at all.
    if (t == 255) {
        bool has_option = false;
        for (element* c = el.first_element(); c && !has_option; c = el.next_child(c))
            has_option = c->tag_id() == tag::OPTION;
        el.state &= ~element::STATE_EXPANDED;
        if (has_option)
            el.state |= element::STATE_TREE_NODE | element::STATE_COLLAPSED;
        else
            el.state &= ~element::STATE_TREE_NODE;
        return;
    }
    // An explicit attribute makes a tree node even of an option without child options: 0 is
    // collapsed, any other value expanded.
    el.state |= element::STATE_TREE_NODE | (t ? element::STATE_EXPANDED : element::STATE_COLLAPSED);
}

void use_attrs(decls& d, view& v, document* doc, element& el) {
    tool::ustring href = el.atts.get(gool::name::symbol("xlink:href"));
    // Only a reference into the same document is followed, and it needs at least one character
    // after the '#'. On this and the next return no list has been made.
    if (!doc || href.length() < 2 || href[0] != '#') return;
    // The id points into the characters of href, which must stay alive and unchanged until the
    // lookup is done.
    tool::wchars id(href.chars().start + 1, href.length() - 1);
    element* ref = doc->find_by_id(id, true, false);
    if (!ref) return;
    // The merge works on a copy, so the attributes of the USE element itself stay as they were
    // written.
    attribute_bag merged(el.atts);
    merged.merge(ref->atts);
    apply_svg_attributes(v, doc, &el, merged, d.get());
}

// "url#name", "url#name!" or "url#name!important" (the last two applied
// after the document's rules).
void styleset_attr(element& el, document* doc) {
    if (!el.atts.exists(ATTR_STYLESET)) return;
    tool::string value = el.atts.get_url(doc ? doc->base_url() : tool::string(), ATTR_STYLESET);
    int hash = value.chars().index_of('#');
    // Without a '#' there is no set name, and the attribute has no effect.
    if (hash < 0) return;
    tool::string url(value.chars().start, size_t(hash));
    // The name is a view into value, so a marker is dropped just by shortening the view.
    // "a.css#menu!" gives the url "a.css", the name "menu" and after set to true.
    tool::chars name(value.chars().start + hash + 1, value.length() - hash - 1);
    bool after = false;
    for (tool::chars marker : {tool::chars("!important"), tool::chars("!")})
        if (name.ends_with(marker)) {
            name.length -= marker.length;
            after = true;
            break;
        }
    el.forced_style_set(url, tool::string(name), after);
}

// A list holding only horizontal-align: start; never changed.
style_prop_list* start_aligned() {
    static style_prop_list* list = [] {
        auto* l = new style_prop_list();
        // This reference is never released, so the list outlives the handles that apply_attributes
        // returns for it. Without it the last handle to go would free a list that the static
        // pointer still names.
        l->add_ref();
        l->set(cssa::lookup("horizontal-align"), text_align_value(5), false);
        return l;
    }();
    return list;
}

} // namespace

// The search begins with the element itself, so a caller that wants the table around an element
// passes its parent.
element* parent_table(element* el) {
    for (; el; el = el->parent.ptr())
        if (el->tag_id() == tag::TABLE) return el;
    return nullptr;
}

void apply_svg_attributes(view& v, document* doc, element* el, const attribute_bag& bag, style_prop_list& list) {
    static const struct {
        unsigned attr;
        const char* property;
    } map[] = {
        {96, "fill"},           {97, "fill-opacity"},     {98, "fill-rule"},
        {99, "stroke"},         {100, "stroke-width"},    {101, "stroke-linecap"},
        {102, "stroke-linejoin"}, {103, "stroke-miterlimit"}, {104, "stroke-dasharray"},
        {105, "stroke-dashoffset"}, {106, "stroke-opacity"}, {111, "stop-color"},
        {112, "stop-opacity"},  {113, "opacity"},         {119, "transform"},
        {120, "transform"},
    };
    // The order matters where two attributes feed one property: 119 and 120 both set transform,
    // and of the two the one that stands earlier in the bag is handled last.
    for (int i = bag.size() - 1; i >= 0; --i) {
        const attribute_bag::item& it = bag.items[i];
        unsigned id = symbol_id(it.name);
        if (id == 115 || id == 116) {
            const tool::ustring& t = it.value;
            // Both attributes end up as vertical-align. 6 is the code for every value not named
            // below, so an unknown word still makes a declaration.
            int code = 6;
            if (t == u"auto")
                code = 0;
            else if (t == u"middle" || t == u"central")
                code = 2;
            else if (t == u"hanging" || t == u"text-top")
                code = 7;
            else if (t == u"text-bottom")
                code = 8;
            list.set(cssa::lookup("vertical-align"), vertical_align_value(code), false);
            continue;
        }
        for (const auto& m : map)
            if (m.attr == id) {
                tool::ustring text = it.value;
                // The value goes through the CSS parser of its property, so an attribute accepts
                // the same syntax as the declaration would.
                parse_css_property_as(doc, cssa::lookup(m.property),
                                      tool::slice<char16_t>(text.chars().start, text.length()), list);
                break;
            }
    }
}

// The tag's own attributes come first, then the popup cursor, dir and styleset, which apply to
// every tag. Besides returning the declarations it changes the element's state bits (direction,
// tree node) and its forced style set. The result is null when nothing was declared and no
// direction is set.
tool::handle<style_prop_list> element::apply_attributes(view& v, document* d) {
    decls out;
    unsigned t = tag_id();
    switch (t) {
    case tag::P:
    case tag::DIV: text_align_attr(out, *this); break;
    case tag::TEXT:
        if (is_inside_svg() && !(flags & ANONYMOUS)) {
            out("width", len(V::MAX_CONTENT, size_v::KEYWORD));
            apply_svg_attributes(v, d, this, atts, out.get());
        }
        break;
    case tag::UL:
    case tag::OL: list_attrs(out, *this); break;
    case tag::IMG:
    case tag::PICTURE:
    case tag::ICON:
    case tag::VIDEO:
    case tag::CANVAS: image_attrs(out, *this); break;
    case tag::SVG:
        apply_svg_attributes(v, d, this, atts, out.get());
        image_attrs(out, *this);
        break;
    case tag::USE: use_attrs(out, v, d, *this); break;
    case tag::FONT: font_attrs(out, *this); break;
    case tag::BODY:
        color_attr(out, *this, ATTR_BGCOLOR, "background-color");
        color_attr(out, *this, gool::name::symbol("text"), "color");
        break;
    case tag::TABLE: table_attrs(out, *this); break;
    case tag::TD:
    case tag::TH: cell_attrs(out, *this); break;
    case tag::TBODY:
    case tag::THEAD:
    case tag::TFOOT:
        // The spacing is inherited from the parent, normally the table, so a section without a
        // parent has nothing to take it from.
        if (parent.ptr()) {
            out("border-spacing-x", V::make_null(V::NULL_INHERIT));
            out("border-spacing-y", V::make_null(V::NULL_INHERIT));
        }
        break;
    case tag::OPTION:
    case tag::OPTIONS: option_states(*this); break;
    default:
        // These tests rely on the order of the tag constants. A tag inserted between G and SWITCH,
        // or between RADIALGRADIENT and STOP, is treated as an SVG element without further code.
        if (t >= tag::H1 && t <= tag::H6)
            text_align_attr(out, *this);
        else if ((t >= tag::G && t <= tag::SWITCH) || (t >= tag::RADIALGRADIENT && t <= tag::STOP))
            apply_svg_attributes(v, d, this, atts, out.get());
        break;
    }

    if (state & STATE_POPUP) parse_css_property_as(d, cssa::lookup("cursor"), tool::slice<char16_t>(u"default", 7), out.get());
    tool::ustring dir;
    if (atts.get(ATTR_DIR, dir)) {
        if (dir == u"ltr") {
            out("direction", direction_to_value(0));
            // Setting one direction bit clears the other, so the two are never both on after this.
            // Any other dir value, such as "auto", leaves the bits alone.
            state = (state | STATE_LTR) & ~STATE_RTL;
        } else if (dir == u"rtl") {
            out("direction", direction_to_value(1));
            state = (state | STATE_RTL) & ~STATE_LTR;
        }
    }
    styleset_attr(*this, d);
    // The state is tested and not the attribute, so a direction bit that was set earlier counts
    // even when the element has no dir of its own.
    if (!(state & (STATE_LTR | STATE_RTL))) return out.list;
    // Every element under a dir attribute starts its content at the start
    // side: those without declarations of their own share one list.
    if (!out.list) return start_aligned();
    // The same value as in start_aligned, but added to the element's own list: the shared one must
    // not take up other declarations.
    out("horizontal-align", text_align_value(5));
    return out.list;
}

} // namespace html
