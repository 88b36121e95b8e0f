/*
 * Fixes the behaviour of the regular expression engine through its two layers. The lower one
 * compiles a pattern into a program, runs it over UTF-16 units and returns a table of start and
 * end pointers; the first pair is the whole match and the groups follow. The upper one, wregexp,
 * keeps the pattern, the last match and the position where a global search resumes. Many table
 * rows record a dialect of its own, so expectations from other engines do not carry over.
 */
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include "tool/regexp.h"
#include "tool/regexp_object.h"

using namespace tool;
using namespace std::literals;

namespace {
// "s,e" per pair ("-" for an unset group), joined by spaces; "no match" or
// the error text otherwise.
std::string run(std::u16string_view pattern, std::u16string_view subject, int flags = 0) {
    // The table points into the subject, so positions are differences from the start of this local
    // copy, and the text is built before it goes away.
    std::u16string p(pattern), s(subject);
    rex_loot loot;
    // 0 is a match and 1 a clean miss; other values are error codes with a text.
    int r = rex_match(p.data(), p.size(), flags, s.data(), s.size(), &loot);
    if (r == 1) return "no match";
    if (r != 0) return rex_errmsg(r);
    std::string out;
    for (int i = 0; i < loot.count; ++i) {
        if (!out.empty()) out += ' ';
        const rex_loot::pair& c = loot.caps[i];
        out += c.start ? std::to_string(c.start - s.data()) + "," + std::to_string(c.end - s.data()) : "-";
    }
    return out;
}

std::u16string groups(int n) {
    std::u16string p;
    for (int i = 0; i < n; ++i) p += u"(a)";
    return p;
}
} // namespace

TEST(regexp, compile_errors_have_their_texts) {
    // A loop is refused if its body can match nothing, as in (a*)* or (a|)+. A back reference is
    // refused if its group is still open or comes later.
    static const struct {
        const char16_t* pattern;
        const char* error;
    } cases[] = {
        {u"a{3,2}", "invalid quantifier"},
        {u"(a*)*", "infinite loop empty string"},
        {u"(a|)+", "infinite loop empty string"},
        {u"(?:^)*", "infinite loop empty string"},
        {u"[z-a]", "invalid charset range"},
        {u"[abc", "malformed charset"},
        {u"(ab", "unmatched left parenthesis"},
        {u"(?=ab", "unmatched left parenthesis"},
        {u"ab)", "unmatched right parenthesis"},
        {u"\\2(a)(b)", "invalid back reference"},
        {u"(a\\1)", "invalid back reference"},
        {u"*a", "syntax error"},
        {u"a**", "syntax error"},
        {u"a{99999}", "numeric overflow"},
    };
    for (auto& c : cases) {
        std::u16string p(c.pattern);
        // Without a place for the program the compile call serves as a syntax check.
        int code = rex_compile(p.data(), p.size(), 0, nullptr, true);
        EXPECT_STREQ(rex_errmsg(code), c.error) << std::string(p.begin(), p.end());
    }
    EXPECT_STREQ(rex_errmsg(99), "invalid error code");

    // Nesting that would exhaust the stack is refused.
    std::u16string deep;
    // These groups are never closed; the limit on depth gives the same error code as other bad
    // syntax.
    for (int i = 0; i < 5000; ++i) deep += u"(?:";
    EXPECT_EQ(rex_compile(deep.data(), deep.size(), 0, nullptr, true), REX_SYNTAX);

    // Each "{2,}" emits its body twice: 40 nested ones would need 2^40
    // instructions, which is refused instead of exhausting memory.
    std::u16string doubling;
    for (int i = 0; i < 40; ++i) doubling += u"(?:";
    doubling += u"a";
    for (int i = 0; i < 40; ++i) doubling += u"){2,}";
    rex_prog* prog = nullptr;
    EXPECT_EQ(rex_compile(doubling.data(), doubling.size(), 0, &prog, true), REX_SYNTAX);
    EXPECT_EQ(prog, nullptr);
    // The same limit applies when no program is asked for.
    EXPECT_EQ(rex_compile(doubling.data(), doubling.size(), 0, nullptr, true), REX_SYNTAX);
}

TEST(regexp, at_most_63_groups) {
    // 63 groups and the whole match fill the table's 64 pairs exactly.
    std::u16string ok = groups(63), bad = groups(64);
    rex_prog* prog = nullptr;
    ASSERT_EQ(rex_compile(ok.data(), ok.size(), 0, &prog, true), REX_OK);
    EXPECT_EQ(rex_get_captures(prog), 63);
    std::u16string s(63, u'a');
    rex_loot loot;
    ASSERT_EQ(rex_exec(prog, 0, s.data(), s.data() + s.size(), &loot), 0);
    EXPECT_EQ(loot.count, 64);
    // Group 63 takes the last of the 63 letters, at offset 62.
    EXPECT_EQ(loot.caps[63].start - s.data(), 62);
    rex_free(prog);
    EXPECT_STREQ(rex_errmsg(rex_compile(bad.data(), bad.size(), 0, &prog, true)), "too many captures");
    // The pointer still held the program freed above, so this shows that a failed compile sets it
    // to null.
    EXPECT_EQ(prog, nullptr);
}

TEST(regexp, matching) {
    // In this dialect \s does not match a tab and \w leaves out the underscore, though \b counts
    // it as part of a word. A \0 matches at the end of the subject. Offsets count UTF-16 units, so
    // a dot over a surrogate pair advances by two. A lookahead is not retried with a shorter
    // group: in baaabac, (?=(a+))a*b\1 fails at 1 and 2, where the group holds three and two
    // letters, and matches at 3.
    static const struct {
        const char16_t* pattern;
        // A view with its own length, because one subject has a zero unit in the middle.
        std::u16string_view subject;
        int flags;
        const char* result;
    } cases[] = {
        {u"a|", u"b", 0, "0,0"},
        {u"(a)|b", u"b", 0, "0,1 -"},
        {u"\\b", u" a", 0, "1,1"},
        {u"\\ba", u"ab", 0, "0,1"},
        {u"a.b", u"a\nb", 0, "no match"},
        {u"a.b", u"a-b", 0, "0,3"},
        {u"[A-C]+", u"xabcd", REX_IGNORE_CASE, "1,4"},
        {u"ABC", u"xabc", REX_IGNORE_CASE, "1,4"},
        {u"\\s", u"a\tb", 0, "no match"},
        {u"\\s", u"a\tb c", 0, "3,4"},
        {u"\\w+", u"_ab_", 0, "1,3"},
        {u"\\w+", u"-h\u00E9llo-", 0, "1,6"},
        {u"[\u00C0-\u00D6]+", u"x\u00E0\u00E9", REX_IGNORE_CASE, "1,3"},
        {u"\u00C9", u"\u00E9", REX_IGNORE_CASE, "0,1"},
        {u"\\b", u"_", 0, "0,0"},
        {u"\\Bb", u"ab", 0, "1,2"},
        {u"b", u"a\0b"sv, 0, "no match"}, // the search stops at a 0 unit
        {u"\\d+", u"ab123c", 0, "2,5"},
        {u"\\D\\S\\W", u"12a b-", 0, "3,6"},
        {u"[\\d-]+", u"a1-2b", 0, "1,4"},
        {u"[^abc]", u"abcd", 0, "3,4"},
        {u"[\\^a]+", u"x^a", 0, "1,3"},
        {u"[a-c-e]+", u"x-eab", 0, "1,5"},
        {u"^b", u"a\nb", 0, "no match"},
        {u"^b", u"a\nb", REX_MULTI_LINE, "2,3"},
        {u"a$", u"a\nb", REX_MULTI_LINE, "0,1"},
        {u"a\\0", u"aa", 0, "1,2"},
        {u"a(?=b)", u"acab", 0, "2,3"},
        {u"a(?!b)", u"abac", 0, "2,3"},
        {u"(?=(a+))a*b\\1", u"baaabac", 0, "3,6 3,4"},
        {u"(a+)b\\1", u"aaba", 0, "1,4 1,2"},
        {u"(a)\\1", u"aA", REX_IGNORE_CASE, "0,2 0,1"},
        {u"a+?", u"aaa", 0, "0,1"},
        {u"a*?b", u"aab", 0, "0,3"},
        {u"a??b", u"ab", 0, "0,2"},
        {u"x{2}", u"xxx", 0, "0,2"},
        {u"x{2,}", u"xxxx", 0, "0,4"},
        {u"x{,2}y", u"xxxy", 0, "1,4"},
        {u"x{1,2}?", u"xx", 0, "0,1"},
        {u"\\x41\\u0042\\n", u"AB\n", 0, "0,3"},
        {u"\\cJ", u"\n", 0, "0,1"},
        {u"a\\x4", u"a", 0, "no match"}, // a short hex escape matches nothing
        {u"(?:ab)+", u"ababa", 0, "0,4"},
        {u"a|b|c", u"xc", 0, "1,2"},
        {u"\\uD83D\\uDE00.", u"\U0001F600\U0001F600", 0, "0,4"},
    };
    for (auto& c : cases) {
        std::u16string p(c.pattern);
        EXPECT_EQ(run(c.pattern, c.subject, c.flags), c.result)
            << std::string(p.begin(), p.end());
    }
}

TEST(regexp, literal_patterns_without_syntax) {
    std::u16string p = u"a.b*\\d";
    rex_prog* prog = nullptr;
    // The last argument turns the syntax off, but not entirely: dot and star stand for themselves
    // while \d still matches the digit 7.
    ASSERT_EQ(rex_compile(p.data(), p.size(), 0, &prog, false), REX_OK);
    std::u16string s = u"xa.b*7";
    rex_loot loot;
    ASSERT_EQ(rex_exec(prog, 0, s.data(), s.data() + s.size(), &loot), 0);
    EXPECT_EQ(loot.caps[0].start - s.data(), 1);
    EXPECT_EQ(loot.caps[0].end - s.data(), 6);
    rex_free(prog);
}

// Counted loops keep their counters per alternative: a backtrack into an
// earlier iteration sees the counts of that iteration.
TEST(regexp, counted_loops_after_backtracking) {
    // In the first row, both rounds try "a" first; each then has to go back and take "ab" before c
    // fits at 4. In the third, the first round takes two letters and the second is left with the
    // one at 2.
    static const struct {
        const char16_t* pattern;
        const char16_t* subject;
        const char* result;
    } cases[] = {
        {u"(?:a|ab){2}c", u"ababc", "0,5"},
        {u"(?:a|ab){2,3}c", u"abaabc", "0,6"},
        {u"(a{1,2}){2}b", u"aaab", "0,4 2,3"},
        {u"x(?:ab|a){3}y", u"xaabay", "0,6"},
        {u"(?:a{2}|b)*c", u"aabaac", "0,6"},
    };
    for (auto& c : cases) EXPECT_EQ(run(c.pattern, c.subject), c.result);
}

TEST(regexp, global_search) {
    // All matches go into one table, one after another.
    EXPECT_EQ(run(u"a\\d", u"a1a2xa3", REX_GLOBAL), "0,2 2,4 5,7");
    // An empty match moves on by one character; no endless loop.
    EXPECT_EQ(run(u"x*", u"ab", REX_GLOBAL), "0,0 1,1 2,2");
    // After 0,2 an empty match is found at 2 and another at the end, 3.
    EXPECT_EQ(run(u"a*", u"aab", REX_GLOBAL), "0,2 2,2 3,3");
    // The table holds 64 pairs: appending stops when the next match would not fit.
    std::u16string s(100, u'a');
    // Each match takes two pairs, itself and its group, so 32 matches fill the table and a hundred
    // letters give no more.
    EXPECT_EQ(run(u"(a)", s, REX_GLOBAL), run(u"(a)", std::u16string(32, u'a'), REX_GLOBAL));
    rex_loot loot;
    std::u16string p = u"a";
    ASSERT_EQ(rex_match(p.data(), p.size(), REX_GLOBAL, s.data(), s.size(), &loot), 0);
    EXPECT_EQ(loot.count, 64);
    EXPECT_EQ(loot.caps[63].start - s.data(), 63);
}

// A back reference to a group that took no part matches empty; a loop over it
// must not spin.
TEST(regexp, loop_over_an_unset_group) {
    // The b branch leaves group 1 unset, so \1 matches nothing and c follows at 1.
    EXPECT_EQ(run(u"(?:(a)|b)\\1*c", u"bc"), "0,2 -");
    EXPECT_EQ(run(u"(?:(a)|b)\\1+c", u"bc"), "0,2 -");
    EXPECT_EQ(run(u"(a)\\1*", u"aaab"), "0,3 0,1");
}

TEST(regexp, replace_templates) {
    // The match is the b at 1; group 2 takes no part, which the templates below use.
    std::u16string p = u"(b)(c)?", s = u"abd";
    rex_loot m;
    ASSERT_EQ(rex_match(p.data(), p.size(), 0, s.data(), s.size(), &m), 0);
    auto expand = [&](const char16_t* t) {
        std::u16string tmpl(t);
        rex_loot out;
        // The result is the number of units, negative for a bad template. The pieces are pointer
        // pairs and not a new string, so they are joined while the template and the subject still
        // exist.
        int n = rex_replace(&m, s.data(), s.size(), tmpl.data(), tmpl.size(), &out);
        if (n < 0) return std::u16string(u"error");
        std::u16string r;
        for (int i = 0; i < out.count; ++i) r.append(out.caps[i].start, out.caps[i].end);
        EXPECT_EQ(int(r.size()), n);
        return r;
    };
    EXPECT_EQ(expand(u"[$1]"), u"[b]");
    // In order: the text before the match, the match, the text after it, a dollar sign, the match
    // again and group 1 with a leading zero. An unset group and one that does not exist both
    // expand to nothing.
    EXPECT_EQ(expand(u"$`|$&|$'|$$|$0|$01|$2|$9"), u"a|b|d|$|b|b||");
    EXPECT_EQ(expand(u"$x"), u"error");

    // More pieces than the table holds: the first 64 are kept.
    std::u16string many;
    for (int i = 0; i < 70; ++i) many += u"$1";
    rex_loot out;
    // Each piece is the single letter b, so 64 pieces are 64 units; the six left over are dropped
    // without an error.
    EXPECT_EQ(rex_replace(&m, s.data(), s.size(), many.data(), many.size(), &out), 64);
    EXPECT_EQ(out.count, 64);
}

TEST(regexp, strncmp_of_units) {
    EXPECT_EQ(strncmp(u"abc", u"abd", 2), 0);
    EXPECT_EQ(strncmp(u"abc", u"abd", 3), -1);
    // The limit may exceed the strings, since the comparison ends at the first difference.
    EXPECT_EQ(strncmp(u"b", u"a", 5), 1);
    EXPECT_EQ(strncmp(u"a\0x", u"a\0y", 3), 0); // stops after the 0 unit
}

TEST(wregexp, global_exec_walks_the_matches) {
    wregexp re;
    // The second flag makes the search global: each exec on the same text resumes behind the last
    // match.
    ASSERT_TRUE(re.compile(ustring(u"a\\d"), false, true, false));
    slice<char16_t> text(u"a1a1");
    ASSERT_TRUE(re.exec(text));
    EXPECT_EQ(re.get_match_start(0), 0);
    EXPECT_EQ(re.get_match_end(0), 2);
    ASSERT_TRUE(re.exec(text));
    EXPECT_EQ(re.get_match_start(0), 2);
    EXPECT_EQ(re.get_match_end(0), 4);
    EXPECT_FALSE(re.exec(text));
    EXPECT_EQ(re.last_index(), 4u);
    // A failed search does not wrap round; the position stays at the end.
    EXPECT_FALSE(re.exec(text));
    // Empty matches move the search on: repeated calls end.
    ASSERT_TRUE(re.compile(ustring(u"x*"), false, true, false));
    // Finds the empty matches at 0 and 1 but none at the end, where rex_match also reports one.
    // The bound of 5 stops a search that fails to advance.
    int found = 0;
    while (re.exec(slice<char16_t>(u"ab")) && found < 5) ++found;
    EXPECT_EQ(found, 2);
    ASSERT_TRUE(re.compile(ustring(u"a\\d"), false, true, false));
    // A new text starts over.
    EXPECT_TRUE(re.exec(slice<char16_t>(u"xa2")));
    EXPECT_EQ(re.get_match_start(0), 1);
}

TEST(wregexp, groups_and_substitution) {
    wregexp re;
    ASSERT_TRUE(re.compile(ustring(u"a(b)|(c)"), false, false, false));
    ASSERT_TRUE(re.exec(slice<char16_t>(u"xabx")));
    // The whole match and both groups count, although only one group can take part.
    ASSERT_EQ(re.get_number_of_matches(), 3);
    EXPECT_TRUE(re.get_match(1) == slice<char16_t>(u"b"));
    EXPECT_EQ(re.get_match_start(2), -1); // took no part
    EXPECT_TRUE(re.get_match(2).is_empty());
    // More lenient than rex_replace: an unknown $q becomes q, and a dollar sign at the very end
    // disappears. $$ gives one sign and $& the match "ab".
    EXPECT_TRUE(re.substitute(slice<char16_t>(u"[$1]$q$$$&$")) == u"[b]q$ab");
    EXPECT_TRUE(re.get_match(7).is_empty());
    // Past the last group the start is 0, not the -1 of a group that took no part, so check the
    // number of matches first.
    EXPECT_EQ(re.get_match_start(7), 0);
    EXPECT_FALSE(re.is_matched(3));
    // Not global: the same text searches from 0 again.
    ASSERT_TRUE(re.exec(slice<char16_t>(u"xabx")));
    EXPECT_EQ(re.get_match_start(0), 1);
}

TEST(wregexp, exec_all_and_errors) {
    wregexp re;
    ASSERT_TRUE(re.compile(ustring(u"x*"), false, false, false));
    ASSERT_TRUE(re.exec_all(slice<char16_t>(u"ab")));
    // After exec_all the entries are successive matches, not groups. As with exec, the empty match
    // at the end is left out.
    ASSERT_EQ(re.get_number_of_matches(), 2);
    EXPECT_EQ(re.get_match_start(1), 1);
    EXPECT_EQ(re.get_match_end(1), 1);
    // The first flag ignores case, so B+ finds "bb" at 1 and "b" at 4.
    ASSERT_TRUE(re.compile(ustring(u"B+"), true, false, false));
    ASSERT_TRUE(re.exec_all(slice<char16_t>(u"abbcb")));
    ASSERT_EQ(re.get_number_of_matches(), 2);
    EXPECT_TRUE(re.get_match(0) == slice<char16_t>(u"bb"));
    // exec_all leaves the resume position of a pattern that is not global at 0.
    EXPECT_EQ(re.last_index(), 0u);

    EXPECT_FALSE(re.compile(ustring(u"(a"), false, false, false));
    EXPECT_TRUE(re.get_error_string() == u"unmatched left parenthesis");
    // After a failed compile both searches report no match; the earlier pattern is not used in its
    // place.
    EXPECT_FALSE(re.exec(slice<char16_t>(u"a")));
    EXPECT_FALSE(re.exec_all(slice<char16_t>(u"a")));
}
