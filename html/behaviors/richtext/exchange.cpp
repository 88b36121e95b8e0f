// Content coming into the rich text editor and going out of it: cut and
// paste through the system clipboard, HTML fragments and images inserted as
// one undoable step, and drops of dragged content.
#include <utility>
#include "gool/image.h"
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/inert_content.h"
#include "html/dom/iterators.h"
#include "html/dom/markup_istream.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/clipboard.h"
#include "html/view/event.h"
#include "html/view/view.h"
#include "tool/error.h"
#include "tool/wildcard.h"

namespace html::behavior {

namespace {

enum : int { X_ENTER = 0, X_LEAVE = 1, X_OVER = 2, X_DROP = 3, X_ACCEPT = 7 };
enum : uint32_t { MODE_MOVE = 2 };
enum : int { PASTE_IMAGE_EVENT = 141, PASTE_HTML_EVENT = 143 };
// What paste takes: text, HTML and images.
constexpr uint32_t PASTE_FORMATS = clipboard::cf_text | clipboard::cf_html | clipboard::cf_image;

// A paste or drop of HTML makes a few hundred bytes of tree for each byte:
// past this many bytes (or characters of text) it is refused.
constexpr size_t MAX_PASTED = size_t(16) << 20;

// At most this many steps are counted between a selection and a drop point
// after it: a bound on the walk, far above any real document.
constexpr int MAX_STEPS = 1 << 24;

// Positions in document order from `from` up to `to`; 0 when `to` does not lie after `from`.
int steps_between(const bookmark& from, const bookmark& to) {
    if (!(from < to)) return 0;
    bookmark b = from;
    char16_t ch = 0;
    int n = 0;
    while (n < MAX_STEPS && b < to && b.node && b.node->advance_forward(b, ch)) ++n;
    return n;
}

void advance_steps(bookmark& b, int n) {
    char16_t ch = 0;
    while (n-- > 0 && b.node && b.node->advance_forward(b, ch)) {
    }
}

// Detaches the nodes from the scratch document, the last first: siblings
// after a removed node are renumbered, and there are none then.
void take_out(const node_handles& nodes) {
    for (int i = nodes.size(); i-- > 0;) nodes[i]->remove(true, nullptr);
}

// The gap just after the node in its parent, by the node's index when asked
// (layout may put nodes of its own in between meanwhile).
bookmark after_node(node* n) {
    element* p = n->parent_element();
    return p ? bookmark(p, child_index(n), true) : bookmark();
}

// Splits the tree at the position up to the container and puts the nodes
// into the container there; the position goes after them. Answers the last.
node* insert_split(view& v, editing_ctx* ctx, action* a, bookmark& at, element* container,
                   tool::slice<tool::handle<node>> nodes) {
    if (!container) throw tool::error("pbc");
    bool split = false;
    bookmark tracked = at;
    split_at(v, ctx, a, at, container, true, split, tracked);
    if (!at.valid() || !at.node->is_element()) throw tool::error("bm.valid() && bm.node->is_element()");
    insert_nodes::exec(v, ctx, a, static_cast<element*>(at.node.get()), at.caret_index(), nodes);
    at = after_node(nodes.last());
    return nodes.last();
}

// --- cleaning content from outside

// Elements that run, load or restyle something by being in a document: they
// go with all they hold.
bool is_active_element(const element* e);

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The text lower-cased without white space or control characters, which a
// reader skips inside a scheme ("java\tscript:" is "javascript:").
tool::array<char16_t> squeezed(tool::wchars s) {
    tool::array<char16_t> out;
    for (char16_t c : s)
        if (c > u' ') out.push(lower(c));
    return out;
}

// An SVG animation (set, animate...) that changes a handler, a link or a
// style: it would put back what cleaning took out.
bool is_active_animation(const element* e) {
    auto id = [](const char* name) { return tag::symbol(tool::chars(name), true); };
    static const unsigned animations[] = {id("set"), id("animate"), id("animatetransform"), id("animatemotion")};
    bool animation = false;
    for (unsigned t : animations) animation = animation || e->tag_id() == t;
    if (!animation) return false;
    for (const attribute_bag::item& it : e->atts.items) {
        const tool::string attr = attribute_bag::name_of(it);
        const tool::array<char16_t> lowered = squeezed(tool::ustring(attr).chars());
        if (!(lowered.items() == tool::wchars(u"attributename"))) continue;
        const tool::array<char16_t> name = squeezed(it.value.chars());
        const tool::wchars n = name.items();
        if (n.starts_with(tool::wchars(u"on")) || n.index_of(tool::wchars(u"href")) >= 0 ||
            n == tool::wchars(u"style") || n == tool::wchars(u"src"))
            return true;
    }
    return false;
}

bool is_active_element(const element* e) {
    if (is_active_animation(e)) return true;
    switch (e->tag_id()) {
    case tag::SCRIPT:
    case tag::STYLE:
    case tag::META:
    case tag::LINK:
    case tag::IFRAME:
    case tag::FRAME:
    case tag::INCLUDE: return true;
    default: break;
    }
    auto id = [](const char* name) { return tag::symbol(tool::chars(name), true); };
    static const unsigned more[] = {id("base"),     id("object"), id("param"),  id("embed"),
                                    id("applet"),   id("frameset"), id("component"), id("reactor")};
    for (unsigned t : more)
        if (e->tag_id() == t) return true;
    return false;
}

bool is_script_url(tool::wchars t) {
    return t.starts_with(tool::wchars(u"javascript:")) || t.starts_with(tool::wchars(u"vbscript:"));
}

// A declaration that attaches a behaviour or a script (behavior, prototype,
// aspect) or names a script URL; one with an escape too, as it could spell
// either.
bool is_active_declaration(tool::wchars decl) {
    const tool::array<char16_t> d = squeezed(decl);
    const tool::wchars t = d.items();
    const int colon = t.index_of(u':');
    const tool::wchars name = colon < 0 ? t : t.sub(0, size_t(colon));
    return name == tool::wchars(u"behavior") || name == tool::wchars(u"prototype") ||
           name == tool::wchars(u"aspect") || t.index_of(tool::wchars(u"javascript:")) >= 0 ||
           t.index_of(tool::wchars(u"vbscript:")) >= 0 || t.index_of(tool::wchars(u"expression(")) >= 0 ||
           t.index_of(u'\\') >= 0;
}

// A data: URL of anything but a raster image: HTML or SVG in it would run.
bool is_active_data_url(tool::wchars t) {
    if (!t.starts_with(tool::wchars(u"data:"))) return false;
    return !t.starts_with(tool::wchars(u"data:image/")) || t.starts_with(tool::wchars(u"data:image/svg"));
}

// Steps the quote state of a declaration scan over `c`: true when `c` opens,
// closes or stands inside a quoted string.
bool quoted(char16_t c, char16_t& quote) {
    if (quote) {
        if (c == quote) quote = 0;
        return true;
    }
    if (c != u'"' && c != u'\'') return false;
    quote = c;
    return true;
}

// The text without its comments (outside quotes): a declaration after one
// ("color:red;/**/behavior:frame") is classified by what it says.
tool::array<char16_t> without_comments(tool::wchars style) {
    tool::array<char16_t> out;
    char16_t quote = 0;
    for (size_t i = 0; i < style.length; ++i) {
        const char16_t c = style[i];
        if (quoted(c, quote)) {
        } else if (c == u'/' && i + 1 < style.length && style[i + 1] == u'*') {
            size_t end = i + 2;
            while (end + 1 < style.length && !(style[end] == u'*' && style[end + 1] == u'/')) ++end;
            i = end + 1; // an open comment runs to the end
            continue;
        }
        out.push(c);
    }
    return out;
}

// The style attribute's declarations less the active ones.
tool::ustring harmless_style(tool::wchars text) {
    const tool::array<char16_t> plain = without_comments(text);
    const tool::wchars style = plain.items();
    tool::array<char16_t> out;
    auto take = [&](tool::wchars decl) {
        if (squeezed(decl).is_empty() || is_active_declaration(decl)) return;
        if (!out.is_empty()) out.push(u';');
        out.push(decl);
    };
    // A declaration ends at a semicolon outside quotes and brackets.
    size_t from = 0;
    int depth = 0;
    char16_t quote = 0;
    for (size_t i = 0; i < style.length; ++i) {
        const char16_t c = style[i];
        if (quoted(c, quote)) {
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth) --depth;
        } else if (c == u';' && depth == 0) {
            take(style.sub(from, i));
            from = i + 1;
        }
    }
    if (from < style.length) take(style.sub(from));
    return tool::ustring(out.items());
}

void clean_attributes(element* e) {
    attribute_bag& atts = e->atts;
    for (int i = atts.size(); i-- > 0;) {
        const attribute_bag::item& it = atts.items[i];
        const tool::string name = attribute_bag::name_of(it);
        const tool::chars n = name.chars();
        const tool::array<char16_t> squeezed_value = squeezed(it.value.chars());
        const tool::wchars value = squeezed_value.items();
        // Handlers (onclick, onload ...), style sets loaded from a URL, any
        // URL that is a script, and data: URLs other than images.
        if ((n.length > 2 && (n[0] == 'o' || n[0] == 'O') && (n[1] == 'n' || n[1] == 'N')) ||
            symbol_id(it.name) == ATTR_STYLESET || is_script_url(value) || is_active_data_url(value)) {
            atts.remove_at(i);
            continue;
        }
        if (symbol_id(it.name) == ATTR_STYLE) {
            const tool::ustring kept = harmless_style(it.value.chars());
            if (kept.is_empty())
                atts.remove_at(i);
            else if (!(kept == it.value))
                atts.set(ATTR_STYLE, kept.chars());
        }
    }
}

// Takes the children for which `drop` holds out of every element of the
// tree, in one pass over each child list however many go; `visit` sees each
// element that stays, the root first.
template <class Drop, class Visit> void prune_tree(element* root, Drop drop, Visit visit) {
    // An explicit stack: content from outside may nest as deep as the tree allows.
    tool::array<element*> todo;
    todo.push(root);
    node_handles kept;
    while (!todo.is_empty()) {
        element* e = todo.remove(todo.size() - 1);
        visit(e);
        bool any = false;
        for (const tool::handle<node>& c : e->children) any = any || drop(c.get());
        if (any) {
            kept.clear();
            for (const tool::handle<node>& c : e->children)
                if (!drop(c.get())) kept.push(c);
            e->remove_nodes(0, e->children.size(), nullptr);
            for (const tool::handle<node>& c : kept) e->append_new(c);
        }
        for (const tool::handle<node>& c : e->children)
            if (c->is_element()) todo.push(static_cast<element*>(c.get()));
    }
}

// Takes out of the tree under the root what would run, load or restyle
// something once the content is in a document: active elements with all
// they hold, handler attributes, script URLs, style sets and the style
// declarations that attach behaviours.
void clean_outside_content(element* root) {
    prune_tree(
        root, [](node* n) { return n->is_element() && is_active_element(static_cast<element*>(n)); },
        clean_attributes);
}

bool is_fragment_marker(const node* n) {
    if (!n->is_comment()) return false;
    const tool::wchars t = n->chars();
    return tool::wildcard_match(t, u"*StartFragment*") == 0 || tool::wildcard_match(t, u"*EndFragment*") == 0;
}

} // namespace

// --- finding the fragment

bool get_fragment_positions(view& v, document* d, bookmark& start, bookmark& end) {
    if (!d) return false;
    tool::handle<node> first, second, early_end;
    element* body = nullptr;
    for (node* n = d; n; n = node_iterator::step_forward(n, d)) {
        if (n->is_element() && static_cast<element*>(n)->tag_id() == tag::BODY) body = static_cast<element*>(n);
        if (!n->is_comment()) continue;
        const tool::wchars t = n->chars();
        if (tool::wildcard_match(t, u"*StartFragment*") == 0) {
            if (early_end) {
                // An end marker came first: the two stand in document order.
                first = early_end;
                second = n;
                break;
            }
            first = n;
        } else if (tool::wildcard_match(t, u"*EndFragment*") == 0) {
            if (first) {
                second = n;
                break;
            }
            if (!early_end) early_end = n;
        }
    }
    if (first && second) {
        if (first->next_node() == second.get()) return false;
        node* a = first->next_node();
        node* b = second->prev_node();
        start = a ? a->start_pos() : first->start_pos();
        end = b ? b->end_pos() : second->end_pos();
        first->remove(true, &v);
        second->remove(true, &v);
        return true;
    }
    // Markers without a partner are no content. (A start marker right after
    // <html> goes with the prologue: our own copies bring only their end.)
    if (early_end || first) prune_tree(d, is_fragment_marker, [](element*) {});
    element* top = body ? body : d;
    if (top->children.is_empty()) return false;
    start = top->children[0]->start_pos();
    end = top->children.last()->end_pos();
    return true;
}

// --- inserting HTML

bool richtext_ctl::do_insert_html(view& v, action* a, tool::bytes html, bookmark pos, clipboard::html_item* item) {
    clear_comp_chars(v);
    const bookmark an = anchor, ca = caret;

    tool::handle<document> scratch = new document(item ? item->url : tool::string());
    scratch->flags |= element::ANONYMOUS;
    scratch->pview(&v);
    // The scratch document leaves the view however the insertion ends.
    struct release {
        document* d;
        ~release() { d->pview(nullptr); }
    } released{scratch.get()};
    {
        istream in(scratch->url, html);
        // A byte-order mark is skipped, but the bytes are UTF-8 whatever it said.
        in.code_page = istream::CP_UTF8;
        in.decoder = get_char_utf8;
        view::mutator_scope ms(v, scratch);
        // Past the depth or the element limit it is refused whole, as soon
        // as the parse gets there: flattened or cut, it could still make
        // millions of elements, and half of it would be no paste.
        switch (parse_outside_html(in, scratch)) {
        case outside_stop::none: break;
        case outside_stop::too_deep:
            v.debug_printf(0, 2, "HTML to insert nests deeper than the %d levels limit: not inserted\n",
                           element::max_depth);
            return false;
        case outside_stop::too_many_elements:
            v.debug_printf(0, 2, "HTML to insert makes more than the %d elements limit: not inserted\n",
                           int(dom_builder::max_outside_elements));
            return false;
        }
    }
    // Scripts, handlers, frames, style sheets ... never reach the editor,
    // from the clipboard, a drop or a script's markup alike. A paste or a
    // drop from outside the document (the system, another application, a
    // frame of lower trust) keeps only what the inert lists hold.
    const bool from_outside = item && !dropping_own_content;
    auto clean = [&](element* root) {
        if (from_outside)
            make_inert(root, item->url);
        else
            clean_outside_content(root);
    };
    clean(scratch);

    tool::handle<element> fragment_root = scratch.get();
    if (item) {
        element* target = pos.valid() ? element_of(pos.node) : self;
        event_behavior e(scratch, target, PASTE_HTML_EVENT, 0);
        tool::value info = tool::value::make_map();
        auto put = [&](const char* name, const tool::string& s) {
            if (!s.is_empty()) info.set_item(name, tool::value(tool::ustring(s.chars())));
        };
        put("url", item->url);
        put("title", item->reserved_a);
        put("generator", item->reserved_b);
        e.set_data(info);
        if (v.send_behavior_event(e)) return true;
        if (!self) return false;
        // A replacement root is taken only when it is no part of a document
        // (its nodes are moved out unrecorded).
        fragment_root = e.source();
        if (!fragment_root || (fragment_root != scratch.get() && fragment_root->doc())) return false;
        if (fragment_root != scratch.get()) clean(fragment_root);
    }
    if (!self) return false;

    bookmark fs, fe;
    if (!get_fragment_positions(v, scratch, fs, fe)) return false;

    // Where the content goes; a selection before it goes first.
    bookmark at = pos;
    if (an == ca) {
        if (!at.valid()) at = an;
    } else {
        bookmark first = an, last = ca;
        if (last < first) std::swap(first, last);
        if (!at.valid()) {
            at = remove_range(v, this, a, first, last, false);
        } else if (const int steps = steps_between(last, at); steps > 0) {
            at = remove_range(v, this, a, first, last, false);
            advance_steps(at, steps);
        } else if (moving_selection) {
            // Moved to a point before it: what lies before the selection
            // stays as it is, and so does the point.
            remove_range(v, this, a, first, last, false);
        }
    }
    if (!at.valid()) return false;
    if (fragment_root != scratch.get() && at.node->belongs_to(fragment_root, true)) return false;
    element* root = root_at(v, at);
    // The last node put in: the caret goes after it once laid out.
    tool::handle<node> last;

    const bool row_start = at.at_table_row_start(), row_end = !row_start && at.at_table_row_end();
    tool::array<tool::handle<element>> rows;
    if (row_start || row_end) rows = get_rows_of(scratch);
    if (!rows.is_empty()) {
        element* row = static_cast<element*>(at.node.get());
        element* group = row->parent_element();
        if (!group) throw tool::error("pbc");
        node_handles moved;
        for (const tool::handle<element>& r : rows) moved.push(tool::handle<node>(r.get()));
        take_out(moved);
        insert_nodes::exec(v, this, a, group, child_index(row) + (row_end ? 1 : 0), moved.items());
        at = row_start ? moved[0]->start_pos() : moved.last()->end_pos();
    } else {
        // The nodes to put in.
        node_handles list;
        node* sn = fs.node;
        node* en = fe.node;
        element* sp = sn->parent_element();
        if (sn->is_start_pos(fs) && en->is_end_pos(fe) && sp && sp == en->parent_element()) {
            const int n = sp->children.size();
            const int from = std::clamp(child_index(sn), 0, n), to = std::clamp(child_index(en), 0, n - 1);
            for (int i = from; i <= to; ++i) list.push(sp->children[i]);
        } else {
            element* ics = get_inlines_container(element_of(sn), scratch);
            element* from = ics && ics == get_inlines_container(element_of(en), scratch) ? ics : nullptr;
            if (!from) {
                element* body = fragment_root->find_by_tag(tag::BODY, true, false);
                from = body ? body : fragment_root.get();
            }
            for (const tool::handle<node>& c : from->children) list.push(c);
        }

        // An empty text's block is replaced by blocks put there.
        tool::handle<node> replace;
        if (at.node->is_text() && at.at_text_start() && at.at_text_end()) {
            element* block = get_block(element_of(at.node), root);
            replace = block == root ? at.node.get() : static_cast<node*>(block);
        }

        take_out(list);
        tool::slice<tool::handle<node>> rest = list.items();
        while (rest.length) {
            const tool::slice<tool::handle<node>> inlines = get_inline_nodes(rest);
            if (inlines.length) {
                last = insert_split(v, this, a, at, get_inlines_container(element_of(at.node), root), inlines);
                replace = nullptr;
            }
            tool::slice<tool::handle<node>> blocks = get_block_nodes(rest);
            if (!blocks.length) {
                if (!inlines.length) break; // nothing taken: never loop
                continue;
            }
            if (replace) {
                tool::handle<node> old = replace;
                replace = nullptr;
                tool::handle<element> parent = old->parent_element();
                if (!parent) throw tool::error("pbc");
                const int index = child_index(old);
                node* head = blocks[0].get();
                if (is_list_tag(parent->tag_id()) && head->is_element() &&
                    is_list_tag(static_cast<element*>(head)->tag_id())) {
                    // A list pasted into an empty item: its items join the list.
                    node_handles items(static_cast<element*>(head)->children.items());
                    take_out(items);
                    if (items.size()) {
                        insert_nodes::exec(v, this, a, parent, index, items.items());
                        last = items.last();
                        at = after_node(last);
                    } else {
                        at = bookmark(parent, index, false);
                    }
                    delete_node::exec(v, this, a, old);
                    blocks.prune(1);
                    if (!blocks.length) continue;
                } else {
                    insert_nodes::exec(v, this, a, parent, index, blocks);
                    last = blocks.last();
                    at = after_node(last);
                    delete_node::exec(v, this, a, old);
                    continue;
                }
            }
            last = insert_split(v, this, a, at, get_block_container(element_of(at.node), root), blocks);
        }
    }

    v.commit_update(false);
    // At the end of what went in last (a gap beside a list or a table is no
    // place for the caret to stand).
    if (last && last->parent_element()) at = last->end_pos();
    step_cycle seen(at);
    while (at.valid() && !at.node->is_caret_pos(v, at))
        if (!at.advance_caret_pos(v, ADVANCE_PREV) || seen.repeats(at)) break;
    select(v, at, bookmark());
    return true;
}

bool richtext_ctl::insert_image(view& v, tool::handle<gool::image> img, const bookmark& pos) {
    if (!img) return false;
    element* target = pos.valid() ? element_of(pos.node) : self;
    event_behavior e(target, target, PASTE_IMAGE_EVENT, 0);
    e.set_data(tool::value(img.get()));
    if (v.send_behavior_event(e)) return true;
    if (!self) return false;
    const tool::string url = img->get_data_url();
    tool::array<unsigned char> bytes;
    auto put = [&](tool::chars s) { bytes.push(tool::bytes(reinterpret_cast<const unsigned char*>(s.start), s.length)); };
    put(tool::chars("\xEF\xBB\xBF<html><body><!--StartFragment--><img src='"));
    put(url.chars());
    put(tool::chars("' /><!--EndFragment--></body></html>"));
    return insert_html(v, bytes.items(), pos, nullptr);
}

// --- the clipboard

bool richtext_ctl::cut(view& v) {
    // A read-only editor copies but never deletes.
    if (!self || !is_editable(self) || !copy(v)) return false;
    const bookmark at = delete_range(v, anchor, caret, true);
    if (!at.valid()) return false;
    return select(v, at, bookmark());
}

bool richtext_ctl::can_paste(view& v) {
    return self && caret.valid() && is_editable(self) && (clipboard::available_formats() & PASTE_FORMATS) != 0;
}

bool richtext_ctl::paste(view& v) {
    tool::handle<clipboard::data> d = clipboard::get(0xFFFFFFFFu);
    return d && paste(v, d, bookmark());
}

bool richtext_ctl::paste_text(view& v) {
    tool::handle<clipboard::data> d = clipboard::get(0xFFFFFFFFu);
    clipboard::item* text = d ? d->find(clipboard::cf_text) : nullptr;
    if (!text) return false;
    tool::handle<clipboard::data> only(new clipboard::data());
    only->add(text);
    return paste(v, only, bookmark());
}

bool richtext_ctl::paste(view& v, clipboard::data* d, const bookmark& pos) {
    if (!d) return false;
    if (auto* h = static_cast<clipboard::html_item*>(d->find(clipboard::cf_html))) {
        if (size_t(h->html.size()) > MAX_PASTED) {
            v.debug_printf(0, 2, "pasted HTML is larger than the %d MB limit\n", int(MAX_PASTED >> 20));
            return false;
        }
        return insert_html(v, h->html.items(), pos, h);
    }
    if (auto* i = static_cast<clipboard::image_item*>(d->find(clipboard::cf_image)))
        return insert_image(v, i->image, pos);
    if (auto* t = static_cast<clipboard::text_item*>(d->find(clipboard::cf_text))) {
        if (size_t(t->text.length()) > MAX_PASTED) {
            v.debug_printf(0, 2, "pasted text is larger than the %d MB limit\n", int(MAX_PASTED >> 20));
            return false;
        }
        const tool::ustring text = t->text;
        return insert_text(v, text.chars(), pos);
    }
    return false;
}

// --- drag and drop

bool richtext_ctl::on(view& v, element* el, event_exchange& e) {
    if (!self || e.is_sinking() || is_readonly(self)) return false;
    auto* d = static_cast<clipboard::data*>(e.exchange_data.get());
    // A drag of the editor's own selection has nowhere to go on itself.
    const bool own = e.source() == self;
    auto on_own_selection = [&](const bookmark& at) {
        if (!own || !caret.valid() || !anchor.valid()) return false;
        bookmark s, end;
        normalized(s, end);
        s = bookmark::denormalized_copy(s);
        end = bookmark::denormalized_copy(end);
        return bookmark::denormalized_copy(at).is_between(s, end);
    };
    switch (e.event_code()) {
    case X_ENTER: return true;
    case X_LEAVE: set_target_to(v, bookmark()); return true;
    case X_OVER: {
        const bookmark at = find_pos(v, self, e.pos_view());
        if (on_own_selection(at)) return false;
        set_target_to(v, at);
        v.refresh(self, gool::geom::rect_t<int>());
        return true;
    }
    case X_DROP: {
        const bookmark at = find_pos(v, self, e.pos_view());
        if (on_own_selection(at)) return false;
        const bool move = own && e.drag_mode() == MODE_MOVE;
        if (!move) select(v, bookmark(), bookmark());
        // Only the editor's own selection is the document's own content: a
        // drag a script starts with an image names the window's document as
        // its source, whichever document's script it is. Both flags fall
        // whatever the paste does: a later paste must never pass as its own.
        struct flags_scope {
            richtext_ctl& ed;
            ~flags_scope() { ed.moving_selection = ed.dropping_own_content = false; }
        } reset{*this};
        moving_selection = move;
        dropping_own_content = own;
        paste(v, d, at);
        v.set_focus(self, 1, false);
        set_target_to(v, bookmark());
        return true;
    }
    case X_ACCEPT: {
        const uint32_t accepted = is_plain_text() ? clipboard::cf_text : PASTE_FORMATS;
        if (d)
            for (const tool::handle<clipboard::item>& it : d->items) {
                // A drag from the desktop always brings a file list: empty, it is no file.
                if (it->type == clipboard::cf_file && static_cast<clipboard::file_item*>(it.get())->files.is_empty())
                    continue;
                if (!(it->type & accepted)) e.cmd |= DECLINED;
            }
        return true;
    }
    default: return false;
    }
}

} // namespace html::behavior
