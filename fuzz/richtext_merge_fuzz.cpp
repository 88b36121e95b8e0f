// Merging new markup into a rich text editor's content: the input up to
// its first form feed is loaded as the content, the rest is merged into it
// as one recorded step. The merge must end; undoing the step must give back
// the content as it was loaded, and redoing it the merged content.
// Failures print both versions and abort.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "html/behaviors/editing/action.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_raster_documents();
    if (size > max_input) return -1;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, '\f', size));
    const size_t first = split ? size_t(split - data) : size;
    const tool::bytes original(data, first);
    const tool::bytes merged = split ? tool::bytes(split + 1, size - first - 1) : tool::bytes(data, size);

    tool::handle<render::render_view> view = new render::render_view(html::sizei(200, 120));
    render::render_view& v = *view;
    v.on_size(v.size);
    static const char page[] = "<div id=e style='height:100px'></div>";
    v.load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page), sizeof page - 1),
                tool::string("file:///fuzz/page.htm"));
    v.commit_update(false);
    html::element* e = v.doc() ? v.doc()->find_by_id(tool::wchars(u"e"), true, false) : nullptr;
    tool::handle<html::behavior::richtext_ctl> ed = new html::behavior::richtext_ctl();
    if (e && e->attach_behavior(v, ed)) {
        ed->load_html(v, e, tool::string("file:///fuzz/a.htm"), original, tool::string());
        v.commit_update(false);
        const tool::array<char16_t> before = richtext_source_of(e);
        tool::handle<html::behavior::action> a = new html::behavior::range_action(ed, tool::wchars(u"merge"));
        ed->do_merge_html(v, e, a, tool::string("file:///fuzz/b.htm"), merged, tool::string(), nullptr);
        v.commit_update(false);
        const tool::array<char16_t> after = richtext_source_of(e);
        a->undo(v, ed);
        v.commit_update(false);
        if (!(richtext_source_of(e).items() == before.items())) {
            std::fprintf(stderr, "undo:\n%s\n%s\n", tool::string(before.items()).c_str(), tool::string(richtext_source_of(e).items()).c_str());
            std::abort();
        }
        a->redo(v, ed);
        v.commit_update(false);
        if (!(richtext_source_of(e).items() == after.items())) {
            std::fprintf(stderr, "redo:\n%s\n%s\n", tool::string(after.items()).c_str(), tool::string(richtext_source_of(e).items()).c_str());
            std::abort();
        }
    }
    v.stop();
    return 0;
}
