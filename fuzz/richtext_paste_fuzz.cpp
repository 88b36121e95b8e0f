// Pasting HTML into a rich text editor: the first byte picks the caret's
// place in a fixed document, the second how far the selection reaches from
// there, the rest is the pasted markup. Whatever the markup, the paste must
// end without a fault, and undoing its step must give back the content as it
// was. Failures print both versions and abort.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "html/behaviors/richtext.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/ostreams.h"
#include "render_view.h"
#include "richtext_source.h"
#include "tool/debug.h"
#include "xgl/application.h"
#include "raster_documents.h"

namespace {

constexpr size_t max_input = 16 * 1024;

const char content[] = "<p>one <b>two</b> three</p><ul><li>item</li><li></li></ul>"
                       "<table><tr><td>a</td><td>b</td></tr></table><p>end</p>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_raster_documents();
    if (size < 2 || size > max_input) return -1;
    tool::handle<render::render_view> view = new render::render_view(html::sizei(300, 200));
    render::render_view& v = *view;
    v.on_size(v.size);
    static const char page[] = "<div id=e style='height:180px'></div>";
    v.load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page), sizeof page - 1),
                tool::string("file:///fuzz/page.htm"));
    v.commit_update(false);
    html::element* e = v.doc() ? v.doc()->find_by_id(tool::wchars(u"e"), true, false) : nullptr;
    tool::handle<html::behavior::richtext_ctl> ed = new html::behavior::richtext_ctl();
    if (e && e->attach_behavior(v, ed)) {
        ed->load_html(v, e, tool::string("file:///fuzz/a.htm"),
                      tool::bytes(reinterpret_cast<const unsigned char*>(content), sizeof content - 1), tool::string());
        v.commit_update(false);
        html::bookmark caret, anchor;
        if (html::element* root = ed->editing_root()) {
            root->advance(v, caret, html::ADVANCE_FIRST, html::pointi());
            for (int i = data[0] % 40; i > 0 && caret.valid(); --i)
                if (!ed->advance_forward(v, caret)) break;
            anchor = caret;
            for (int i = data[1] % 8; i > 0 && caret.valid(); --i)
                if (!ed->advance_forward(v, caret)) break;
        }
        ed->select(v, caret, anchor);
        const tool::array<char16_t> before = richtext_source_of(e);
        const int steps = ed->undo_stack.size();
        const bool done = ed->insert_html(v, tool::bytes(data + 2, size - 2), html::bookmark(), nullptr);
        v.commit_update(false);
        if (done && ed->undo_stack.size() == steps + 1) {
            ed->undo(v);
            v.commit_update(false);
        }
        if (!(richtext_source_of(e).items() == before.items())) {
            std::fprintf(stderr, "undo:\n%s\n%s\n", tool::string(before.items()).c_str(),
                         tool::string(richtext_source_of(e).items()).c_str());
            std::abort();
        }
        e->detach_behavior(v, ed);
    }
    v.stop();
    return 0;
}
