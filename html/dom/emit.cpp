// HTML serialisation of nodes and attributes.
#include "gool/name.h"
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/ostream.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/dom/trust.h"

namespace html {

namespace {
// Null means the character is written as it stands. The no-break space gets an entity so that it
// stays distinct from a plain space in the markup.
const char* entity_of(char16_t c) {
    switch (c) {
    case u'"':
        return "&quot;";
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case 0xA0:
        return "&nbsp;";
    default:
        return nullptr;
    }
}

// The flag is set by the escaping_scope of the element being written, so the same text node may
// come out raw or escaped depending on its parent.
void write_text(ostream& os, tool::wchars s) {
    if (os.escaping)
        os.xwrite(s);
    else
        os.write(s);
}

void write_name(ostream& os, const tool::string& name) { os.write(name.chars()); }
} // namespace

void ostream::xwrite(tool::wchars s) {
    // Start of the stretch not yet written. For a<b the entity is found at i = 1: "a" is written,
    // then &lt;, run becomes 2, and the tail "b" follows after the loop.
    size_t run = 0;
    for (size_t i = 0; i < s.length; ++i)
        if (const char* e = entity_of(s[i])) {
            if (i > run) write(s.sub(run, i));
            write(tool::chars(e));
            run = i + 1;
        }
    if (s.length > run) write(s.sub(run));
}

void attribute_bag::emit(ostream& os) const {
    escaping_scope on(os, true);
    for (const item& it : items) {
        os.write(tool::chars(" "));
        write_name(os, name_of(it));
        // An attribute with an empty value is written as its bare name, without an equals sign or
        // quotes.
        if (it.value.is_empty()) continue;
        os.write(tool::chars("=\""));
        // Escaping turns a double quote inside the value into &quot;, so it cannot close the value
        // early.
        os.xwrite(it.value.chars());
        os.write(tool::chars("\""));
    }
}

// Values of the other bag win over those already here. It is walked from the back, so names new to
// this bag are added in reverse order.
void attribute_bag::merge(const attribute_bag& other) {
    bool class_changed = false;
    for (int k = other.items.size(); k-- > 0;) {
        const item& it = other.items[k];
        // An item without a spelling is known by its symbol; one with a spelling has to be looked
        // up by its text.
        int i = it.spelling.is_empty() ? find(it.name) : find_unlisted(it.spelling.chars());
        if (i >= 0) {
            items[i].value = it.value;
        } else {
            items.push(it);
            if (name_of(it)[0] == '@') ++at_names;
        }
        class_changed |= symbol_id(it.name) == ATTR_CLASS && it.spelling.is_empty();
    }
    // Done once after the loop, because the class words are derived from the final class value.
    if (class_changed) split_class_words();
    version = 0;
}

void text::emit(ostream& os, emit_ctx* ctx) const {
    if (is_caret_place()) return;
    tool::wchars s = characters.items();
    // Without a context, or when neither edge lies in this node, the text goes out in one piece.
    bool is_start = ctx && ctx->start.node.get() == this;
    bool is_end = ctx && ctx->end.node.get() == this;
    if (!is_start && !is_end) {
        write_text(os, s);
        return;
    }
    // Written in runs between the selection's edges, so that a surrogate
    // pair never reaches the stream in halves. At one position the end runs
    // before the start.
    int run = 0, n = int(s.length);
    auto flush = [&](int to) {
        if (to > run) write_text(os, s.sub(size_t(run), size_t(to)));
        run = to;
    };
    // An edge sits before character i, or after it when after is set. With "abcd", a start at 1
    // before and an end at 2 after, "a" is written, on_start runs, "bc" is written, on_end runs,
    // and the last flush writes "d".
    auto edge = [&](int i, bool after) {
        bool end_here = is_end && ctx->end.pos == i && ctx->end.after == after;
        bool start_here = is_start && ctx->start.pos == i && ctx->start.after == after;
        if (!end_here && !start_here) return;
        // The text ahead of the edge must be in the stream before a callback runs, since the
        // callback marks the place reached so far.
        flush(after ? i + 1 : i);
        if (end_here) ctx->on_end();
        if (start_here) ctx->on_start();
    };
    for (int i = 0; i < n; ++i) {
        edge(i, false);
        edge(i, true);
    }
    flush(n);
}

void comment::emit(ostream& os, emit_ctx* ctx) const {
    os.write(tool::chars("<!--"));
    // Escaped whatever the stream's current setting: a --> in the text comes out as --&gt; and
    // does not end the comment.
    os.xwrite(characters.items());
    os.write(tool::chars("-->"));
}

void element::emit(ostream& os, emit_ctx* ctx) const {
    if (ctx) {
        bookmark at = start_pos();
        if (at == ctx->start) ctx->on_start();
        if (at == ctx->end) ctx->on_end();
    }
    // Synthetic and anonymous elements have no markup of their own, so just their children appear.
    if ((state & STATE_SYNTHETIC) || (flags & ANONYMOUS))
        emit_content(os, ctx);
    else if (emit_head(os, ctx)) {
        emit_content(os, ctx);
        emit_tail(os, ctx);
    }
    if (ctx) {
        bookmark at = end_pos();
        if (at == ctx->start) ctx->on_start();
        if (at == ctx->end) ctx->on_end();
    }
}

// Answers whether content and an end tag should follow; a tag with the empty parsing model is
// closed at once, as in <br/>.
bool element::emit_head(ostream& os, emit_ctx* ctx) const {
    os.write(tool::chars("<"));
    write_name(os, tag::symbol_name(tag));
    atts.emit(os);
    bool is_void = tag::parsing_model(tag) == tag::PMODEL_EMPTY;
    os.write(tool::chars(is_void ? "/>" : ">"));
    return !is_void;
}

void element::emit_content(ostream& os, emit_ctx* ctx) const {
    // Text directly inside a CDATA element is written raw, since entities are not decoded there on
    // parsing. A nested element sets its own scope.
    escaping_scope scope(os, tag::parsing_model(tag) != tag::PMODEL_CDATA);
    for (const tool::handle<node>& c : children)
        if (shows_child(this, c)) c->emit(os, ctx);
}

void element::emit_tail(ostream& os, emit_ctx* ctx) const {
    os.write(tool::chars("</"));
    write_name(os, tag::symbol_name(tag));
    os.write(tool::chars(">"));
}

void emit_element_start(const element* el, const element* stop, ostream& os) {
    if (!el || el == stop || el->is_document()) return;
    // The recursion writes the outermost ancestor first; stop itself is left out. For a p in a
    // body in an html element, with stop at html, this gives <body><p>, and emit_element_end gives
    // </p></body>.
    emit_element_start(el->parent.ptr(), stop, os);
    el->emit_head(os, nullptr);
}

void emit_element_end(const element* el, const element* stop, ostream& os) {
    for (; el && el != stop && !el->is_document(); el = el->parent.ptr())
        el->emit_tail(os, nullptr);
}

} // namespace html
