/*
 * Checks the table that gives each CSS property name a numeric id and a change type. Lookup only
 * searches, while symbol() adds a name it does not find, so the two differ in what they do with an
 * unknown name. The table is shared by the whole process, so names added by one test are visible
 * to later ones. That is why the next free id is measured, and why filling the table happens in a
 * child process.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "html/css/properties.h"

using html::cssa;

namespace {
// Finds the first unused id by walking up from 241, the first id after the built-in names, until
// the name wraps back to that of id 0.
unsigned property_count() {
    unsigned n = 241;
    while (cssa::symbol_name(n) != "direction") ++n; // ids past the table name id 0
    return n;
}
} // namespace

TEST(css_properties, ids_and_names) {
    EXPECT_EQ(cssa::lookup("direction"), 0u);
    EXPECT_EQ(cssa::lookup("display"), 1u);
    EXPECT_EQ(cssa::lookup("color"), 6u);
    EXPECT_EQ(cssa::lookup("zoom"), 240u);
    EXPECT_EQ(cssa::lookup("Display"), cssa::no_property); // names are case-sensitive
    EXPECT_EQ(cssa::lookup("displa"), cssa::no_property);
    EXPECT_EQ(cssa::lookup("displayx"), cssa::no_property);
    EXPECT_EQ(cssa::lookup(""), cssa::no_property);
    EXPECT_EQ(cssa::symbol_name(240), "zoom");
    // An id past the end reads as the name of id 0, but the no_property id gives empty text.
    EXPECT_EQ(cssa::symbol_name(5000), "direction");
    EXPECT_EQ(cssa::symbol_name(cssa::no_property), "");
}

TEST(css_properties, change_types) {
    static const struct {
        const char* name;
        html::STYLE_CHANGE_TYPE change;
    } cases[] = {
        {"border-bottom-width", html::CHANGE_MODEL}, {"border-top-width", html::CHANGE_DIMENSION},
        {"color", html::CHANGE_REDRAW},              {"display", html::CHANGE_MODEL},
        {"margin", html::CHANGE_DIMENSION},          {"zoom", html::CHANGE_MODEL},
        {"style-set-base", html::CHANGE_REDRAW},     {"position", html::CHANGE_DIMENSION},
    };
    for (const auto& c : cases) EXPECT_EQ(cssa::symbol_change_type(cssa::lookup(c.name)), c.change) << c.name;
    EXPECT_EQ(cssa::symbol_change_type(cssa::no_property), html::CHANGE_NONE);
    EXPECT_EQ(cssa::symbol_change_type(5000), html::CHANGE_NONE);
}

TEST(css_properties, new_names_and_new_change_types) {
    unsigned first = property_count(); // 241 in a fresh process
    unsigned id = cssa::symbol("my-prop");
    EXPECT_EQ(id, first);
    // A name added without a change type starts as CHANGE_NONE.
    EXPECT_EQ(cssa::symbol_change_type(id), html::CHANGE_NONE);
    EXPECT_EQ(cssa::lookup("my-prop"), id);
    EXPECT_EQ(cssa::symbol("my-prop"), id);
    EXPECT_EQ(cssa::lookup("My-prop"), cssa::no_property);

    // Registering again replaces the change type and keeps the id.
    EXPECT_EQ(cssa::symbol("color", html::CHANGE_MODEL), 6u);
    EXPECT_EQ(cssa::symbol_change_type(6), html::CHANGE_MODEL);
    // Asking for a known name without a change type leaves the stored type alone.
    EXPECT_EQ(cssa::symbol("color"), 6u);
    EXPECT_EQ(cssa::symbol_change_type(6), html::CHANGE_MODEL);
    // Puts the change type back, because other tests in this process read it.
    cssa::symbol("color", html::CHANGE_REDRAW);
}

// The tree is bounded: once it is full a new name is refused, and what it
// holds still reads back. Runs in a child process, which fills the
// process-wide table.
namespace {
[[noreturn]] void fill_the_table() {
    char name[16];
    unsigned n = 0, last = 0;
    for (;; ++n) {
        snprintf(name, sizeof name, "x-%u", n);
        unsigned id = cssa::symbol(name);
        // The refusal is the only way out of the loop, and it leaves the refused name in the
        // buffer for the checks below.
        if (id == cssa::no_property) break;
        last = id;
    }
    bool ok = n > 1000 && cssa::lookup(name) == cssa::no_property && cssa::symbol(name) == cssa::no_property;
    // n counts the accepted names from 0, so the last one that fitted is n - 1.
    snprintf(name, sizeof name, "x-%u", n - 1);
    ok = ok && cssa::lookup(name) == last && cssa::lookup("zoom") == 240 && cssa::lookup("display") == 1;
    // The parent process sees only the exit code, so all checks are folded into it.
    exit(ok ? 0 : 1);
}
} // namespace

// Googletest runs suites whose names end in DeathTest ahead of the others.
TEST(css_properties_DeathTest, full_tree_refuses_new_names) {
    EXPECT_EXIT(fill_the_table(), ::testing::ExitedWithCode(0), "");
}
