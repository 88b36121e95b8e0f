// Blocks changed through the view, as scripts change them, lay out as a
// fresh page of the same markup does. Layout keeps what an edit leaves alone
// (the list of laid-out children, the places of the children above and
// below the change); a seeded run of inserts, removals, moves, text and
// class changes on a column of blocks checks it against pages laid out from
// scratch after every step.
#include <array>
#include <random>
#include <string>
#include <vector>
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/dom/text.h"
#include "page_fixture.h"

namespace page_edits_test {

namespace {

using html::element;

struct block_item {
    std::string text;
    bool big = false;
};

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct page_edits : paint_test::page {
    static constexpr const char* rules =
        "<style>#c { font: 13px 'DejaVu Sans' } #c > div { margin: 3px 0 5px; padding: 1px } "
        "#c > div.big { margin-top: 11px; padding-bottom: 4px }</style>";

    static std::string markup_of(const std::vector<block_item>& items) {
        std::string out = std::string(rules) + "<div id=c>";
        for (const block_item& i : items) out += std::string("<div") + (i.big ? " class=big>" : ">") + i.text + "</div>";
        return out + "</div>";
    }
    // The column's children and the column, each as y, height and width in
    // its parent, after the update and a paint, as a window shows them.
    static std::vector<std::array<int, 3>> boxes(paint_test::pixel_window& win) {
        win.commit_update(false);
        win.snapshot();
        element* c = win.doc()->find_by_id(tool::wchars(u"c"), true, false);
        std::vector<std::array<int, 3>> out;
        for (element* k = c->first_element(); k; k = k->next_sibling_element()) {
            const html::recti r = k->border_box(win, element::TO_PARENT);
            out.push_back({r.s.y, r.height(), r.width()});
        }
        const html::recti r = c->border_box(win, element::TO_PARENT);
        out.push_back({r.s.y, r.height(), r.width()});
        return out;
    }
};

TEST_F(page_edits, blocks_changed_through_the_view_lay_out_as_a_fresh_page_does) {
    tool::handle<paint_test::pixel_window> fresh = new paint_test::pixel_window();
    fresh->on_size({300, 300});
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        auto words = [&] {
            std::string s;
            for (int i = 0, n = 1 + pick(20); i < n; ++i) s += "word" + std::to_string(pick(100)) + " ";
            return s;
        };
        std::vector<block_item> items(40 + pick(40));
        for (block_item& i : items) i.text = words();
        load(markup_of(items), 300, 300);
        element* c = by_id(u"c");
        auto make = [&](const block_item& i) {
            tool::handle<element> e = new element(html::tag::symbol(tool::chars("div"), true));
            if (i.big) e->atts.set(html::ATTR_CLASS, tool::ustring(u"big"));
            const std::u16string t = wide(i.text);
            e->append(new html::text(tool::wchars(t.c_str())), nullptr);
            return e;
        };
        std::string done; // the steps so far, for the report
        for (int step = 0; step < 30; ++step) {
            // One to three changes before the window shows them.
            for (int k = 0, n = 1 + pick(3); k < n; ++k) {
                const int at = pick(int(items.size()));
                element* it = c->children[at]->is_element() ? static_cast<element*>(c->children[at].get()) : nullptr;
                ASSERT_TRUE(it);
                switch (pick(5)) {
                case 0: { // insert before
                    block_item i{words(), pick(4) == 0};
                    ASSERT_TRUE(c->insert(at, make(i), w.get()));
                    items.insert(items.begin() + at, i);
                    done += " insert@" + std::to_string(at);
                    break;
                }
                case 1: // remove
                    if (items.size() < 20) break;
                    ASSERT_TRUE(it->remove(true, w.get()));
                    items.erase(items.begin() + at);
                    done += " remove@" + std::to_string(at);
                    break;
                case 2: { // new text
                    items[at].text = words();
                    const std::u16string t = wide(items[at].text);
                    it->set_text(w.get(), tool::wchars(t.c_str()));
                    done += " text@" + std::to_string(at);
                    break;
                }
                case 3: // margins and padding by class
                    items[at].big = !items[at].big;
                    it->set_attr(html::ATTR_CLASS, tool::wchars(items[at].big ? u"big" : u""), w.get());
                    done += " class@" + std::to_string(at);
                    break;
                default: { // move elsewhere
                    tool::handle<element> moved(it);
                    ASSERT_TRUE(moved->remove(true, w.get()));
                    const block_item i = items[at];
                    items.erase(items.begin() + at);
                    const int to = pick(int(items.size()) + 1);
                    ASSERT_TRUE(c->insert(to, moved, w.get()));
                    items.insert(items.begin() + to, i);
                    done += " move@" + std::to_string(at) + ">" + std::to_string(to);
                    break;
                }
                }
            }
            fresh->load_markup("<html><body style='margin:0'>" + markup_of(items) + "</body></html>");
            ASSERT_EQ(boxes(*w), boxes(*fresh)) << "seed " << seed << " step " << step << ":" << done;
            done += " |";
        }
    }
    fresh->stop();
}

} // namespace

} // namespace page_edits_test
