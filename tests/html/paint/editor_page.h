#pragma once
// What the editors' page tests share: an editor on the element #e of a page
// laid out with real fonts, its content read back as compact markup, carets
// named by the text they stand in, and the "input" events it posts.
#include <memory>
#include <string>
#include <vector>
#include "html/behaviors/ctl.h"
#include "html/dom/document_commands.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/event.h"
#include "page_fixture.h"

namespace paint_test {

using strings = std::vector<std::string>;

inline std::string utf8(tool::wchars s) { return tool::string(s).c_str(); }

// How `markup` writes a tree: elements as "<tag>" or, with `classes`,
// "<tag.class>"; U+00A0 as "~"; with `line_feeds`, LF as "|".
struct markup_options {
    bool classes = true;
    bool line_feeds = false;
};

inline std::string markup(html::node* n, markup_options o = {}) {
    if (n->is_text()) {
        std::string out;
        for (char16_t c : n->chars()) {
            if (c == 0xA0)
                out += '~';
            else if (c == u'\n' && o.line_feeds)
                out += '|';
            else
                out += utf8(tool::wchars(&c, 1));
        }
        return out;
    }
    if (!n->is_element()) return "";
    std::string out;
    for (const tool::handle<html::node>& c : static_cast<html::element*>(n)->children) {
        if (!c->is_element()) {
            out += markup(c.get(), o);
            continue;
        }
        auto* ce = static_cast<html::element*>(c.get());
        const std::string tag = html::tag::symbol_name(ce->tag_id()).c_str();
        std::string open = tag;
        if (o.classes && ce->atts.exists(html::ATTR_CLASS))
            open += "." + utf8(ce->atts.get(html::ATTR_CLASS).chars());
        out += "<" + open + ">" + markup(ce, o) + "</" + tag + ">";
    }
    return out;
}

// "code/reason" of an editor's "input" events (`Ctl::INPUT_EVENT`). The log
// outlives the view's last posted events.
template <class Ctl> struct input_log : html::ctl {
    explicit input_log(std::shared_ptr<strings> log) : log(log) { subscription = html::HANDLE_BEHAVIOR_EVENT; }
    bool on(html::view&, html::element*, html::event_behavior& e) override {
        if (!e.is_sinking() && e.event_code() == Ctl::INPUT_EVENT)
            log->push_back(std::to_string(e.event_code()) + "/" + std::to_string(e.reason()));
        return false;
    }
    std::shared_ptr<strings> log;
};

template <class Ctl> struct editor_page : page {
    html::element* e = nullptr;
    Ctl* ed = nullptr;
    std::shared_ptr<strings> heard = std::make_shared<strings>();
    markup_options shown;

    // The editor's steps hold nodes of its content: detached here so that
    // its history lets them go.
    void TearDown() override { close(); }
    void close() {
        if (e && ed) e->detach_behavior(*w, ed);
        e = nullptr;
        ed = nullptr;
    }
    // Puts the editor on #e of the loaded page (or takes the one the style
    // sheet attached, given null) and lays it out and paints it before any
    // edit, as on screen: layout puts a blank text before a leading block of
    // an editable element, which must not fall inside a recorded step.
    void attach(Ctl* editor, bool log_inputs = false) {
        w->commit_update(false);
        e = by_id(u"e");
        ed = editor;
        if (ed) {
            ASSERT_TRUE(e->attach_behavior(*w, ed));
        }
        if (log_inputs) w->doc()->attach_behavior(*w, new input_log<Ctl>(heard));
        w->commit_update(false);
        snapshot();
        posted();
    }
    html::node* text_of(const char16_t* id) {
        for (const tool::handle<html::node>& c : by_id(id)->children)
            if (c->is_text()) return c.get();
        return nullptr;
    }
    html::bookmark at(const char16_t* id, int offset) { return html::bookmark(text_of(id), offset, false); }
    // The content without the unrecorded blank texts layout puts at its edges
    // (an undo can leave one at the end).
    std::string content() {
        std::string out = markup(e, shown);
        while (!out.empty() && out[0] == ' ') out.erase(0, 1);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    // "text:gap" of a caret in a text, with the text's characters; "none" elsewhere.
    std::string where(const html::bookmark& b) {
        if (!b.valid() || !b.node->is_text()) return "none";
        return markup(b.node, shown) + ":" + std::to_string(html::bookmark::denormalized_copy(b).caret_index());
    }
    // The caption of the last undo step; "none" without one.
    std::string caption() { return ed->top() ? utf8(ed->top()->caption.chars()) : "none"; }
    // The events posted since the last call, once the view has run them.
    strings posted() {
        for (int i = 0; i < 8 && w->run_idle();) ++i;
        strings out;
        out.swap(*heard);
        return out;
    }
    bool command(const char16_t* name, const tool::value& param = tool::value()) {
        return html::exec_command(*w, e, e, tool::wchars(name), param);
    }
};

} // namespace paint_test
