#include "html/dom/dom_builder.h"
#include "tool/heap_pages.h"
#include "html/dom/document.h"
#include "html/dom/markup_istream.h"
#include "html/dom/side_data.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/user_exit.h"
#include "html/view/view.h"
#include "tool/environment.h"

namespace html {

namespace {
// Text this long or longer is cut into `text` elements of at most
// max_text_node units, each ending after a full stop where there is one.
constexpr size_t max_text_node = 32767;
// At most this many cut-off formatting elements wait to be reopened (the
// innermost ones): every reopening makes new elements, and markup that cuts
// off and reopens a long chain over and over would otherwise multiply its
// size many times over.
constexpr int max_formatting = 16;

bool is_space(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_blank(tool::wchars s) {
    for (char16_t c : s)
        if (!is_space(c)) return false;
    return true;
}
} // namespace

dom_builder::dom_builder(view* v, istream& in, document* d, element* c)
    : doc(d), container(c), current(c), pview(v), input(in), reader(in, d, v) {}

void dom_builder::run() {
    markup_reader::event_type ev;
    while (stopped == outside_stop::none && reader.next(ev)) {
        handle(ev);
        // A huge markup holds the window while it is parsed: once the user
        // wants out (a close, a signal), the rest is dropped.
        if (pview && long_work_cut(pview)) {
            debug_printf(pview, 0, 1, "markup dropped from (%s(%d)) on: the window closes\n", input.url.c_str(),
                         input.line);
            break;
        }
    }
}

void dom_builder::handle(markup_reader::event_type ev) {
    switch (ev) {
    case markup_reader::EV_HEAD:
        line = reader.head_line;
        on_tag(reader.tag, std::move(reader.atts), reader.empty, reader.sel_start, reader.sel_end);
        break;
    case markup_reader::EV_TAIL:
        on_tail(reader.tag, reader.sel_start, reader.sel_end);
        break;
    case markup_reader::EV_TEXT:
        on_text(reader.text, reader.text_start, reader.text_end);
        break;
    case markup_reader::EV_COMMENT:
        on_comment(reader.text);
        break;
    }
}

bool dom_builder::add(tool::handle<node> n) {
    // At the depth limit (element::max_depth) a new element goes in beside
    // the deepest open element rather than inside it; one that not even the
    // container can take is dropped, and what it would hold goes on in the
    // container. Markup from outside stops there instead.
    if (outside && n->is_element() && ++elements_made > max_outside_elements) {
        stopped = outside_stop::too_many_elements;
        return false;
    }
    if (current->too_deep_for(n)) {
        if (outside) {
            stopped = outside_stop::too_deep;
            return false;
        }
        if (!too_deep)
            debug_printf(pview, 0, 1, "<%s> element is nested too deeply at (%s(%d))\n",
                         tag::symbol_name(static_cast<element*>(n.get())->tag).c_str(), input.url.c_str(),
                         input.line);
        too_deep = true;
        if (current == container) return false;
        current = current->parent.get();
    }
    if (at_insertion_point())
        return current->insert(insert_index++, n, nullptr);
    if (!n->parent.ptr() && !n->is_fragment() && !current->is_detached_element()) {
        current->append_new(std::move(n));
        return true;
    }
    return current->append(n, nullptr);
}

void dom_builder::open(element* e) {
    if (add(e)) current = e;
}

element* dom_builder::open_implied(unsigned t) {
    tool::handle<element> e(new element(t));
    open(e);
    return e;
}

void dom_builder::reopen_formatting() {
    // The last pushed is the outermost of the elements cut off. Markup from
    // outside gets no more reopened elements than it has tags: a chain
    // cut off by every paragraph would make many times as many elements
    // as the markup holds.
    while (!formatting.is_empty()) {
        tool::handle<element> f = formatting.remove(formatting.size() - 1);
        if (outside && ++reopened > tags_read) {
            formatting.clear();
            break;
        }
        open(f->clone_element(false, true));
    }
}

void dom_builder::on_tag(unsigned t, attribute_bag&& atts, bool empty, bool start_marker,
                         bool end_marker) {
    t = symbol_id(t);
    ++tags_read;
    if (t == tag::INCLUDE) {
        on_include(atts, empty);
        return;
    }
    tag::TAG_TYPE type = tag::type(t);
    if (!formatting.is_empty() && (type == tag::TAG_INLINE_BLOCK || type == tag::TAG_INLINE)) {
        reopen_formatting();
    } else if (type >= tag::TAG_TABLE_BODY && type <= tag::TAG_TABLE_CELL) {
        repair_table(type);
    }

    tool::handle<element> e(new element(t));
    // Most elements keep their one or two attributes for good: one block of
    // their exact size each, while the reader keeps its own for the next tag.
    e->atts.take_exact(atts);
    if (t == tag::META && !got_meta(e)) return;
    // Nodes that go in at the insertion point skip the content models; the
    // check may close elements and so reach that point itself.
    if (!at_insertion_point() && !check_state(t)) return;
    open(e);
    if (start_marker) start = e->start_pos();
    if (end_marker) end = e->start_pos();
}

void dom_builder::repair_table(tag::TAG_TYPE type) {
    auto current_type = [this] { return tag::type(current->tag_id()); };
    // An open cell ends at the next cell, and a cell or row at the next row
    // or row group ("<tr><td>1<tr><td>2" gives two rows), rather than
    // holding a new table structure.
    if (current_type() == tag::TAG_TABLE_CELL) on_tail(current->tag_id(), false, false);
    if (type != tag::TAG_TABLE_CELL && current_type() == tag::TAG_TABLE_ROW)
        on_tail(current->tag_id(), false, false);
    tag::TAG_TYPE ct = current_type();
    switch (type) {
    case tag::TAG_TABLE_CELL:
        if (ct == tag::TAG_TABLE_ROW) break;
        if (ct != tag::TAG_TABLE && ct != tag::TAG_TABLE_BODY) open_implied(tag::TABLE);
        open_implied(tag::TR);
        break;
    case tag::TAG_TABLE_ROW:
        if (ct != tag::TAG_TABLE_BODY) open_implied(tag::TBODY)->state |= element::STATE_IMPLIED;
        break;
    default: // a row group; an open one is closed by the content model
        if (ct != tag::TAG_TABLE && ct != tag::TAG_TABLE_BODY) open_implied(tag::TABLE);
        break;
    }
}

void dom_builder::on_tail(unsigned t, bool start_marker, bool end_marker) {
    t = symbol_id(t);
    if (start_marker) start = current->end_pos();
    if (end_marker) end = current->end_pos();
    int stacked = formatting.size();
    element* e = current;
    for (; e && e != container; e = e->parent.ptr()) {
        if (e->tag_id() == t) break;
        if (tag::type(e->tag_id()) == tag::TAG_INLINE && formatting.size() < max_formatting)
            formatting.push(tool::handle<element>(e));
    }
    if (e && e != container) {
        element* p = e->parent.ptr();
        current = p ? p : container.get();
        after_close(e);
        return;
    }
    // A stray end tag closes nothing, so nothing is cut off either; it only
    // drops a pending formatting element of its tag ("<p><b>x</p></b>y":
    // the b does not come back around y).
    formatting.size(stacked);
    for (int i = formatting.size(); i-- > 0;)
        if (formatting[i]->tag_id() == t) {
            formatting.remove(i);
            break;
        }
}

void dom_builder::after_close(element* e) {
    if (!pview) return;
    switch (e->tag_id()) {
    case tag::SCRIPT:
        e->line_no(line);
        break;
    case tag::LINK:
        if (!(e->atts.get(ATTR_REL) == tool::wchars(u"stylesheet"))) break;
        [[fallthrough]];
    case tag::STYLE:
        if (!doc) break;
        e->sequential_id(doc->next_style_key());
        e->line_no(line);
        doc->handle_style(e);
        break;
    default:
        break;
    }
}

void dom_builder::on_text(tool::wchars s, int start_pos, int end_pos) {
    // The content of a raw-text element (script, style, textarea ...) is not
    // markup: cut-off formatting waits for the text after it.
    bool raw_text = tag::parsing_model(current->tag_id()) == tag::PMODEL_CDATA;
    if (!formatting.is_empty() && !raw_text && !is_blank(s)) reopen_formatting();
    unsigned ct = current->tag_id();
    if (ct == tag::PLAINTEXT || ct == tag::TERMINAL) {
        tool::wchars rest = s, ln;
        for (bool first = true; tool::chopline(rest, ln); first = false) {
            if (first && is_blank(ln)) continue;
            add_text_element(ln);
        }
        return;
    }
    if (s.length > max_text_node) {
        add_long_text(s);
        return;
    }
    tool::handle<node> t(new text(s));
    if (at_insertion_point())
        add(t);
    else if (!fix_text_containment(t))
        current->append(t, nullptr);
    // A marker at or past the end stands after the last unit, for the start
    // as for the end of a selection.
    int last = s.length ? int(s.length) - 1 : 0;
    auto place = [&](int pos, bookmark& b) {
        if (pos == markup_reader::no_pos) return;
        bool after = s.length && pos > last;
        b = bookmark(t, pos < 0 ? 0 : pos > last ? last : pos, after);
    };
    place(start_pos, start);
    place(end_pos, end);
}

void dom_builder::add_long_text(tool::wchars s) {
    tool::wchars piece;
    while (tool::choptext(s, piece, unsigned(max_text_node))) add_text_element(piece);
}

void dom_builder::add_text_element(tool::wchars s) {
    tool::handle<node> t(new text(s));
    tool::handle<element> e(new element(tag::TEXT));
    e->append(t, nullptr);
    // Where no element fits any more the text goes in by itself.
    if (!add(e.get())) add(t);
}

void dom_builder::on_comment(tool::wchars s) { add(tool::handle<node>(new comment(s))); }

void dom_builder::skip_until_end_of(unsigned t) {
    t = symbol_id(t);
    int depth = 0;
    markup_reader::event_type ev;
    while (reader.next(ev)) {
        if (ev == markup_reader::EV_HEAD && reader.tag == t)
            ++depth;
        else if (ev == markup_reader::EV_TAIL && reader.tag == t && depth-- == 0)
            return;
    }
}

namespace {
parse_result parse_with(dom_builder& b, view* v, istream& in, document* doc, bookmark* start, bookmark* end) {
    // Such a document holds a few hundred bytes for each byte of markup.
    constexpr size_t large_markup = size_t(256) << 10, held_per_byte = 256;
    if (in.size() >= large_markup && !doc->holds_large_heap && !doc->parent.ptr()) {
        doc->holds_large_heap = true;
        tool::hold_large_heap(in.size() * held_per_byte);
    }
    parse_result r;
    // The prologue: blank text, end tags and comments before the first
    // content are dropped; <html> gives its attributes to the document.
    markup_reader::event_type ev;
    bool content = false;
    while (!content && b.reader.next(ev)) {
        if (ev == markup_reader::EV_TEXT) {
            content = !is_blank(b.reader.text);
        } else if (ev == markup_reader::EV_HEAD) {
            unsigned t = b.reader.tag;
            if (t == tag::HTML || (t == tag::SVG && doc->is_svg_document())) {
                doc->atts = b.reader.atts;
                doc->clear_style();
                r.explicit_root = true;
                // The rest of an SVG file is UTF-8, unless it is UTF-16 by
                // its byte-order mark (or its leading zero byte).
                if (t == tag::SVG && in.code_page != istream::CP_UTF16) {
                    in.code_page = istream::CP_UTF8;
                    in.decoder = get_char_utf8;
                }
            } else if (t == tag::INCLUDE) {
                b.line = b.reader.head_line;
                b.on_include(b.reader.atts, b.reader.empty);
            } else {
                content = true;
            }
        }
    }
    if (content) {
        b.handle(ev);
        b.run();
    }
    if (v) v->add_to_update(doc, CHANGE_MODEL);
    if (start && end) {
        *start = b.start;
        *end = b.end;
    }
    if (v) v->on_document_parsed(doc);
    if (r.explicit_root)
        r.nodes.push(tool::handle<node>(doc));
    else
        r.nodes = doc->children;
    return r;
}
} // namespace

parse_result parse_html(view* v, istream& in, document* doc, bookmark* start, bookmark* end) {
    dom_builder b(v, in, doc, doc);
    return parse_with(b, v, in, doc, start, end);
}

outside_stop parse_outside_html(istream& in, document* doc) {
    dom_builder b(nullptr, in, doc, doc);
    b.outside = true;
    parse_with(b, nullptr, in, doc, nullptr, nullptr);
    return b.stopped;
}

tool::handle<document> load_html(view* v, tool::bytes data, const tool::string& url) {
    tool::handle<document> d(new document(url));
    if (v) d->pview(v);
    istream in(url, data);
    parse_html(v, in, d, nullptr, nullptr);
    return d;
}

} // namespace html
