/*
 * Checks the spell checkers a factory hands out by language: check reports misspellings to a
 * callback and answers whether the text was free of them, while guesses proposes replacements. The
 * factory must find an English dictionary on the machine, or the tests fail.
 */
#include <gtest/gtest.h>
#include <vector>
#include "tool/spell_checker.h"

namespace {

struct hunspell : testing::Test {
    tool::handle<tool::spell_checker_factory> factory = tool::spell_checker_factory::create_factory();
};

TEST_F(hunspell, reports_misspelled_words_in_utf16_offsets) {
    tool::handle<tool::spell_checker> c = factory->create(u"en-US");
    ASSERT_TRUE(c);
    struct report {
        int action, start, length;
    };
    std::vector<report> got;
    auto record = [&](int a, int s, int n, tool::wchars r) {
        EXPECT_TRUE(r.length == 0);
        got.push_back({a, s, n});
    };
    EXPECT_TRUE(c->check(u"the cat, 42 times", record));
    EXPECT_TRUE(c->check(u"the", record));
    EXPECT_TRUE(got.empty());
    // Offsets count UTF-16 units: the emoji takes 0 and 1, the space 2, so the first misspelling
    // starts at 3 and the second at 11.
    EXPECT_FALSE(c->check(u"\U0001F600 teh cat teh", record));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].action, tool::SPELL_CORRECTIVE_ACTION);
    EXPECT_EQ(got[0].start, 3); // after a surrogate pair and a space
    EXPECT_EQ(got[0].length, 3);
    EXPECT_EQ(got[1].start, 11);
    EXPECT_TRUE(c->check(u"", record));

    // The order of the guesses is left open; only their number and the presence of the right word
    // are checked.
    tool::array<tool::ustring> g = c->guesses(u"teh");
    EXPECT_LE(g.size(), 6);
    bool has_the = false;
    for (const tool::ustring& s : g) has_the |= s == tool::ustring(u"the");
    EXPECT_TRUE(has_the);
}

TEST_F(hunspell, languages_map_to_dictionaries) {
    tool::handle<tool::spell_checker> us = factory->create(u"en-US");
    EXPECT_EQ(factory->create(u"en-US").get(), us.get()); // one checker per language
    EXPECT_TRUE(factory->create(u"en")); // a bare language: its first dictionary
    // Unknown languages and names with path characters or dots get no checker.
    for (const char16_t* none : {u"xx-YY", u"", u"../en_US", u"en.US"}) EXPECT_FALSE(factory->create(none)) << tool::string(tool::ustring(none)).c_str();
}

} // namespace
