// The rich text editor's content in and out: the canonical shape of a
// loaded document, loading one from a request or from bytes, the element's
// value, HTML and text, and writing a file whole.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/behaviors/richtext.h"
#include "html/dom/canonicalize.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/insert_html.h"
#include "html/dom/markup_istream.h"
#include "html/dom/selector_context.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/paint/animation.h"
#include "html/view/ostreams.h"
#include "html/view/request.h"
#include "html/view/view.h"
#include "tool/encodings.h"
#include "tool/environment.h"
#include "tool/url.h"

namespace html::behavior {

namespace {

// Text of white space only; U+00A0 is content.
bool is_blank_text(const node* n) {
    if (!n || !n->is_text()) return false;
    for (char16_t c : n->chars())
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    return true;
}

// What the canonical check finds in a document.
struct shape {
    tool::handle<element> head, body;
    // Head-only elements outside the head, each followed by the blank text
    // or comment after it.
    tool::array<tool::handle<node>> head_items;
    bool stray = false;

    shape(view& v, document* d) {
        head = find_first(&v, d, tool::wchars(u"head"), false, false);
        body = find_first(&v, d, tool::wchars(u"body"), false, false);
        find_all(
            &v, d, tool::wchars(u"style,link,meta,title,base"),
            [&](element* el) {
                if (head && el->belongs_to(head, false)) return false;
                head_items.push(tool::handle<node>(el));
                node* next = el->next_node();
                if (next && (is_blank_text(next) || next->is_comment())) head_items.push(tool::handle<node>(next));
                return false;
            },
            false);
        for (const tool::handle<node>& c : d->children) {
            if (c->is_comment() || is_blank_text(c) || c == head.get() || c == body.get()) continue;
            stray = true;
            break;
        }
    }
    bool canonical() const { return !stray && head_items.is_empty(); }
};

// Every element of the tree, parents before children.
void each_element(element* root, const std::function<void(element*)>& f) {
    tool::array<element*> pending;
    pending.push(root);
    while (!pending.is_empty()) {
        element* el = pending.remove(pending.size() - 1);
        f(el);
        for (int i = el->children.size() - 1; i >= 0; --i)
            if (el->children[i]->is_element()) pending.push(static_cast<element*>(el->children[i].get()));
    }
}

// Calls join(left, right) for each pair of adjacent texts, in document
// order; join leaves the two texts' characters in the left one and takes
// the right one out.
void join_adjacent_texts(element* root, const std::function<void(node* left, node* right)>& join) {
    each_element(root, [&](element* e) {
        for (int i = 0; i + 1 < e->children.size();) {
            node* left = e->children[i];
            node* right = e->children[i + 1];
            if (left->is_text() && right->is_text()) join(left, right);
            else ++i;
        }
    });
}

tool::ustring joined(const node* left, const node* right) {
    tool::ustring all(left->chars());
    all += right->chars();
    return all;
}

bool focus_inside(view& v, element* el) {
    element* f = v.focus_element.ptr();
    return el && f && f->belongs_to(el, true);
}

} // namespace

int child_index(const node* n) {
    element* p = n ? n->parent_element() : nullptr;
    if (!p) return -1;
    p->check_indexes();
    return n->node_index();
}

document* richtext_ctl::content_document() const {
    if (!self) return nullptr;
    for (const tool::handle<node>& c : self->children)
        if (c->is_element()) return static_cast<element*>(c.get())->is_document() ? static_cast<document*>(c.get()) : nullptr;
    return nullptr;
}

// --- the canonical shape

bool richtext_ctl::check_cannonic_document_structure(view& v, element* el) {
    tool::handle<document> d = content_document();
    if (!d || el != self) return false;
    shape s(v, d);
    if (s.canonical() && s.body) {
        canonicalize(s.body);
        return false;
    }
    for (const tool::handle<node>& n : s.head_items) n->remove(true, &v);
    if (s.head) s.head->remove(true, &v);
    if (s.body) s.body->remove(true, &v);
    tool::array<tool::handle<node>> rest(d->children.items());
    for (const tool::handle<node>& n : rest) n->remove(true, &v);
    if (!s.head_items.is_empty() && !s.head) s.head = new element(tag::HEAD);
    if (s.head) {
        d->append(s.head.get(), &v);
        for (const tool::handle<node>& n : s.head_items) s.head->append(n, &v);
    }
    if (!s.body) s.body = new element(tag::BODY);
    d->append(s.body.get(), &v);
    for (const tool::handle<node>& n : rest) s.body->append(n, &v);
    join_adjacent_texts(d, [&](node* left, node* right) {
        static_cast<text*>(left)->set_text(joined(left, right).chars(), &v);
        right->remove(true, &v);
    });
    canonicalize(s.body);
    return true;
}

bool richtext_ctl::check_cannonic_document_structure(view& v, element* el, action* a) {
    tool::handle<document> d = content_document();
    if (!d || el != self || !a) return false;
    shape s(v, d);
    // A document left without a body gets one too: the editing root is its body.
    if (s.canonical() && s.body) return false;
    // One node out at a time: delete_node would also join the texts that
    // then meet, which the last round does on its own.
    auto take_out = [&](node* n) {
        const int i = child_index(n);
        if (i >= 0) delete_nodes_range::exec(v, this, a, n->parent_element(), i, i + 1);
    };
    for (const tool::handle<node>& n : s.head_items) take_out(n);
    if (s.head) take_out(s.head);
    if (s.body) take_out(s.body);
    tool::array<tool::handle<node>> rest(d->children.items());
    if (!rest.is_empty()) delete_nodes_range::exec(v, this, a, d, 0, rest.size());
    if (!s.head_items.is_empty() && !s.head) s.head = new element(tag::HEAD);
    if (s.head) {
        insert_node::exec(v, this, a, d, 0, s.head);
        if (!s.head_items.is_empty())
            insert_nodes::exec(v, this, a, s.head, s.head->children.size(), s.head_items.items());
    }
    if (!s.body) s.body = new element(tag::BODY);
    insert_node::exec(v, this, a, d, d->children.size() < 1 ? d->children.size() : 1, s.body);
    if (!rest.is_empty()) insert_nodes::exec(v, this, a, s.body, s.body->children.size(), rest.items());
    join_adjacent_texts(d, [&](node* left, node* right) {
        replace_text::exec(v, this, a, left, joined(left, right).chars());
        take_out(right);
    });
    return true;
}

// --- requests

bool richtext_ctl::on_data_request(view& v, element* el, request* rq) {
    if (!self || !rq) return false;
    if (rq->data_type == RT_DATA_HTML && rq->element.ptr() == self) pending_request = rq;
    // The editor stands for its content: its listeners hear of what the
    // content asks for (images, style sheets).
    v.bind_request_element(self, rq);
    return false;
}

bool richtext_ctl::on_data_arrived(view& v, element* el, request* rq) {
    if (!rq) return false;
    if (self && rq->add_recipient(self)) v.on_request_data_arrived(self, rq);
    const bool open = rq->consumed == -1 || rq->consumed == 0 || rq->consumed == 255;
    if (rq == pending_request.get() && rq->data_type == RT_DATA_HTML && open && self) {
        tool::handle<request> hold(rq);
        // A failed fetch leaves the content as it was: its empty data would
        // wipe what the user has.
        if (rq->succeeded) {
            tool::array<unsigned char> data = rq->data;
            load_html(v, self, rq->effective_url(), data.items(), rq->encoding);
        }
        rq->consumed = 1;
        // Delivered: neither the element nor an ancestor puts the data in
        // as its own content.
        rq->delivered = 1;
        pending_request = nullptr;
        return true;
    }
    return false;
}

// --- loading

void richtext_ctl::reset_history(view& v) {
    undo_position = 0;
    drop_tail();
    set_save_point(v, false);
}

void richtext_ctl::parse_content(view& v, document* d, tool::bytes html, const tool::string& encoding,
                                 bool unnamed_is_utf8, bookmark& start, bookmark& end) {
    istream in(d->url, html);
    if (encoding.is_empty()) {
        if (unnamed_is_utf8) {
            in.code_page = istream::CP_UTF8;
            in.decoder = get_char_utf8;
        }
    } else if (in.code_page != istream::CP_UTF8 && in.code_page != istream::CP_UTF16) {
        const unsigned cp = tool::get_lang_id(encoding.chars());
        in.code_page = cp == istream::CP_UTF16 ? istream::CP_UTF16 : istream::CP_UTF8;
        in.decoder = cp == istream::CP_UTF16 ? get_char_utf16 : get_char_utf8;
    }
    view::mutator_scope ms(v, d);
    parse_html(&v, in, d, &start, &end);
}

void richtext_ctl::finish_loading(view& v, element* el, document* d) {
    d->setup_layout(v);
    d->loaded = true;
    d->load_state = 1;
    el->check_layout(v);
    const gool::geom::size_t<int> size = el->dim();
    if (size.x > 0 && size.y > 0) {
        d->measure(v, size);
        el->refresh(&v);
    }
    if (d->pending_requests <= 0) v.on_document_complete(d);
}

bool richtext_ctl::load_html(view& v, element* el, const tool::string& url, tool::bytes html,
                             const tool::string& encoding) {
    if (!el) return false;
    el->animated_update(
        v, [&](view& vw, element* e) { return _load_html(vw, e, url, html, encoding); }, nullptr, 0);
    return true;
}

bool richtext_ctl::_load_html(view& v, element* el, const tool::string& url, tool::bytes html,
                              const tool::string& encoding) {
    const bool had_focus = focus_inside(v, el);
    pending_request = nullptr;
    clear_comp_chars(v);
    select(v, bookmark(), bookmark());
    loaded_root = nullptr;
    el->clear(&v);
    // Every load starts a fresh history: the old steps name nodes that are gone.
    reset_history(v);

    tool::handle<document> d = new document(url);
    d->flags |= element::ANONYMOUS;
    // What the editor loads is content to edit: its scripts never run and
    // it brings no style sheets of its own, nor styles in its attributes.
    d->scripts_enabled = 0;
    d->styles_enabled = 0;
    d->media_vars_provider = this;
    tool::ustring dir;
    if (el->atts.get(ATTR_DIR, dir) && !dir.is_empty()) d->atts.set(ATTR_DIR, dir.chars());
    d->pview(&v);
    el->append(d.get(), &v);
    // A sheet of the editor's own for the loaded content only; one that
    // fails to load is skipped.
    const tool::ustring sheet = get_attr(el, "content-style");
    if (!sheet.is_empty()) {
        document* outer = el->doc();
        (void)d->load_owner_style(tool::combine_url(outer ? outer->base_url() : tool::string(), sheet.chars()));
    }
    v.on_load_start(d);
    bookmark start, end;
    parse_content(v, d, html, encoding, true, start, end);
    check_cannonic_document_structure(v, el);
    d->setup_layout(v);
    el->get_style(v);
    loaded_root = find_first(&v, d, tool::wchars(u"body"), false, false);
    v.on_load_end(d, false);
    finish_loading(v, el, d);
    loaded_root = find_first(&v, d, tool::wchars(u"body"), false, false);

    bookmark place;
    check_empty(v, place);
    const bool s = start.valid(), e = end.valid();
    if (s && e) select(v, start, end);
    else if (s) select(v, start, bookmark());
    else if (e) select(v, end, bookmark());
    else select(v, place, bookmark());
    if (had_focus) v.set_focus(d, 0, false);
    rq_spell_check(v);
    return true;
}

// --- values

bool richtext_ctl::set_html(view& v, element& el, tool::bytes html) {
    const bool had_focus = start_direct_content(v, el);
    // The script reactor leaves content set this way alone.
    el.reconciliation_mode = 1;
    if (html.length) {
        tool::handle<element> target(&el);
        v.set_element_html(target, html, SE_REPLACE_CONTENT, tool::string());
    }
    finish_direct_content(v, el, had_focus);
    return true;
}

bool richtext_ctl::set_value(view& v, element* el, const tool::value& val) {
    if (!el) return false;
    const tool::string utf8(val.get(u""));
    return set_html(v, *el, tool::bytes(reinterpret_cast<const unsigned char*>(utf8.c_str()), utf8.length()));
}

bool richtext_ctl::get_value(view& v, element* el, tool::value& out) {
    if (!el) return false;
    ostream_w os;
    el->emit_content(os, nullptr);
    out = tool::value(tool::ustring(os.out.items()));
    return true;
}

bool richtext_ctl::set_text(view& v, element& el, tool::wchars text_in) {
    const bool had_focus = start_direct_content(v, el);
    auto paragraph = [&](tool::wchars line) {
        tool::handle<element> p = new element(tag::TEXT);
        p->append(new text(line), nullptr);
        el.append(p.get(), &v);
    };
    tool::wchars rest = text_in, line;
    if (rest.length == 0) paragraph(tool::wchars());
    while (tool::chopline(rest, line)) paragraph(line);
    if (el.children.is_empty()) paragraph(tool::wchars());
    v.add_to_update(&el, CHANGE_MODEL);
    finish_direct_content(v, el, had_focus);
    return true;
}

bool richtext_ctl::start_direct_content(view& v, element& el) {
    const bool had_focus = focus_inside(v, &el);
    clear_comp_chars(v);
    select(v, bookmark(), bookmark());
    el.clear(&v);
    // A loaded document went with the children: the element is the editing root again.
    loaded_root = nullptr;
    undo_position = 0;
    drop_tail();
    return had_focus;
}

void richtext_ctl::finish_direct_content(view& v, element& el, bool had_focus) {
    set_save_point(v, false);
    bookmark b;
    check_empty(v, b);
    select(v, b, bookmark());
    if (had_focus) v.set_focus(&el, 0, false);
    rq_spell_check(v);
}

bool richtext_ctl::get_text(view& v, element& el, tool::ustring& out) {
    tool::array<char16_t> all;
    for (const tool::handle<node>& c : el.children) c->emit_text(all, true);
    out = tool::ustring(all.items());
    return true;
}

// --- files

bool write_file_whole(tool::chars path, tool::bytes data) {
    const tool::string target(path);
    if (target.is_empty()) return false;
    tool::string temp = target;
    temp += ".XXXXXX";
    int fd = mkstemp(const_cast<char*>(temp.c_str()));
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < data.length) {
        const ssize_t n = ::write(fd, data.start + done, data.length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    // The new content is on disk before the name points at it.
    if (ok && fsync(fd) != 0) ok = false;
    // Created 0600; a saved document gets the usual mode.
    if (ok) {
        const mode_t mask = umask(0);
        umask(mask);
        (void)fchmod(fd, 0666 & ~mask);
    }
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

} // namespace html::behavior
