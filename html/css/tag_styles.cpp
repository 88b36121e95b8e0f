// The default declarations of every tag: the lowest layer of the cascade.
// Built in code once the tag and property tables are filled.
#include "gool/color.h"
#include "html/css/flow_values.h"
#include "html/css/keyword_tables.h"
#include "html/css/properties.h"
#include "html/css/size_v.h"
#include "html/css/style_prop_list.h"
#include "html/dom/tag_def.h"
#include "tool/hash_table.h"

namespace html {

namespace {

using V = tool::value;

// Display codes of the display keyword table.
enum : int {
    // These numbers go straight into display_to_value(), so they must agree with its keyword
    // table. They aren't contiguous: 7 is skipped between D_TABLE and D_TABLE_BODY.
    D_NONE = 0,
    D_INLINE = 1,
    D_INLINE_BLOCK = 2,
    D_BLOCK = 3,
    D_CONTENTS = 4,
    D_LIST_ITEM = 5,
    D_TABLE = 6,
    D_TABLE_BODY = 8,
    D_TABLE_ROW = 9,
    D_TABLE_CELL = 10,
};

// System colour ids.
enum : unsigned {
    WINDOW = 0x05,
    WINDOWTEXT = 0x08,
    HIGHLIGHT = 0x0D,
    HIGHLIGHTTEXT = 0x0E,
    THREEDFACE = 0x0F,
    THREEDSHADOW = 0x10,
    THREEDLIGHT = 0x16,
    INACTIVECAPTION = 0x1C,
};

// Sizes are built from whole thousandths, which keeps fractions out of floating point. em() takes
// thousandths directly, so em(830) is 0.83em, while dip(), pct() and flex() take whole units and
// multiply, so dip(8) passes 8000.
V len(int thousandths, size_v::unit_type u) { return size_v(thousandths, u).to_value(); }
V em(int thousandths) { return len(thousandths, size_v::EM); }
V dip(int n) { return len(n * 1000, size_v::DIP); }
V pct(int n) { return len(n * 1000, size_v::PR); }
V flex(int n) { return len(n * 1000, size_v::SP); }
// The code fills the number slot and is not scaled by 1000; the KEYWORD unit marks it as a name
// such as AUTO and not a quantity.
V keyword(int code) { return len(code, size_v::KEYWORD); }
V sys(unsigned id) { return V::make_color_word(gool::color_v::system(id).word); }
V rgb(int64_t word) { return V::make_color_word(word); }
V inherit() { return V::make_null(V::NULL_INHERIT); }
V string_value(const char16_t* s) { return V(tool::ustring(s)); }

// Appends declarations to one list, naming properties by their CSS names.
class decls {
public:
    // Holds a borrowed pointer that may be null, in which case each call does nothing. That lets
    // init_styles() chain declarations for a tag missing from the table without testing first.
    // Copies write to the same list, so passing one by value is enough.
    explicit decls(style_prop_list* l) : list(l) {}
    // Returns itself so that calls can be chained. The name must be one cssa::lookup() knows,
    // since its result goes to set() unchecked.
    decls& operator()(const char* property, const V& v) {
        if (list) list->set(cssa::lookup(property), v, false);
        return *this;
    }
    // Passes several values as one declaration, as the four paddings of "fieldset" are. The slice
    // points into the caller's temporary list, which lasts only until the full expression ends.
    decls& operator()(const char* property, std::initializer_list<V> values) {
        if (list) list->set(cssa::lookup(property), tool::slice<V>(values.begin(), values.size()), false);
        return *this;
    }

private:
    style_prop_list* list;
};

// Draws the foreground image once, centred by the two 50% positions. The one size is used for both
// width and height: "img" passes 100%, while "icon" and "video" pass the CONTAIN keyword.
void image_foreground(decls d, const V& size) {
    image_repeat_ev no_repeat;
    no_repeat.word = image_repeat_ev::NO_REPEAT;
    d("foreground-repeat", no_repeat.to_value())("foreground-clip", clip_to_value(3))(
        "foreground-position-top", pct(50))("foreground-position-left", pct(50))("foreground-width", size)(
        "foreground-height", size);
}

void paint_inherit(decls d, std::initializer_list<const char*> properties) {
    for (const char* p : properties) d(p, inherit());
}

} // namespace

// Gives a tag its declarations from its type alone. The result tells whether the type has a case
// here; for other types the list is left untouched. init_styles() ignores the result, since its
// declarations by name follow either way.
bool tag::setup_tag_style(TAG_TYPE t, style_prop_list* list) {
    decls d(list);
    switch (t) {
    case TAG_UNKNOWN:
        d("display", display_to_value(D_CONTENTS));
        return true;
    case TAG_INLINE_BLOCK:
        d("display", display_to_value(D_INLINE_BLOCK))("width", keyword(V::MAX_CONTENT));
        return true;
    case TAG_BLOCK:
        d("display", display_to_value(D_BLOCK));
        return true;
    case TAG_INLINE:
        d("display", display_to_value(D_INLINE));
        return true;
    case TAG_TABLE:
        d("display", display_to_value(D_TABLE));
        return true;
    case TAG_TABLE_BODY:
        // A name of no flow keyword: applying it sets no flow.
        d("display", display_to_value(D_TABLE_BODY))("flow", V::symbol("table-body"));
        return true;
    case TAG_TABLE_ROW:
        d("display", display_to_value(D_TABLE_ROW))("flow", V::symbol("table-row"));
        return true;
    case TAG_TABLE_CELL:
        d("display", display_to_value(D_TABLE_CELL));
        return true;
    case TAG_INFO:
        d("display", display_to_value(D_NONE));
        return true;
    }
    return false;
}

// Unlike "path" further down, these elements start from a fixed fill-opacity of 1 while taking the
// fill, its rule and the stroke from their parent.
void tag::init_svg_child_style(style_prop_list* list) {
    decls d(list);
    d("flow", V::symbol("svg-element"))("fill", inherit())("fill-opacity", V(1.0))(
        "fill-rule", inherit())("stroke", inherit());
}

// Works in two passes: first every tag gets a new list with the declarations of its type, then
// named tags get their own on top. The order matters because of() hands out the list pointers,
// which must exist by then. The tag table has to be complete beforehand, as tags added later get
// nothing from here.
void tag::init_styles(tool::hash_table<tool::string, tag_def>& defs) {
    auto& items = defs.elements();
    for (tag_def& def : items) {
        def.decls = new style_prop_list();
        setup_tag_style(def.type, def.decls);
    }
    // A name that isn't in the table yields a decls around null, so its whole chain is skipped
    // silently. A misspelt tag name therefore shows up only as missing defaults.
    auto of = [&](const char* name) {
        int i = defs.get_index(tool::string(name));
        return decls(i >= 0 ? items[i].decls.get() : nullptr);
    };
    auto each = [&](std::initializer_list<const char*> names, auto&& add) {
        for (const char* n : names) add(of(n));
    };

    each({"b", "strong"}, [](decls d) { d("font-weight", V(700)); });
    each({"i", "em", "dfn", "cite"}, [](decls d) { d("font-style", font_style_to_value(1)); });
    of("br")("display", display_to_value(D_INLINE));
    of("nobr")("white-space", white_space_to_value(1));
    of("sub")("vertical-align", vertical_align_value(4))("font-size", em(830));
    of("sup")("vertical-align", vertical_align_value(5))("font-size", em(830));
    each({"tt", "code", "samp", "kbd"}, [](decls d) { d("font-family", string_value(u"monospace")); });
    each({"s", "strike", "del"}, [](decls d) { d("text-decoration-line", text_decoration_to_value(4)); });
    of("mark")("background-color", rgb(0x93FCFC));
    each({"u", "ins"}, [](decls d) { d("text-decoration-line", text_decoration_to_value(1)); });
    of("big")("font-size", em(1170));
    of("small")("font-size", em(830));
    of("pre")("font-family", string_value(u"monospace"))("margin-top", em(1000))("margin-bottom", em(1000))(
        "white-space", white_space_to_value(2));
    of("style")("white-space", white_space_to_value(2))("behavior", V::symbol("style-bag"));
    of("script")("white-space", white_space_to_value(2));
    of("p")("margin-top", em(1000))("margin-bottom", em(1000));
    each({"img", "picture"}, [](decls d) {
        d("width", keyword(V::AUTO))("height", keyword(V::AUTO))("flow", flow_to_value(15));
        image_foreground(d, pct(100));
    });
    {
        decls d = of("icon");
        d("width", em(1200))("height", em(1200))("flow", flow_to_value(15));
        image_foreground(d, keyword(V::CONTAIN));
        // The fill is stored as a function value named currentcolor, not as a fixed colour word
        // like those rgb() and sys() make.
        d("fill", V::make_function(tool::ustring(u"currentcolor")))("vertical-align", vertical_align_value(2));
    }
    of("popup")("background-color", rgb(0xFFFFFF))("display", display_to_value(D_NONE));
    of("text")("flow", flow_to_value(10));
    of("center")("text-align", text_align_value(2));
    static const struct {
        const char* name;
        // Both numbers are thousandths of an em. In CSS a margin in em counts against the
        // element's own font size, so "h1" with margin 670 and size 2000 gets 0.67 x 2 = 1.34
        // times its parent's font size above and below. Changing a size thus changes the spacing
        // too.
        int margin, size;
    } headings[] = {{"h1", 670, 2000},  {"h2", 830, 1500},  {"h3", 1000, 1170},
                    {"h4", 1330, 1000}, {"h5", 1670, 830}, {"h6", 2330, 670}};
    for (const auto& h : headings)
        of(h.name)("margin-top", em(h.margin))("margin-bottom", em(h.margin))("font-size", em(h.size))(
            "font-weight", V(700));
    // With a height of zero the rule is drawn entirely by its top and bottom borders, 1 dip each
    // in two different colours. Removing either border style or width would leave half a line.
    of("hr")("margin-top", dip(6))("margin-bottom", dip(6))("height", dip(0))("border-top-width", dip(1))(
        "border-bottom-width", dip(1))("border-top-style", border_style_to_value(1))(
        "border-bottom-style", border_style_to_value(1))("border-top-color", sys(THREEDSHADOW))(
        "border-bottom-color", sys(THREEDLIGHT));
    of("body")("margin", dip(8))("overflow", overflow_to_value(-1))("width", flex(1))("height", flex(1));
    of("legend")("margin-left", dip(6))("margin-right", flex(1))("padding-left", dip(4))("padding-right", dip(4))(
        "max-width", keyword(V::MAX_CONTENT))("width", flex(1))("color", sys(INACTIVECAPTION));
    // The first padding is the top one, and its -0.7em matches the 0.7em margin-top: the content
    // is pulled up by as much as the margin keeps free above. The two should change together.
    of("fieldset")("border-color", sys(THREEDLIGHT))("border-width", dip(1))(
        "border-style", border_style_to_value(1))("padding", {em(-700), dip(4), dip(4), dip(4)})(
        "margin-top", em(700))("margin-bottom", dip(1));
    of("html")("color", sys(WINDOWTEXT))("size", flex(1))("background-color", sys(WINDOW))(
        "text-selection-color", sys(HIGHLIGHTTEXT))("text-selection-background-color", sys(HIGHLIGHT))(
        "clear", clear_to_value(3));
    each({"frame", "iframe"}, [](decls d) { d("flow", flow_to_value(1)); });
    of("frameset")("overflow", overflow_to_value(1));
    of("toolbar")("flow", flow_to_value(2))("background-color", sys(THREEDFACE));
    // Colour and style are set while the width stays at 0, so no border shows by default, yet a
    // rule that sets only a width gets a complete border. The cells below are prepared the same
    // way.
    of("table")("border-color", sys(THREEDLIGHT))("border-style", border_style_to_value(1))(
        "border-width", dip(0))("width", keyword(V::AUTO))("border-spacing", dip(2))("padding", dip(2))(
        "overflow", overflow_to_value(-1));
    each({"tbody", "thead", "tfoot"}, [](decls d) {
        d("width", flex(1))("overflow", overflow_to_value(-1))("border-collapse", inherit());
    });
    // One link in a chain: inherit takes the value of the direct parent, so the table's
    // border-collapse reaches "td" and "th" only because the sections, the rows and the cells each
    // inherit it.
    of("tr")("border-collapse", inherit());
    each({"td", "th"}, [](decls d) {
        d("border-color", sys(THREEDLIGHT))("border-style", border_style_to_value(1))("border-width", dip(0))(
            "vertical-align", vertical_align_value(2))("overflow", overflow_to_value(-1))(
            "border-collapse", inherit());
    });
    of("caption")("width", keyword(V::AUTO));
    // Two values follow the CSS shorthand: 1em above and below, 2em on the left and right.
    of("blockquote")("margin", {em(1000), em(2000)});
    of("ul")("margin-top", em(1000))("margin-bottom", em(1000))("padding-left", em(2000))(
        "list-style-type", list_style_type_to_value(1));
    of("ol")("margin-top", em(1000))("margin-bottom", em(1000))("padding-left", em(2000))(
        "list-style-type", list_style_type_to_value(4));
    of("li")("display", display_to_value(D_LIST_ITEM));
    of("dl")("margin-top", em(1000))("margin-bottom", em(1000));
    of("dd")("padding-left", em(2000));
    each({"dir", "menu"},
         [](decls d) { d("margin-top", em(1000))("margin-bottom", em(1000))("padding-left", em(2000)); });
    of("reactor")("behavior", V::symbol("reactor"))("white-space", white_space_to_value(2));
    of("component")("behavior", V::symbol("reactor"));
    each({"input", "select", "textarea"}, [](decls d) { d("width", keyword(V::MIN_CONTENT)); });
    of("details")("behavior", V::symbol("details"));
    of("summary")("behavior", V::symbol("button"));
    of("output")("behavior", V::symbol("output"))("width", keyword(V::MAX_CONTENT))("height", em(1200));
    // Pseudo-elements are found in the same table as tags, under names that include the colons.
    each({"::before", "::after"}, [](decls d) { d("text-decoration-style", inherit()); });
    of("::marker")("flow", flow_to_value(10));
    of("htmlarea")("behavior", V::symbol("htmlarea"));
    of("label")("behavior", V::symbol("label"));
    {
        decls d = of("video");
        d("behavior", V::symbol("video"));
        image_foreground(d, keyword(V::CONTAIN));
    }
    of("canvas")("behavior", V::symbol("graphics"))("stroke-width", len(1000, size_v::PX))("stroke", rgb(0))(
        "fill", rgb(0))("layer", layer_to_value(2));
    of("pageframe")("behavior", V::symbol("page-content-box"));
    of("pagebox")("behavior", V::symbol("page-box"));
    of("svg")("size", keyword(V::AUTO))("flow", flow_to_value(16))("overflow", overflow_to_value(1))(
        "font-rendering-mode", font_rendering_mode_to_value(2));
    // "path" is missing from this list on purpose of its own block below, which uses a different
    // flow and inherits more. The index is looked up directly because init_svg_child_style() wants
    // the list itself and not a decls.
    for (const char* n : {"g", "rect", "circle", "ellipse", "line", "polyline", "polygon", "switch", "use"}) {
        int i = defs.get_index(tool::string(n));
        if (i >= 0) init_svg_child_style(items[i].decls);
    }
    {
        decls d = of("path");
        d("flow", flow_to_value(17));
        // Every paint property listed comes from the parent, including the opacities and dash
        // settings, so a path follows whatever its container sets unless a rule overrides it.
        paint_inherit(d, {"fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-linecap",
                          "stroke-linejoin", "stroke-dasharray", "stroke-dashoffset", "stroke-opacity"});
    }
    each({"radialgradient", "lineargradient", "stop"}, [](decls d) { d("flow", flow_to_value(17)); });
}

} // namespace html
