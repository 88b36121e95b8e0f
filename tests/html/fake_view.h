#pragma once
// A view that records what the document model tells it.
#include <string>
#include <vector>
#include "html/dom/document.h"
#include "html/dom/fragment.h"
#include "html/dom/iterators.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "html/view/view.h"

namespace html_test {

struct call {
    std::string op;
    html::element* el;
    int kind;
    bool operator==(const call& c) const { return op == c.op && el == c.el && kind == c.kind; }
};

inline std::ostream& operator<<(std::ostream& os, const call& c) {
    return os << c.op << "(" << (c.el ? c.el->node_def().c_str() : "null") << ", " << c.kind << ")";
}

class fake_view : public html::view {
public:
    void add_to_update(html::element* el, html::STYLE_CHANGE_TYPE kind) override { calls.push_back({"add_to_update", el, kind}); }
    bool mutator_rq(html::element* el, unsigned kinds) override {
        calls.push_back({"mutator_rq", el, int(kinds)});
        return accept_mutations;
    }
    void on_content_change(html::element* el, unsigned kinds) override {
        calls.push_back({"on_content_change", el, int(kinds)});
    }
    void drop_styles(html::element* el) override { calls.push_back({"drop_styles", el, 0}); }
    void on_element_removing(html::element* el) override { calls.push_back({"on_element_removing", el, 0}); }
    void close_popup_tree(html::element* el) override { calls.push_back({"close_popup_tree", el, 0}); }
    html::element* popup_anchor(html::element* popup) override { return anchor; }
    bool has_mutation_scope() const override { return scope_open; }

    // The calls with the given operation name, in order.
    std::vector<call> of(const std::string& op) const {
        std::vector<call> r;
        for (const call& c : calls)
            if (c.op == op) r.push_back(c);
        return r;
    }

    std::vector<call> calls;
    bool accept_mutations = true;
    bool scope_open = false;
    html::element* anchor = nullptr;
};

using html::element;
using html::node;
using html::tag;
using nh = tool::handle<html::node>;
using eh = tool::handle<html::element>;

inline eh el(unsigned t, std::initializer_list<nh> kids = {}) {
    eh e(new element(t));
    for (const nh& k : kids) e->append(k, nullptr);
    return e;
}

inline nh txt(const char16_t* s) { return nh(new html::text(tool::wchars(s))); }

inline eh with_id(eh e, const char16_t* id) {
    e->atts.set(html::ATTR_ID, tool::wchars(id));
    return e;
}

// The children as text: tag names, "#" for text, "!" for comments.
inline std::string shape(const element* e) {
    std::string s;
    for (const nh& c : e->children) {
        if (!s.empty()) s += ' ';
        if (c->is_element())
            s += c->node_name().c_str();
        else
            s += c->is_comment() ? "!" : "#";
    }
    return s;
}

// Every child's parent and index agree with the list.
inline bool links_consistent(const element* e) {
    for (int i = 0; i < e->children.size(); ++i)
        if (e->children[i]->parent.ptr() != e || e->children[i]->index != i) return false;
    return true;
}

} // namespace html_test
