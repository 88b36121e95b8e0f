#include "html/css/stock_styles.h"
#include <atomic>
#include "html/css/style_bag.h"
#include "html/css/style_def.h"
#include "html/css/style_parser.h"
#include "html/dom/document.h"
#include "html/dom/tag.h"
#include "html/view/media_vars.h"
#include "html/view/view.h"
#include "tool/mutex.h"
#include "tool/resources.h"

namespace html {

namespace {

// note: reached from the heap and never destroyed at exit, so that the
// stock document does not outlive the name tables its styles use during
// static destruction; destroy_stock_styles and final_release release it.
tool::handle<document>& stock_doc() {
    static auto* doc = new tool::handle<document>();
    return *doc;
}

// The stock document's bag once made: every cascade and every attribute
// change asks for it, and the lock is for making and replacing it.
std::atomic<style_bag*> stock_bag{nullptr};

tool::handle<document> new_stock_document(const tool::string& url) {
    tool::handle<document> d(new document(url, tag::HTML));
    d->stock = true;
    return d;
}

// Every stock rule, imported or appended, carries the one stock key, so
// that stock rules of equal specificity and level order by sequence alone:
// the imported base sheet's before the stock sheet's, a host's appended
// rules after both. Named sets nest only as deep as sheets write them.
void stamp_stock_key(style_bag* bag, int depth) {
    if (depth > 32) return;
    for (const tool::handle<style_def>& r : bag->rules)
        r->origin_key = stock_origin_key;
    bag->reorder();
    for (int i = 0; i < bag->named_sets.size(); ++i)
        stamp_stock_key(bag->named_sets[i].get(), depth + 1);
}

void parse_into(document* d, tool::chars utf8, const tool::string& url) {
    tool::ustring text(tool::bytes(reinterpret_cast<const unsigned char*>(utf8.start), utf8.length));
    style_parser p(tool::string(stock_origin_key), text.chars(), d, url, 1);
    (void)p.parse(tool::wchars(), false, d->get_style_bag());
    stamp_stock_key(d->get_style_bag(), 0);
}

} // namespace

style_bag* application::stock_styles() {
    if (style_bag* b = stock_bag.load(std::memory_order_acquire)) return b;
    tool::critical_section guard(tool::lock());
    tool::handle<document>& d = stock_doc();
    if (!d) {
        stock_style_resource r = get_stock_style_resource();
        tool::string url = tool::string("ostrel:") + tool::string(r.name);
        // Stored before parsing: a set of the sheet deriving from another
        // finds its parent in this same bag.
        d = new_stock_document(url);
        // It has no view: its media conditions read the defaults.
        d->media_vars_provider = &default_media_vars_provider;
        if (r.data.length == 0)
            debug_printf(nullptr, 2, 1, "no stock style sheet %s in the built-in resources\n",
                               url.c_str());
        else
            parse_into(d, tool::chars(reinterpret_cast<const char*>(r.data.start), r.data.length),
                       url);
    }
    stock_bag.store(d->get_style_bag(), std::memory_order_release);
    return d->get_style_bag();
}

void application::set_stock_styles(tool::chars text, bool append) {
    const tool::string url("ostrel:master.css");
    if (append) {
        (void)stock_styles();
        parse_into(stock_doc(), text, url);
        return;
    }
    tool::handle<document> d = new_stock_document(url);
    parse_into(d, text, url);
    stock_doc() = d;
    stock_bag.store(d->get_style_bag(), std::memory_order_release);
}

void application::destroy_stock_styles() {
    stock_bag.store(nullptr, std::memory_order_release);
    stock_doc() = nullptr;
}

document* application::stock_styles_doc() { return stock_doc().get(); }

void application::final_release() {
    destroy_stock_styles();
    init_symbols(false);
    gool::application::final_release();
}

} // namespace html
