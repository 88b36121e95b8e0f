// Styles shared between siblings against each element's own cascade. A list
// of children (tags, classes, an attribute, children of their own) and a
// style sheet of tests of place and of content (:nth-child, :nth-last-child,
// :first/last/only-child, the *-of-type tests, :has-child-of-type, :empty,
// :not(), '+' and '~') are made from the input and laid out in a headless
// view; then every element's style, shared as the view resolved it, is
// compared with its own cascade (the style cleared and determined without
// sharing), after the load and after each change the input makes to the
// list (children appended, one inserted at the front, removed or moved to
// the end, a class set). A difference prints the element and the page and
// aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "gool/name.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/ostreams.h"
#include "render_view.h"
#include "tool/debug.h"
#include "xgl/application.h"
#include "raster_documents.h"

namespace {

constexpr size_t max_input = 4096;

const char* const tags[] = {"li", "li", "li", "p", "b", "span", "div", "li"};
const char* const classes[] = {"", "", "a", "b", "a b", ""};
const char* const tests[] = {
    ":first-child", ":last-child", ":only-child", ":first-of-type", ":last-of-type", ":only-of-type",
    ":nth-child(%d)", ":nth-child(%dn)", ":nth-child(%dn+1)", ":nth-last-child(%d)", ":nth-last-child(%dn+1)",
    ":nth-of-type(%dn)", ":nth-last-of-type(%d)", ":has-child-of-type(b)", ":not(:last-child)",
    ":nth-child(odd)", ":nth-child(even):not(:first-child)", ":empty", ":not(:nth-child(%dn+2))",
    ":nth-last-child(n+%d)", ":nth-child(-n+%d)", ":not(:empty)", ":only-child:empty",
};
const char* const declarations[] = {
    "color: #0101%02x", "background-color: #02%02x02", "font-weight: bold", "margin-left: %dpx",
    "display: none", "display: block", "padding-top: %dpx", "font-size: %dpx", "border-top: %dpx solid red",
    "color: inherit",
};

std::string fmt(const char* f, int n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, n);
    return buf;
}

struct reader {
    const uint8_t* d;
    size_t n, at = 0;
    uint8_t next() { return at < n ? d[at++] : 0; }
    bool more() const { return at < n; }
};

std::string make_selector(reader& r) {
    std::string s;
    const int parts = 1 + r.next() % 2;
    for (int i = 0; i < parts; ++i) {
        if (i) {
            static const char* const combinators[] = {" + ", " ~ ", " > ", " "};
            s += combinators[r.next() % 4];
        }
        const uint8_t b = r.next();
        s += (b & 1) ? "*" : tags[(b >> 1) % 8];
        if (b & 0x10) s += (b & 0x20) ? ".a" : ".b";
        const uint8_t p = r.next();
        if (p < 200) s += fmt(tests[p % (sizeof tests / sizeof tests[0])], 1 + r.next() % 5);
        if (p >= 240) s += "[x]";
    }
    return s;
}

std::string child_markup(reader& r, int i) {
    const uint8_t b = r.next();
    const std::string tag = tags[b % 8];
    std::string s = "<" + tag;
    const char* c = classes[(b >> 3) % 6];
    if (*c) s += std::string(" class='") + c + "'";
    if (b & 0x40) s += " x";
    s += ">";
    if (b & 0x80) s += "<b>b</b>";
    else if ((b >> 3) % 6 != 5) s += std::to_string(i); // the last kind stays empty
    return s + "</" + tag + ">";
}

std::string page_text;

void compare_all(html::view& v, html::document* d, html::element* root, const char* when) {
    // Parents before children: each own cascade inherits from a parent
    // already checked.
    std::vector<html::element*> order;
    std::vector<html::element*> todo{root};
    while (!todo.empty()) {
        html::element* e = todo.back();
        todo.pop_back();
        order.push_back(e);
        for (int i = e->children.size(); i-- > 0;)
            if (e->children[i]->is_element()) todo.push_back(static_cast<html::element*>(e->children[i].get()));
    }
    std::vector<tool::handle<html::style>> shared;
    for (html::element* e : order) shared.emplace_back(e->get_style(v, d));
    for (size_t i = 0; i < order.size(); ++i) {
        html::element* e = order[i];
        e->clear_style();
        html::style* own = e->get_style_no_cache(v, d);
        if (own && shared[i] && html::style::equal(shared[i].get(), own)) continue;
        html::ostream_8 os;
        root->emit(os, nullptr);
        std::fprintf(stderr,
                     "style_share_fuzz: %s: element %zu <%s> (index %d of its parent) has a shared style other "
                     "than its own cascade (colour %08x against %08x, background %08x against %08x)\n--- page:\n%s\n"
                     "--- list now:\n%.*s\n",
                     when, i, html::tag::symbol_name(html::symbol_id(e->tag_id())).c_str(), e->node_index(),
                     shared[i] ? shared[i]->color.to_argb() : 0, own ? own->color.to_argb() : 0,
                     shared[i] ? shared[i]->background_color.to_argb() : 0, own ? own->background_color.to_argb() : 0,
                     page_text.c_str(), int(os.out.size()), reinterpret_cast<const char*>(os.out.head()));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_raster_documents();
    if (size < 4 || size > max_input) return -1;
    reader r{data, size};
    std::string css = "li { color: #0a0a0a } ";
    for (int i = 1 + r.next() % 6; i > 0; --i) {
        const std::string sel = make_selector(r);
        const uint8_t k = r.next();
        css += sel + " { " + fmt(declarations[k % 10], 1 + r.next() % 40) + " } ";
    }
    std::string list = "<ul id=u>";
    for (int i = 0, n = 1 + r.next() % 60; i < n; ++i) list += child_markup(r, i);
    list += "</ul>";
    page_text = "<html><head><style>" + css + "</style></head><body>" + list + "</body></html>";

    tool::handle<render::render_view> view = new render::render_view(html::sizei(300, 200));
    render::render_view& v = *view;
    v.on_size(v.size);
    v.load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page_text.data()), page_text.size()),
                tool::string("file:///fuzz/page.htm"));
    v.commit_update(false);
    html::document* d = v.doc();
    html::element* ul = d ? d->find_by_id(tool::wchars(u"u"), true, false) : nullptr;
    if (!ul) {
        v.stop();
        return 0;
    }
    compare_all(v, d, ul, "after the load");
    for (int step = 0; step < 8 && r.more(); ++step) {
        const uint8_t op = r.next();
        const int count = ul->children.size();
        switch (op % 6) {
        case 0: case 1: { // children appended
            tool::array<tool::handle<html::node>> more;
            for (int k = 1 + r.next() % 6; k > 0; --k) {
                const uint8_t b = r.next();
                tool::handle<html::element> e = new html::element(html::tag::symbol(tool::chars(tags[b % 8]), true));
                if (b & 0x40) e->atts.set(gool::name::symbol("x"), tool::wchars(u""));
                more.push(tool::handle<html::node>(e.get()));
            }
            ul->append_nodes(more.items(), &v);
            break;
        }
        case 2: { // one inserted at the front
            tool::array<tool::handle<html::node>> one;
            one.push(tool::handle<html::node>(new html::element(html::tag::symbol(tool::chars(tags[r.next() % 8]), true))));
            ul->insert_nodes(0, one.items(), &v);
            break;
        }
        case 3: // one removed
            if (count) ul->children[r.next() % count]->remove(true, &v);
            break;
        case 4: // one moved to the end
            if (count > 1) {
                tool::handle<html::node> c = ul->children[r.next() % count];
                c->remove(false, &v);
                tool::array<tool::handle<html::node>> one;
                one.push(c);
                ul->append_nodes(one.items(), &v);
            }
            break;
        case 5: // a class set
            if (count) {
                html::node* c = ul->children[r.next() % count].get();
                if (c->is_element())
                    static_cast<html::element*>(c)->set_attr(gool::name::symbol("class"), tool::wchars(u"a"), &v);
            }
            break;
        }
        v.commit_update(false);
        compare_all(v, d, ul, "after a change");
    }
    v.stop();
    return 0;
}
