#include "html/layout/pagination.h"
#include "layout_fixture.h"

using namespace layout_test;

namespace {

struct pagination : testing::Test {
    html_test::fake_view view;
    eh root = make(html::tag::DIV);
    html::page_range out;
    int count = 0;

    pagination() { html::block::instance().setup_on(view, *root); }
    // A child block of the root (or of `parent`) at y, `height` high.
    eh add(int y, int height, eh parent = nullptr, const std::function<void(html::style&)>& more = {}) {
        eh p = parent ? parent : root;
        eh e = make(html::tag::DIV);
        if (more) more(*e->style);
        html::block::instance().setup_on(view, *e);
        p->append(e, nullptr);
        p->layout->push(view, p.get(), e.get());
        e->layout->y = y;
        e->layout->height = height;
        e->layout->width = 100;
        return e;
    }
    int paginate(html::element& el, int top, int bottom, int page_no) {
        out = {bottom, bottom};
        return html::paginate(view, el, {top, bottom}, out, count, page_no);
    }
};

TEST_F(pagination, pages_of_elements) {
    eh a = add(1000, 300);
    EXPECT_EQ(paginate(*a, 1000, 1999, 2), 1);
    EXPECT_EQ(a->layout->first_page, 2);
    EXPECT_EQ(a->layout->last_page, 2);

    // Crossing from page 1 into page 2: the last page follows its children.
    eh b = add(800, 400);
    eh b1 = add(0, 100, b), b2 = add(300, 100, b);
    count = 0;
    EXPECT_EQ(paginate(*b, 0, 999, 1), 1); // b1
    EXPECT_EQ(b->layout->first_page, 1);
    EXPECT_EQ(b->layout->last_page, 1);
    count = 0;
    EXPECT_EQ(paginate(*b, 1000, 1999, 2), 1); // b2
    EXPECT_EQ(b->layout->first_page, 1);
    EXPECT_EQ(b->layout->last_page, 2);
    EXPECT_EQ(b2->layout->first_page, 2);

    html::drop_pagination(view, *root);
    for (eh e : {a, b, b1, b2}) EXPECT_EQ(e->layout->first_page + e->layout->last_page, 0);
}

TEST_F(pagination, page_break_values) {
    eh before = add(500, 100, nullptr, [](html::style& s) { s.page_break_before = 0; });
    count = 0;
    EXPECT_EQ(paginate(*before, 0, 999, 1), 1); // the first thing on the page stays
    count = 1;
    EXPECT_EQ(paginate(*before, 0, 999, 1), 0);
    EXPECT_EQ(out, html::page_range(500, 600));
    count = 1; // at the page top it never moves on
    EXPECT_EQ(paginate(*before, 500, 1499, 1), 1);

    eh inside = add(800, 300, nullptr, [](html::style& s) { s.page_break_inside = 100; });
    count = 1;
    EXPECT_EQ(paginate(*inside, 0, 999, 1), 0);
    EXPECT_EQ(out.s, 800);
    inside->layout->height = 1200; // taller than the page: no effect
    EXPECT_EQ(paginate(*inside, 0, 999, 1), 0);
    EXPECT_EQ(out.s, 999);

    eh after = add(400, 200, nullptr, [](html::style& s) { s.page_break_after = 50; });
    EXPECT_EQ(paginate(*after, 0, 999, 1), 1);
    EXPECT_EQ(out.s, 600);
    after->layout->y = 100; // ends above the middle
    EXPECT_EQ(paginate(*after, 0, 999, 1), 1);
    EXPECT_EQ(out.s, 999);
}

TEST_F(pagination, every_page_advances) {
    // A child taller than a page at its top, then one that asks for a
    // break before it: pages end at the bottom, then before the second.
    root->layout->height = 2600;
    root->layout->width = 100;
    add(0, 2000);
    add(2000, 600, nullptr, [](html::style& s) { s.page_break_before = 0; });
    tool::array<int> tops;
    html::paginate_document(view, *root, 1000, tops);
    ASSERT_EQ(tops.size(), 3);
    EXPECT_EQ(tops[0], 0);
    EXPECT_EQ(tops[1], 1000);
    EXPECT_EQ(tops[2], 2000);
}

} // namespace
