#pragma once
// A parsed document on the recording headless view, edited through a fake
// editor: the fake keeps the caret and the anchor that actions select, and an
// undo stack that follows the owner's protocol (undo on a failed edit, drop an
// empty action, close and commit otherwise).
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "html/behaviors/editing/action.h"
#include "html/behaviors/editing/structural.h"
#include "html/behaviors/editing/text_edits.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/headless_window.h"
#include "tool/error.h"

namespace html_test {

inline unsigned tag_of(const char* name) {
    return html::tag::symbol(tool::chars(name, strlen(name)), true);
}

struct fake_editor : html::behavior::editing_ctx {
    html::element* root_el = nullptr;
    html::bookmark caret_pos, anchor_pos;
    int expanded = 0, shrunk = 0;

    html::element* root() override { return root_el; }
    html::element* root_at(html::view&, const html::bookmark&) override { return root_el; }
    html::element* root_at(html::view&, html::element*) override { return root_el; }
    bool select(html::view&, const html::bookmark& caret, const html::bookmark& anchor) override {
        caret_pos = caret.valid() ? caret : html::bookmark();
        anchor_pos =
            caret_pos.valid() && anchor.valid() && !(anchor == caret) ? anchor : html::bookmark();
        return true;
    }
    html::bookmark caret() override { return caret_pos; }
    html::bookmark anchor() override { return anchor_pos; }
    void node_expand(html::node*, int, int) override { ++expanded; }
    void node_shrink(html::node*, int, int) override { ++shrunk; }
};

// The subtree as text: elements as tag[name=value ...](children), texts in
// quotes with U+00A0 as "~", comments as !"body". Every text node shows, so
// a split or a join that serialisation would hide does show.
inline void dump_to(const html::node* n, std::string& out) {
    auto chars = [&](tool::wchars s) {
        for (char16_t c : s)
            if (c == 0xA0)
                out += "~";
            else
                out += tool::string(tool::wchars(&c, 1)).c_str();
    };
    if (n->is_comment()) {
        out += "!\"";
        chars(n->chars());
        out += "\"";
        return;
    }
    if (n->is_text()) {
        out += "\"";
        chars(n->chars());
        out += "\"";
        return;
    }
    auto* e = static_cast<const html::element*>(n);
    out += e->node_name().c_str();
    if (e->atts.size()) {
        out += "[";
        for (int i = 0; i < e->atts.size(); ++i) {
            const auto& it = e->atts.at(i);
            if (i) out += " ";
            out += std::string(html::attribute_bag::name_of(it).c_str()) + "=" +
                   tool::string(it.value.chars()).c_str();
        }
        out += "]";
    }
    if (e->children.is_empty()) return;
    out += "(";
    for (int i = 0; i < e->children.size(); ++i) {
        if (i) out += " ";
        dump_to(e->children[i], out);
    }
    out += ")";
}

inline std::string dump(const html::node* n) {
    std::string out;
    if (n) dump_to(n, out);
    return out;
}

struct editing : ::testing::Test {
    tool::handle<headless_window> w{new headless_window()};
    fake_editor ed;
    std::vector<tool::handle<html::behavior::action>> undo_stack;
    int failures = 0; // edits that raised and were undone

    void load(const std::string& body, const std::string& css = "") {
        const std::string html = "<style>body { margin: 0 } " + css + "</style><body>" + body;
        w->load_html(tool::bytes((const unsigned char*)html.data(), html.size()),
                     "file:///d/a.htm");
        w->on_size({400, 300});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        ed.root_el = w->doc()->get_body();
    }
    void TearDown() override { w->stop(); }

    html::view& v() { return *w; }
    html::element* body() { return ed.root_el; }
    html::element* at(const char16_t* id) {
        return w->doc()->find_by_id(tool::wchars(id), true, false);
    }
    std::string dump_body() { return dump(body()); }

    // The owner's protocol around one edit; the action when it went on the stack.
    html::behavior::action* edit(const std::function<void(html::behavior::action*)>& f,
                                 bool range = true) {
        tool::handle<html::behavior::action> a(range
                                                   ? new html::behavior::range_action(&ed, u"edit")
                                                   : new html::behavior::action(&ed, u"edit"));
        try {
            f(a);
        } catch (const tool::error&) {
            ++failures;
            a->undo(*w, &ed);
            return nullptr;
        }
        if (!a->chain) return nullptr;
        a->close(&ed);
        w->commit_update(false);
        undo_stack.push_back(a);
        return a;
    }
    void undo_all() {
        for (size_t i = undo_stack.size(); i-- > 0;)
            undo_stack[i]->undo(*w, &ed);
    }
    void redo_all() {
        for (auto& a : undo_stack)
            a->redo(*w, &ed);
    }
};

} // namespace html_test
