// The backdrop filter: what lies behind an element, repainted from its
// nearest isolating ancestor into a filtered layer over the element's box.
#include "gool/graphics.h"
#include "html/css/filter_v.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/paint/filter_graph.h"
#include "html/view/view.h"

namespace html {

namespace {

bool has_list(const filter_v& f) { return f.is_defined() && !f.is_none(); }

// Clears the graphics' backdrop flag however the repaint ends.
struct backdrop_flag {
    explicit backdrop_flag(gool::graphics* g) : g(g) { g->backdrop = true; }
    ~backdrop_flag() { g->backdrop = false; }
    backdrop_flag(const backdrop_flag&) = delete;
    backdrop_flag& operator=(const backdrop_flag&) = delete;
    gool::graphics* g;
};

} // namespace

void element::do_draw_backdrop(view& v, gool::graphics* g, const gool::geom::rect_t<int>& r, const filter_v& backdrop) {
    // Backdrops do not nest: one is being repainted already.
    if (g->backdrop) return;
    tool::handle<element> root(v.doc());
    for (element* a = layout_parent(v); a; a = a->layout_parent(v)) {
        const html::style* st = a->style.get();
        if (!st) break;
        if (style::has_opaque_background(*st)) {
            root = a;
            break;
        }
        if (st->opacity.is_defined() && st->opacity.val() == 0) return;
        if ((st->opacity.is_defined() && st->opacity.val() < 255) || has_list(st->filter) ||
            has_list(st->backdrop_filter)) {
            root = a;
            break;
        }
        root = a;
        if (a == a->layout_parent(v)) break;
    }
    if (!root) return;
    backdrop_flag flag(g);
    tool::handle<element> self(this);
    tool::handle<filter_v::list_t> list(backdrop.list);
    view* pv = &v;
    {
        gool::layer layer(g, gool::rectf(r), 255, [pv, self, list](gool::filter_graph_builder* b) {
            filter_v f;
            f.list = list;
            return produce_filter_graph(*pv, self.get(), f, b, true);
        });
        // Only what lies under the box is repainted.
        gool::graphics_state_restorer clip(g, r);
        root->draw(v, g, root->view_pos(v), true);
    }
}

} // namespace html
