// Markup to tree and back: the input is parsed as a whole document by a view
// that serves one include (which includes itself), written back as HTML,
// inserted as a fragment at a place the input picks, and read as text.
#include <cstdint>
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/insert_html.h"
#include "html/dom/markup_istream.h"
#include "html/dom/tag.h"
#include "html/view/ostreams.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/debug.h"
#include "../bench/html/quiet_view.h"

namespace {
// Apart from fetch_request_data, the overrides are fixed answers: notifications do nothing,
// mutation requests and media queries get true, and no popup has an anchor.
class fuzz_view : public html_bench::quiet_view {
public:
    void add_to_update(html::element*, html::STYLE_CHANGE_TYPE) override {}
    bool mutator_rq(html::element*, unsigned) override { return true; }
    void on_content_change(html::element*, unsigned) override {}
    void drop_styles(html::element*) override {}
    void on_element_removing(html::element*) override {}
    void close_popup_tree(html::element*) override {}
    html::element* popup_anchor(html::element*) override { return nullptr; }
    bool has_mutation_scope() const override { return false; }
    // Serves one exact URL and returns false for any other, doc.htm included. No depth is counted
    // here, so ending the self-include is left to the caller.
    bool fetch_request_data(html::request* rq, bool) override {
        if (!(rq->url == "file:///fuzz/inc.htm")) return false;
        static const char inc[] = "<p>in<include src=inc.htm /></p><include src=doc.htm />";
        // The length leaves out the literal's terminating NUL, so the parser sees markup only.
        rq->data.push(reinterpret_cast<const unsigned char*>(inc), sizeof inc - 1);
        return true;
    }
    bool eval_media_query(html::document*, tool::eval::conduit*) override { return true; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initializer runs once per process, before the first parse, not for each input.
    static const bool ready = [] {
        html::init_symbols(true);
        tool::setup_debug_output(nullptr, nullptr);
        return true;
    }();
    (void)ready;
    tool::handle<fuzz_view> v(new fuzz_view());
    tool::bytes bytes(data, size);
    tool::string url("file:///fuzz/doc.htm");
    tool::handle<html::document> doc = html::load_html(v, bytes, url);

    html::ostream_8 out;
    doc->emit(out, nullptr);
    tool::ustring text = doc->get_text(*v);

    tool::handle<html::element> target = doc->first_element();
    // Input without any element leaves no first child, so the document itself becomes the target.
    if (!target) target = doc.get();
    html::istream fragment(url, bytes);
    // The input's length, not its content, picks the place. Since 3 divides 6, only six pairs
    // occur: size 10 gives 4 and 1.
    html::insert_html(v, fragment, doc, target, html::SE_TYPE(size % 6), int(size % 3));
    doc->emit(out, nullptr);
    // Runs while both handles still hold their objects; doc is then released before v.
    doc->clear(v);
    return 0;
}
