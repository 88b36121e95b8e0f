// Floats and positioning containers, visibility chains, language and theme.
#include "geometry_fixture.h"
#include "html/css/keyword_tables.h"
#include "html/dom/element_geometry.h"

namespace element_containers_test {

using namespace geometry_test;

namespace {

struct containers : fixture {};

TEST_F(containers, floats_containers) {
    eh outer = add(nullptr, 0, 0, 300, 300);
    eh inner = add(outer.get(), 0, 0, 100, 100);
    eh fl = add(inner.get(), 0, 0, 10, 10);
    // The overflow value alone decides here. The outer box does not collect floats either, so when
    // inner declines, the search from fl ends at the document.
    static const struct { int overflow; bool collects; } cases[] = {
        {html::OVERFLOW_HIDDEN, true},
        {html::OVERFLOW_AUTO, true},
        {html::OVERFLOW_SCROLL_INDICATOR, true},
        {html::OVERFLOW_NONE, false}, // none counts like visible
        {html::OVERFLOW_VISIBLE, false},
    };
    for (const auto& c : cases) {
        inner->style->overflow_y = c.overflow;
        EXPECT_EQ(inner->is_floats_container(v), c.collects) << c.overflow;
        EXPECT_EQ(fl->floats_parent(v), c.collects ? inner.get() : doc.get());
    }
    // With overflow undefined again, display 2 has to qualify on its own. Next, display goes back
    // to 3 so that floating is the sole reason.
    inner->style->overflow_y = html::UNDEFINED_INT;
    inner->style->display = 2; // inline-block
    EXPECT_TRUE(inner->is_floats_container(v));
    inner->style->display = 3;
    inner->style->float_ = html::float_to_value(2);
    EXPECT_TRUE(inner->is_floats_container(v));
    eh body = add(nullptr, 0, 0, 10, 10, html::tag::BODY);
    EXPECT_TRUE(body->is_floats_container(v));
}

TEST_F(containers, positioning_containers) {
    eh a = add(nullptr, 0, 0, 300, 300);
    eh b = add(a.get(), 0, 0, 100, 100);
    eh abs = add(b.get(), 0, 0, 10, 10);
    abs->style->position = html::style::POSITION_ABSOLUTE;
    // b has no position set at this point, so the transform alone makes it the container. The
    // three lookups from abs must then agree on b.
    b->style->transforms = translation(1, 1);
    EXPECT_TRUE(b->is_abs_pos_container(v)) << "a transformed static element contains";
    EXPECT_EQ(abs->check_positioned_containment(v), b.get());
    EXPECT_EQ(abs->z_owner(), b.get());
    EXPECT_EQ(abs->pos_parent(v), b.get());

    // The transform is removed first, so that the relative position is what qualifies b in the
    // second half.
    b->style->transforms = nullptr;
    b->style->position = html::style::POSITION_RELATIVE;
    EXPECT_TRUE(b->is_abs_pos_container(v));
    EXPECT_FALSE(b->is_abs_pos_root_container(v)) << "a root needs a z-index";
    b->style->z_index = 2;
    EXPECT_TRUE(b->is_abs_pos_root_container(v));
    EXPECT_TRUE(doc->is_abs_pos_container(v));
}

TEST_F(containers, absolute_element_in_a_popup_child_resolves_to_the_view_root) {
    v.root_doc = doc;
    eh a = add(nullptr, 0, 0, 300, 300);
    a->style->position = html::style::POSITION_RELATIVE;
    eh pop = add(a.get(), 0, 0, 100, 100);
    // The parent is relatively positioned and would otherwise be the nearest container. The flag
    // takes the element out of the flow, and the lookup goes to the view's root document instead.
    pop->flags |= E::DETACHED_FROM_FLOW;
    pop->style->position = html::style::POSITION_ABSOLUTE;
    EXPECT_EQ(pop->abs_pos_parent(v), doc.get());
    EXPECT_EQ(html::view_root(*pop), doc.get());
    v.root_doc = nullptr;
}

TEST_F(containers, visibility_chains_stop_at_popups_and_the_stop_element) {
    eh a = add(nullptr, 0, 0, 300, 300);
    eh pop = add(a.get(), 0, 0, 100, 100);
    eh in = add(pop.get(), 0, 0, 10, 10);
    EXPECT_TRUE(in->is_visible(v));
    a->style->visibility = 1; // hidden
    EXPECT_FALSE(in->is_visible(v));
    EXPECT_TRUE(in->takes_space(v)) << "hidden still takes space";
    // The stop element ends the walk before it reaches a, so the hidden ancestor is not seen and
    // the answer is true.
    EXPECT_TRUE(in->is_visible(v, pop.get()));
    pop->state |= E::STATE_POPUP;
    EXPECT_TRUE(in->is_visible(v)) << "the walk stops at the popup";
    a->style->visibility = 0;
    // Zero opacity separates the two queries: the element still counts as visible but is no longer
    // drawable.
    in->style->opacity = 0;
    EXPECT_TRUE(in->is_visible(v));
    EXPECT_FALSE(in->is_drawable(v));
    // While painting draws an element, the walk ends there.
    E::drawing_element = in.get();
    EXPECT_TRUE(in->is_drawable(v));
    // This member is shared by all elements, so a value left here would change the answers in
    // later tests.
    E::drawing_element = nullptr;
    in->style->display = 0;
    EXPECT_FALSE(in->takes_space(v));
}

TEST_F(containers, language_and_theme_are_lower_cased_inherited_and_cached) {
    eh a = add(nullptr, 0, 0, 300, 300);
    eh b = add(a.get(), 0, 0, 10, 10);
    a->atts.set(html::ATTR_LANG, tool::wchars(u"EN-gb"));
    a->atts.set(html::ATTR_THEME, tool::wchars(u"Dark"));
    EXPECT_EQ(b->get_lang(), tool::ustring(u"en-gb"));
    EXPECT_EQ(b->get_theme(), tool::ustring(u"dark"));
    // Changing the attribute does not clear the answer cached on a. b keeps returning "en-gb"
    // until a's record is cleared by hand below.
    a->atts.set(html::ATTR_LANG, tool::wchars(u"fr"));
    EXPECT_EQ(b->get_lang(), tool::ustring(u"en-gb")) << "cached";
    // A leaf makes no record of its own for the answer: it asks its parent,
    // which has a child element and so keeps it.
    EXPECT_EQ(b->rare, nullptr);
    ASSERT_NE(a->rare, nullptr);
    a->rare->lang.clear();
    EXPECT_EQ(b->get_lang(), tool::ustring(u"fr"));
    // Creating a record for b changes where the answer is kept, not what it is: from now on b
    // stores "fr" itself.
    b->rare_for_write();
    EXPECT_EQ(b->get_lang(), tool::ustring(u"fr"));
    EXPECT_EQ(b->rare->lang, u"fr") << "one that has a record keeps the answer in it";

    eh anchor = add(nullptr, 0, 0, 10, 10);
    anchor->atts.set(html::ATTR_LANG, tool::wchars(u"de"));
    eh pop = add(a.get(), 0, 0, 10, 10);
    pop->state |= E::STATE_POPUP;
    // The popup sits inside a, whose language is "fr", while the anchor declares "de". The anchor
    // is asked, so the two sources cannot be confused.
    v.anchor = anchor.get();
    EXPECT_EQ(pop->get_lang(), tool::ustring(u"de")) << "the anchor's, not the parent's";
    v.anchor = nullptr;
    eh orphan = add(nullptr, 0, 0, 10, 10);
    // Nothing declared up to the document: the document answers the view's.
    EXPECT_EQ(orphan->get_lang(), v.get_lang());
}

} // namespace

} // namespace element_containers_test
