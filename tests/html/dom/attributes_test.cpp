/*
 * Checks the two-way table between attribute names and numeric ids. Lookup ignores case, known
 * names have fixed ids, and a new name gets an id above 125 that later lookups return again.
 */
#include <gtest/gtest.h>
#include "gool/name.h"
#include "html/dom/attributes.h"

using gool::name;

TEST(attribute_names, fixed_ids) {
    static const struct {
        const char* name;
        unsigned id;
    } cases[] = {
        {"class", 1}, {"CLASS", 1}, {"lang", 13}, {"media", 82}, {"ViewBox", 88}, {"window-state", 125},
        {"UNKNOWN", 0}, {"src", 7}, {"stroke-width", 100},
    };
    for (const auto& c : cases) EXPECT_EQ(name::symbol(c.name), c.id) << c.name;
    EXPECT_EQ(name::symbol_name(88), "viewbox"); // the spelling interned first
}

TEST(attribute_names, other_names_and_unknown_ids) {
    unsigned id = name::symbol("data-x");
    EXPECT_GT(id, 125u);
    EXPECT_EQ(name::symbol("DATA-X"), id);
    EXPECT_EQ(name::symbol(tool::chars("data-x")), id);
    EXPECT_EQ(name::symbol_name(id), "data-x");
    // 0 is also what looking up "UNKNOWN" gives; the others are ids no name was given here.
    for (unsigned unknown : {0u, 0xFFFFFFFFu, 0xFFFFFFFEu, 1000000u}) EXPECT_EQ(name::symbol_name(unknown), "UNKNOWN");
}
