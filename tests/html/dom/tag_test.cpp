/*
 * Checks the table that maps tag names to ids and ids to their type, models and declarations. The
 * table is shared by the whole process, so names registered by one test remain for the next, and
 * expected ids of new names are measured instead of written down. Lookups are tried with ids
 * inside the table, past its end and at the reserved top values, since each group has its own
 * fallback. Declarations can be dropped and set up again without disturbing names or ids.
 */
#include <gtest/gtest.h>
#include "html/css/style_prop_list.h"
#include "html/dom/tag.h"
#include "tool/array.h"

using html::tag;

namespace {
// The number of tags registered so far (147 in a fresh process).
unsigned tag_count() {
    // Ids are handed out one after another, so the first id from STATIC_COUNT on that reads as
    // "_unknown" is the next free one.
    unsigned n = tag::STATIC_COUNT;
    while (tag::symbol_name(n) != "_unknown") ++n;
    return n;
}
} // namespace

TEST(tag_table, names_and_fixed_ids) {
    static const struct {
        const char* name;
        bool create;
        unsigned id;
    } cases[] = {
        {"DIV", false, 44},     {"div", false, 44}, {"Div", true, 44},      {"nosuchtag", false, 0},
        {"br", false, 22},      {"p", false, 32},   {"html", false, 66},    {"table", false, 69},
        {"include", false, 103}, {"svg", false, 125}, {"::before", false, 34}, {"_total", false, 146},
    };
    // "Div" asks for creation yet still gives 44: an existing name is found whatever its case and
    // no second entry is made. Without creation an unregistered name gives 0, the id of
    // "_unknown".
    for (const auto& c : cases) EXPECT_EQ(tag::symbol(tool::string(c.name), c.create), c.id) << c.name;
    EXPECT_EQ(tag::symbol_name(0), "_unknown");
    EXPECT_EQ(tag::symbol_name(1), "tt");
    EXPECT_EQ(tag::symbol_name(5000), "_unknown");
    EXPECT_EQ(tag::symbol_name(0xFFFFFFFF), "_unknown");
}

TEST(tag_table, models_and_types) {
    for (const char* name : {"br", "input", "hr", "img", "basefont", "col", "meta", "link", "source"})
        EXPECT_EQ(tag::parsing_model(tag::symbol(tool::string(name), false)), tag::PMODEL_EMPTY) << name;
    for (const char* name : {"textarea", "plaintext", "terminal", "style", "script", "component", "reactor", "canvas"})
        EXPECT_EQ(tag::parsing_model(tag::symbol(tool::string(name), false)), tag::PMODEL_CDATA) << name;
    EXPECT_EQ(tag::parsing_model(tag::DIV), tag::PMODEL_NORMAL);
    EXPECT_EQ(tag::type(tag::symbol(tool::string("hr"), false)), tag::TAG_BLOCK);
    EXPECT_EQ(tag::type(tag::TD), tag::TAG_TABLE_CELL);
    EXPECT_EQ(tag::content_model(tag::A), tag::CMODEL_TRANSPARENT);
    EXPECT_EQ(tag::content_model(tag::BR), tag::CMODEL_EMPTY);
    // Reserved codes read as tag 0; ids past the table are inline with models 0.
    EXPECT_EQ(tag::type(0xFFFFFFFF), tag::TAG_INLINE);
    // The content model tells the two fallbacks apart: a reserved code has tag 0's CMODEL_INLINES,
    // while 5000 gets CMODEL_BLOCKS.
    EXPECT_EQ(tag::content_model(0xFFFFFFFE), tag::CMODEL_INLINES);
    EXPECT_EQ(tag::type(5000), tag::TAG_INLINE);
    EXPECT_EQ(tag::parsing_model(5000), tag::PMODEL_NORMAL);
    EXPECT_EQ(tag::content_model(5000), tag::CMODEL_BLOCKS);
}

TEST(tag_table, names_registered_on_demand) {
    // Taken before registering anything, because another test in the same process may already have
    // added names.
    unsigned first = tag_count();
    unsigned id = tag::symbol(tool::string("My-Widget"), true);
    EXPECT_EQ(id, first); // 147 in a fresh process
    EXPECT_EQ(tag::symbol(tool::chars("MY-WIDGET"), false), id);
    EXPECT_EQ(tag::symbol_name(id), "my-widget");
    EXPECT_EQ(tag::type(id), tag::TAG_UNKNOWN);
    EXPECT_EQ(tag::parsing_model(id), tag::PMODEL_NORMAL);
    EXPECT_EQ(tag::content_model(id), tag::CMODEL_BLOCKS);
    // Only one name was added since, so the next id follows directly. The lookup with create set
    // to false must not have used one up.
    EXPECT_EQ(tag::symbol(tool::string("other-widget"), true), id + 1);
    // A long name is not cut.
    tool::string longer;
    // A hundred rounds of two letters make a name of 200 characters.
    for (int i = 0; i < 100; ++i) longer += "Ab";
    unsigned long_id = tag::symbol(longer, true);
    // The table keeps names in lower case, so the expected text has to be lowered before
    // comparing.
    longer.to_lower();
    EXPECT_EQ(tag::symbol_name(long_id), longer);
}

TEST(tag_table, formatting_spans) {
    tool::array<unsigned> ids;
    ids.push(9999); // kept: the list is appended to
    tag::all_formatting_spans(ids);
    tool::array<unsigned> expected;
    expected.push(9999);
    // Ids 0 to 22 and the ten listed below make 33, so with 9999 in front the list holds 34
    // entries, in rising order.
    for (unsigned i = 0; i <= 22; ++i) expected.push(i);
    for (unsigned i : {34u, 35u, 36u, 62u, 96u, 97u, 98u, 117u, 120u, 146u}) expected.push(i);
    EXPECT_EQ(ids, expected);
}

TEST(tag_table, declarations_and_reinitialisation) {
    tool::handle<html::style_prop_list> base(new html::style_prop_list), div(new html::style_prop_list);
    // This tag gets no declarations of its own, which makes it the probe for the fallback to tag
    // 0.
    unsigned custom = tag::symbol(tool::string("decl-test"), true);
    // An existing name only gets its declarations.
    EXPECT_FALSE(tag::add_definition("_UNKNOWN", tag::TAG_BLOCK, tag::PMODEL_NORMAL, tag::CMODEL_BLOCKS, base));
    EXPECT_FALSE(tag::add_definition("DIV", tag::TAG_INLINE, tag::PMODEL_EMPTY, tag::CMODEL_TEXT, div));
    EXPECT_EQ(tag::type(tag::DIV), tag::TAG_BLOCK);
    EXPECT_EQ(tag::parsing_model(tag::DIV), tag::PMODEL_NORMAL);
    EXPECT_EQ(tag::type(0), tag::TAG_INLINE);

    EXPECT_EQ(tag::intrinsic_style(tag::DIV, false), div.get());
    EXPECT_EQ(tag::intrinsic_style(tag::DIV, true), div.get());
    // With false as the second argument a tag without declarations answers with tag 0's, and with
    // true it answers null.
    EXPECT_EQ(tag::intrinsic_style(custom, false), base.get()); // tag 0's
    EXPECT_EQ(tag::intrinsic_style(custom, true), nullptr);
    // A reserved code reads as tag 0 itself, so base is its own declaration list and is found even
    // with true.
    EXPECT_EQ(tag::intrinsic_style(0xFFFFFFFF, true), base.get());
    // One reference is the local handle and the other the table's; the lookups above leave none
    // behind.
    EXPECT_EQ(div->get_ref_count(), 2);

    // Clearing drops the declarations and keeps every name and id.
    html::init_symbols(false);
    EXPECT_EQ(tag::intrinsic_style(tag::DIV, true), nullptr);
    EXPECT_EQ(div->get_ref_count(), 1);
    // Called twice in a row to show that repeated setup moves no id, neither the built-in 44 nor
    // the custom one.
    html::init_symbols(true);
    html::init_symbols(true);
    EXPECT_EQ(tag::symbol(tool::string("div"), false), 44u);
    EXPECT_EQ(tag::symbol(tool::string("decl-test"), false), custom);
    EXPECT_EQ(tag::type(tag::DIV), tag::TAG_BLOCK);
}
