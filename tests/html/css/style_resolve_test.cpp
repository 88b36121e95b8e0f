/*
 * Checks the two steps that complete a style. resolve() fills a child from its parent: text fields
 * are inherited when unset, box fields only on request, and relative lengths turn absolute once
 * the font size is known. apply_to() lays one style over another, limited by a bit mask of parts.
 * Lengths are given in thousandths of their unit, so 12000 PT is 12pt.
 */
#include <gtest/gtest.h>
#include "gool/fake_application.h"
#include "gool/font.h"
#include "html/css/element_context.h"
#include "html/css/shadow_def.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "../fake_view.h"

using namespace html_test;
using html::size_v;
using html::style;
using V = tool::value;

namespace {

using sh = tool::handle<style>;

// Members are initialised in the order of declaration, and ctx takes the document pointer from
// doc, so doc has to stay in front of it. The context has no element.
struct style_resolve : test::with_application {
    fake_view v;
    tool::handle<html::document> doc{new html::document()};
    html::element_context ctx{nullptr, doc.get()};

    static sh fresh() { return sh(style::create()); }
    // A parent as resolution leaves one: a 12pt font, a colour, a family.
    static sh resolved_parent() {
        sh p = fresh();
        p->font_size = size_v(12000, size_v::PT);
        p->color = gool::color_v::literal(10, 20, 30);
        p->font_family = u"Serif";
        p->font_weight = 700;
        p->line_height = size_v(18000, size_v::PT);
        p->text_decoration_line = html::TEXT_DECORATION_UNDERLINE;
        p->mapping.word = 0x12345;
        return p;
    }
};

TEST_F(style_resolve, child_without_text_declarations_takes_every_text_field) {
    sh p = resolved_parent();
    sh c = fresh();
    c->resolve(v, nullptr, *p);
    // Comparing the char_style base covers the text fields in one go, so a field that resolve()
    // forgets to copy shows up here, provided resolved_parent() sets it.
    EXPECT_TRUE(static_cast<const html::char_style&>(*c) == *p);
    EXPECT_EQ(c->font_size.unit, size_v::PT);
    EXPECT_EQ(c->font_size.number(), 12000);
    EXPECT_EQ(c->color, p->color);
}

TEST_F(style_resolve, font_relative_lengths_become_absolute) {
    sh p = fresh();
    sh c = fresh();
    // A plain number line height is multiplied after the font size is final.
    c->font_size = size_v(16000, size_v::PX);
    c->line_height = size_v(1500, size_v::NUMBER);
    c->resolve(v, nullptr, *p);
    // 1.5 times 16px is 24px. The result takes the unit of the font size, here PX.
    EXPECT_EQ(c->line_height.unit, size_v::PX);
    EXPECT_EQ(c->line_height.number(), 24000);

    // 2em under 10px (7.5pt) is 20px, i.e. 15pt.
    p->font_size = size_v(10000, size_v::PX);
    c = fresh();
    c->font_size = size_v(2000, size_v::EM);
    c->line_height = size_v(1500, size_v::NUMBER);
    c->letter_spacing = size_v(100, size_v::EM);
    c->resolve(v, nullptr, *p);
    EXPECT_EQ(c->font_size.unit, size_v::PT);
    EXPECT_EQ(c->font_size.number(), 15000);
    // 1.5 times the final 15pt is 22.5pt; multiplying by the parent's 7.5pt would give 11.25pt.
    EXPECT_EQ(c->line_height.number(), 22500);
    // Letter spacing follows the element's own font size, not the parent's.
    EXPECT_EQ(c->letter_spacing.unit, size_v::PT);
    // 0.1em of the element's 15pt is 1.5pt.
    EXPECT_EQ(c->letter_spacing.number(), 1500);

    // "inherit" line height and an unset letter spacing take the parent's.
    p->line_height = size_v(9000, size_v::PT);
    p->letter_spacing = size_v(1000, size_v::PT);
    c = fresh();
    // Keywords share the length type: the unit is KEYWORD and the number holds the keyword's code,
    // so the unit must be checked before the number is read as a length.
    c->line_height = size_v(V::INHERIT, size_v::KEYWORD);
    c->resolve(v, nullptr, *p);
    EXPECT_EQ(c->line_height.number(), 9000);
    EXPECT_EQ(c->letter_spacing.number(), 1000);
}

TEST_F(style_resolve, rem_follows_the_document_style_and_ch_keeps_its_proportion) {
    // The document's 20pt and the parent's 10pt differ on purpose: 2rem gives 40pt from the first
    // and would give 20pt from the second. The document has to be passed to resolve() for this.
    doc->style = fresh();
    doc->style->font_size = size_v(20000, size_v::PT);
    sh p = fresh();
    p->font_size = size_v(10000, size_v::PT);
    sh c = fresh();
    c->font_size = size_v(2000, size_v::REM);
    c->resolve(v, doc.get(), *p);
    EXPECT_EQ(c->font_size.number(), 40000);

    // Two inputs show that the result is proportional and not a fixed fallback: 1000 becomes 500
    // and 3000 becomes 1500, with the unit still CH.
    for (int n : {1000, 3000}) {
        c = fresh();
        c->font_size = size_v(n, size_v::CH);
        c->resolve(v, doc.get(), *p);
        EXPECT_EQ(c->font_size.unit, size_v::CH);
        EXPECT_EQ(c->font_size.number(), n / 2);
    }
}

TEST_F(style_resolve, paragraph_and_box_parts_inherit_by_their_rules) {
    sh p = fresh();
    p->margin[0] = size_v(5000, size_v::PX);
    p->text_indent = size_v(7000, size_v::PX);
    p->text_align = 2;
    p->background_color = gool::color_v::literal(1, 2, 3);
    p->opacity = 100;

    sh c = fresh();
    c->resolve(v, nullptr, *p);
    // Margin, indent and background stay undefined without a request, while the text alignment is
    // taken from the parent unasked.
    EXPECT_TRUE(c->margin[0].is_undefined());
    EXPECT_TRUE(c->text_indent.is_undefined());
    EXPECT_EQ(c->text_align.raw(), 2);
    EXPECT_TRUE(c->background_color.is_undefined());

    c = fresh();
    c->margin[0] = size_v(V::INHERIT, size_v::KEYWORD);
    c->text_indent = size_v(V::INHERIT, size_v::KEYWORD);
    c->background_color = gool::color_v::inherit();
    // 0xFFFFFFFE is the inherit mark of a level, next to 0xFFFFFFFF for one that is not set;
    // resolve() replaces it with the parent's 100.
    c->opacity = html::level_v(0xFFFFFFFEu);
    c->resolve(v, nullptr, *p);
    EXPECT_EQ(c->margin[0].number(), 5000);
    EXPECT_EQ(c->text_indent.number(), 7000);
    EXPECT_EQ(c->background_color, p->background_color);
    EXPECT_EQ(c->opacity.raw(), 100u);
}

TEST_F(style_resolve, inline_in_inline_takes_the_vertical_alignment) {
    static const struct {
        int parent_align; // INT_MIN: not set
        int child_align;
        int want;
    } cases[] = {
        {4, INT_MIN, 4},       // the parent's
        {INT_MIN, INT_MIN, 6}, // baseline when the parent has none
        {0, INT_MIN, 6},       // or auto
        {4, 2, 2},             // a declared one stays
    };
    // Parent and child both have display 1, the inline case. Each round builds new styles, because
    // resolve() writes its result into the child.
    for (const auto& k : cases) {
        sh p = fresh();
        p->display = 1;
        p->vertical_align = k.parent_align;
        sh c = fresh();
        c->display = 1;
        c->vertical_align = k.child_align;
        c->resolve(v, nullptr, *p);
        EXPECT_EQ(c->vertical_align.raw(), k.want) << k.parent_align << " " << k.child_align;
    }
    // A block child keeps an unset alignment.
    sh p = fresh();
    p->display = 1;
    p->vertical_align = 4;
    sh c = fresh();
    // Only the child's display changes here; the parent is inline and has an alignment to offer,
    // yet the child does not take it.
    c->display = 3;
    c->resolve(v, nullptr, *p);
    EXPECT_TRUE(c->vertical_align.is_undefined());
}

TEST_F(style_resolve, overlay_adds_decoration_lines_and_none_clears_them) {
    sh src = fresh();
    sh dst = fresh();
    dst->text_decoration_line = html::TEXT_DECORATION_OVERLINE;
    src->text_decoration_line = html::TEXT_DECORATION_UNDERLINE;
    // Mask 0x01 is enough for the decoration line. Unlike a plain field it is merged: the source's
    // underline joins the overline already in the target.
    src->apply_to(ctx, *dst, 0x01, false);
    EXPECT_EQ(dst->text_decoration_line.raw(), html::TEXT_DECORATION_OVERLINE | html::TEXT_DECORATION_UNDERLINE);
    src->text_decoration_line = html::TEXT_DECORATION_NONE;
    src->apply_to(ctx, *dst, 0x01, false);
    EXPECT_EQ(dst->text_decoration_line.raw(), 0);
    // An unset source leaves the target alone; inherit is carried as it is.
    src->text_decoration_line = tool::flagsv<html::text_decoration_e>();
    dst->text_decoration_line = html::TEXT_DECORATION_OVERLINE;
    src->apply_to(ctx, *dst, 0x01, false);
    EXPECT_EQ(dst->text_decoration_line.raw(), html::TEXT_DECORATION_OVERLINE);
    // INT_MIN + 1 stands for inherit, one above the INT_MIN of an unset value. It replaces the
    // overline and is not merged into it, so that a later resolve() can still recognise it.
    src->text_decoration_line = tool::flagsv<html::text_decoration_e>(tool::t_value<int>(INT_MIN + 1));
    src->apply_to(ctx, *dst, 0x01, false);
    EXPECT_TRUE(dst->text_decoration_line.is_inherit());
}

TEST_F(style_resolve, apply_to_follows_the_part_mask) {
    // The source has at least one field in each of several parts, so a mask that lets through too
    // much or too little shows up in the target.
    sh src = fresh();
    src->color = gool::color_v::literal(1, 1, 1);
    src->text_align = 3;
    src->background_color = gool::color_v::literal(9, 9, 9);
    src->opacity = 10;
    src->width = size_v(100000, size_v::PX);
    src->transitions = new html::transition_def();
    src->declared_attributes.set(42, V(7));

    sh dst = fresh();
    // 0x08 lets the width through but not the background or opacity, so the box fields are spread
    // over more than one bit.
    EXPECT_FALSE(src->apply_to(ctx, *dst, 0x08, false));
    EXPECT_TRUE(dst->background_color.is_undefined());
    EXPECT_TRUE(dst->opacity.raw() == 0xFFFFFFFFu);
    EXPECT_EQ(dst->width.number(), 100000);
    EXPECT_TRUE(dst->color.is_undefined());
    EXPECT_TRUE(dst->text_align.is_undefined());
    EXPECT_FALSE(dst->transitions);
    EXPECT_TRUE(dst->declared_attributes.is_empty());

    // Important declarations: a computed style has none.
    dst = fresh();
    // Nothing is copied even with the full mask, so the same target can serve the normal pass
    // below.
    src->apply_to(ctx, *dst, 0x7F, true);
    EXPECT_TRUE(dst->width.is_undefined());

    src->apply_to(ctx, *dst, 0x7F, false);
    EXPECT_EQ(dst->color, src->color);
    EXPECT_EQ(dst->text_align.raw(), 3);
    EXPECT_EQ(dst->background_color, src->background_color);
    EXPECT_EQ(dst->opacity.raw(), 10u);
    // The transitions are shared by pointer, not copied, so a change to the definition is seen by
    // both styles.
    EXPECT_EQ(dst->transitions.get(), src->transitions.get());
    V got;
    ASSERT_TRUE(dst->declared_attributes.get(42, got));
    EXPECT_EQ(got, V(7));

    // 0x3F stops short of the declared attributes.
    dst = fresh();
    // 0x3F is 0x7F without 0x40, so the declared attributes hang on that bit and the transitions
    // on a lower one.
    src->apply_to(ctx, *dst, 0x3F, false);
    EXPECT_TRUE(dst->declared_attributes.is_empty());
    EXPECT_EQ(dst->transitions.get(), src->transitions.get());
}

TEST_F(style_resolve, shared_inherit_shadow_takes_the_parent_list) {
    sh p = fresh();
    tool::value_handle<html::shadow_def> list(new html::shadow_def());
    list->x = size_v(2000, size_v::PX);
    // One list serves as both shadows, so the two fields are checked against the same pointer.
    p->text_shadow = list;
    p->box_shadow = list;
    sh c = fresh();
    c->text_shadow = html::shadow_def::inherit_shadow();
    c->box_shadow = html::shadow_def::inherit_shadow();
    c->resolve(v, nullptr, *p);
    // The inherit marker is itself a shadow_def shared by its users. It must be replaced by the
    // parent's pointer and never written through.
    EXPECT_EQ(c->text_shadow.get(), list.get());
    EXPECT_EQ(c->box_shadow.get(), list.get());
    // Without inherit the box shadow is not taken; the text shadow is.
    c = fresh();
    c->resolve(v, nullptr, *p);
    EXPECT_EQ(c->text_shadow.get(), list.get());
    EXPECT_FALSE(c->box_shadow.get());
}

} // namespace
