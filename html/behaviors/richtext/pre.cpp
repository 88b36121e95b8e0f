// Preformatted blocks in the rich text editor: the selected paragraphs become
// one PRE holding their text, a line each, and a PRE becomes a paragraph per
// line again. Each is one undoable step.
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/richtext.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/layout/layout_setup.h"
#include "html/layout/text/flatten.h"
#include "html/view/view.h"
#include "tool/error.h"

namespace html::behavior {

namespace {

// The text blocks of the range in document order; an editing root that holds
// the text itself counts as the one block.
tool::array<tool::handle<element>> text_blocks_of(view& v, richtext_ctl& ed, const bookmark& first,
                                                  const bookmark& second) {
    tool::array<tool::handle<element>> out;
    ed.each_block_element(
        v, first, second,
        [&](element* e, bool& skip) {
            if (e->is_text_block()) {
                skip = true;
                out.push(e);
            }
            return false;
        },
        true);
    if (out.is_empty())
        if (element* r = root_text_block(v, &ed, first)) out.push(r);
    return out;
}

// Appends the block's text as one line: line ends and no-break spaces become
// spaces, and a run of white space keeps only its last character (a
// no-break space always stays).
void append_line(const element* block, tool::array<char16_t>& out) {
    tool::array<char16_t> raw;
    block->emit_text(raw, false);
    for (int i = 0; i < raw.size(); ++i) {
        const char16_t c = raw[i];
        if (c == 0xA0) {
            out.push(u' ');
            continue;
        }
        if (!is_space_char(c)) {
            out.push(c);
            continue;
        }
        if (i + 1 < raw.size() && is_space_char(raw[i + 1])) continue;
        out.push(c == u'\n' || c == u'\r' ? u' ' : c);
    }
}

// Takes the elements out, runs of neighbours with one step each.
void take_out(view& v, editing_ctx* ctx, action* a, const tool::array<tool::handle<element>>& els) {
    struct run {
        element* parent;
        int start, end;
    };
    tool::array<run> runs;
    for (const tool::handle<element>& e : els) {
        element* p = e->parent.ptr();
        const int i = child_index(e);
        if (!runs.is_empty() && runs.last().parent == p && runs.last().end == i)
            ++runs.last().end;
        else
            runs.push(run{p, i, i + 1});
    }
    // Last first: a run's removal leaves the indexes of the earlier ones as they are.
    for (int k = runs.size(); k-- > 0;) delete_nodes_range::exec(v, ctx, a, runs[k].parent, runs[k].start, runs[k].end);
}

tool::wchars trimmed(tool::wchars s) {
    while (s.length && is_space_char(s[0])) s.prune(1);
    while (s.length && is_space_char(s[s.length - 1])) --s.length;
    return s;
}

} // namespace

bool richtext_ctl::can_pre(view& v) {
    bookmark first, second;
    normalized(first, second);
    element* parent = nullptr;
    bool found = false, same = true;
    each_block_element(
        v, first, second,
        [&](element* e, bool& skip) {
            if (!e->is_text_block()) return false;
            skip = true;
            if (!found) {
                found = true;
                parent = e->parent_element();
                return false;
            }
            same = e->parent_element() == parent;
            return !same;
        },
        true);
    if (!found) found = root_text_block(v, this, first) != nullptr;
    return found && same;
}

bool richtext_ctl::apply_pre(view& v, const attribute_bag&) {
    clear_comp_chars(v);
    bookmark first, second;
    normalized(first, second);
    if (!first.valid() || !second.valid()) return false;
    element* pre_root = root_at(v, first);
    const tool::array<tool::handle<element>> blocks = text_blocks_of(v, *this, first, second);
    return exec_action(v, tool::wchars(u"apply pre"), [&](action* a) {
        tool::array<char16_t> chars;
        for (int n = 0; n < blocks.size(); ++n) {
            if (n) chars.push(u'\n');
            append_line(blocks[n], chars);
        }
        element* pa = blocks.is_empty() ? nullptr : blocks[0]->parent.ptr();
        int index = pa ? child_index(blocks[0]) : 0;
        if (!blocks.is_empty() && blocks[0].get() == pre_root) {
            // The root holds the text itself: its content goes, the PRE takes its place.
            pa = pre_root;
            index = 0;
            if (const int count = pre_root->children.size()) delete_nodes_range::exec(v, this, a, pre_root, 0, count);
        } else {
            for (const tool::handle<element>& b : blocks)
                if (!b->parent.ptr()) throw tool::error("texts[n]->parent");
            take_out(v, this, a, blocks);
        }
        if (!pa) throw tool::error("pa");
        if (!pa->belongs_to(pre_root, true)) throw tool::error("pa->belongs_to(pre_root,true)");
        if (pa != pre_root && (pa->is_empty() || is_space_seq(v, pa->children.items()))) {
            // An emptied container goes too; the PRE stands where it stood.
            element* up = pa->parent.ptr();
            if (!up) throw tool::error("pa->parent");
            index = child_index(pa);
            delete_nodes_range::exec(v, this, a, up, index, index + 1);
            pa = up;
        }
        tool::handle<element> pre(new element(tag::PRE));
        pre->append_new(tool::handle<node>(new text(chars.items())));
        insert_node::exec(v, this, a, pa, index, pre);
        v.commit_update(false);
        select(v, pre->end_caret_pos(v), pre->start_caret_pos(v));
        return true;
    });
}

bool richtext_ctl::remove_pre(view& v) {
    clear_comp_chars(v);
    tool::array<tool::handle<element>> pres;
    selection_each(v, [&](element* e, bool& skip) {
        element* c = nearest_block_container(v, e, editing_root());
        if (c && c->tag_id() == tag::PRE) {
            skip = true;
            if (pres.is_empty() || pres.last().get() != c) pres.push(c);
        }
        return false;
    });
    return exec_action(v, tool::wchars(u"remove pre"), [&](action* a) {
        select(v, bookmark(), bookmark());
        tool::handle<element> first, last;
        for (const tool::handle<element>& pre : pres) {
            element* parent = pre->parent.ptr();
            if (!parent) continue;
            const int at = child_index(pre);
            tool::array<char16_t> chars;
            pre->emit_text(chars, false);
            // A line per line feed; what follows the last one counts only when not empty.
            node_handles paras;
            tool::wchars rest = chars.items();
            while (rest.length) {
                size_t n = 0;
                while (n < rest.length && rest[n] != u'\n') ++n;
                tool::handle<element> p(new element(tag::P));
                p->append_new(tool::handle<node>(new text(trimmed(rest.sub(0, n)))));
                paras.push(p.get());
                rest.prune(n < rest.length ? n + 1 : n);
            }
            delete_nodes_range::exec(v, this, a, parent, at, at + 1);
            if (paras.is_empty()) continue;
            insert_nodes::exec(v, this, a, parent, at, paras.items());
            if (!first) first = static_cast<element*>(paras[0].get());
            last = static_cast<element*>(paras.last().get());
        }
        v.commit_update(false);
        if (!first || !last) throw tool::error("first && last");
        if (!first->is_connected() || !last->is_connected())
            throw tool::error("first->is_connected() && last->is_connected()");
        select(v, last->end_caret_pos(v), first->start_caret_pos(v));
        return true;
    });
}

bool richtext_ctl::toggle_pre(view& v, const attribute_bag& atts, bool on) {
    if (!(on ? apply_pre(v, atts) : remove_pre(v))) return false;
    const bookmark c = caret, a = anchor;
    select(v, c, a);
    return true;
}

} // namespace html::behavior
