// Style sheets: the text is parsed as a sheet into a document's bag, then
// as the declarations of a style attribute; every rule is then collected for
// the elements of a small tree and applied, and the bag is re-sorted.
// Imports (and font sources) are served at once with the same text, so an
// import of any other name nests, and cycles are there to be refused; a cap
// on loads keeps sheets that import many names bounded.
#include <cstdint>
#include "html/css/element_context.h"
#include "html/css/style.h"
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/css/style_loading.h"
#include "html/css/style_prop_list.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/view.h"
#include "tool/debug.h"

namespace {

tool::bytes input;
int loads_left = 0;

bool serve_input(tool::chars url, tool::array<unsigned char>& out) {
    if (loads_left <= 0) return false;
    --loads_left;
    out.push(input.start, input.length);
    return true;
}

tool::handle<html::element> tree(html::document* doc) {
    tool::handle<html::element> div(new html::element(html::tag::DIV));
    tool::handle<html::element> p(new html::element(html::tag::P));
    p->atts.set(html::ATTR_CLASS, tool::wchars(u"a b"));
    p->atts.set(html::ATTR_ID, tool::wchars(u"x"));
    div->append(p.get(), nullptr);
    doc->append(div.get(), nullptr);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready =
        (tool::setup_debug_output(nullptr, nullptr), html::init_symbols(true), true);
    (void)ready;
    tool::ustring text(tool::bytes(data, size));
    input = tool::bytes(data, size);
    loads_left = 32;
    html::view::bootstrap_loader = serve_input;
    tool::handle<html::document> doc(new html::document(tool::string("file:///fuzz/a.htm")));
    tool::handle<html::element> p = tree(doc.get());
    html::parse_style_sheet(tool::string("A"), text.chars(), doc.get(),
                            tool::string("file:///fuzz/a.css"), {});
    tool::handle<html::style_prop_list> attr(new html::style_prop_list());
    html::parse_style_prop_list(doc.get(), attr.get(), text.chars());

    html::style_bag& bag = *doc->get_style_bag();
    for (html::element* e = p.get(); e; e = e->parent_element()) {
        html::style_list list;
        bag.rules_for(e, doc.get(), list);
        list.push(attr.get(), 127);
        tool::handle<html::style> st(html::style::create());
        html::element_context ctx(nullptr, e);
        // Each item whole in turn: the order across items does not matter here.
        for (const auto& it : list.items) {
            it.bag->apply_variables(ctx, *st);
            if (!it.bag->apply_to(ctx, *st, it.parts, false))
                it.bag->apply_to(ctx, *st, it.parts, true);
        }
    }
    bag.reorder();
    bag.style_for(u"a", 0, p.get());
    return 0;
}
