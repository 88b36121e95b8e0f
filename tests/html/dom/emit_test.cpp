/*
 * Checks how trees are written back to markup and how the attribute bag behind the written
 * attributes keeps its entries. The emit tests build or parse a tree, write it to a UTF-8 or
 * UTF-16 stream and compare the characters. An emit context adds two bookmarks and two callbacks,
 * which run when the writer reaches the start or end of a selection. The bag tests cover
 * replacing, merging and removing attributes, with the counters that must follow each change.
 */
#include <gtest/gtest.h>
#include "gool/name.h"
#include "html/dom/document.h"
#include "parse_helpers.h"

using namespace html_test;

TEST(emit, escapes_text_and_attributes) {
    eh p = el(tag::P, {txt(u"<a & \"b\">\u00a0'")});
    p->atts.set(gool::name::symbol("title"), u"x\"y'");
    p->atts.set(html::ATTR_CLASS, u"");
    EXPECT_EQ(html_of(p), "<p title=\"x&quot;y'\" class>&lt;a &amp; &quot;b&quot;&gt;&nbsp;'</p>");
}

TEST(emit, documents) {
    // Elements without content close with "/>", script and textarea contents come out with "<"
    // unescaped, and open table cells and rows get their end tags. The last case shows that the
    // short form p.a.b#i is stored as ordinary class and id attributes.
    static const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<br><img src=x><input disabled>", "<br/><img src=\"x\"/><input disabled/>"},
        {"<script>if (a<b && c) x();</script>", "<script>if (a<b && c) x();</script>"},
        {"<textarea>a&amp;b <i></textarea>", "<textarea>a&amp;b <i></textarea>"},
        {"<table><tr><td>1</table>", "<table><tr><td>1</td></tr></table>"},
        {"<p.a.b#i>x", "<p class=\"a b\" id=\"i\">x</p>"},
    };
    for (const auto& c : cases) {
        auto d = parse(c.in);
        std::string out;
        for (const nh& n : d->children)
            out += html_of(n);
        EXPECT_EQ(out, c.out) << c.in;
        // What is written parses back to the same tree.
        EXPECT_EQ(tree(parse(out)), tree(d)) << c.in;
    }
}

TEST(emit, comments_are_escaped) {
    EXPECT_EQ(html_of(parse("<p>x<!--a<b--></p>")->children[0]), "<p>x<!--a&lt;b--></p>");
}

TEST(emit, utf8_output_joins_surrogate_pairs) {
    nh t = txt(u"a\U0001F600b");
    // The literal is split because a hex escape takes every hex digit after it: "\x80b" would be
    // read as one escape and lose the letter b.
    EXPECT_EQ(html_of(t), "a\xF0\x9F\x98\x80"
                          "b");
    // Also when the text is cut at a selection edge.
    html::emit_ctx ctx{html::bookmark(t, 0, true), html::bookmark(t, 2, true), [] {}, [] {}};
    // The emoji takes units 1 and 2 of the text. The bookmarks stand after unit 0 and after unit
    // 2, so the text is cut right before and right after the pair, and the pair must still come
    // out as one four-byte sequence.
    EXPECT_EQ(html_of(t, &ctx), "a\xF0\x9F\x98\x80"
                                "b");
}

TEST(emit, selection_callbacks) {
    html::ostream_w os;
    nh t = txt(u"abcde");
    eh p = el(tag::P, {t});
    // The callbacks write to the same stream as the element, so each bracket lands exactly where
    // the writer stands when it calls them. The stream is shared between runs and has to be
    // emptied first.
    auto run = [&](html::bookmark s, html::bookmark e) {
        os.out.clear();
        html::emit_ctx ctx{s, e, [&] { os.write(tool::chars("[")); },
                           [&] { os.write(tool::chars("]")); }};
        p->emit(os, &ctx);
        return utf8(os.out.items());
    };
    // A bookmark with false stands before the character at its index, one with true after it. So 1
    // and 3 with false enclose "bc", while 1 and 4 with true, in the next check, enclose "cde".
    EXPECT_EQ(run({t, 1, false}, {t, 3, false}), "<p>a[bc]de</p>");
    EXPECT_EQ(run({t, 1, true}, {t, 4, true}), "<p>ab[cde]</p>");
    // At one position the end runs first.
    EXPECT_EQ(run({t, 2, false}, {t, 2, false}), "<p>ab][cde</p>");
    // The element's own start and end positions lie outside its tags.
    EXPECT_EQ(run(p->start_pos(), p->end_pos()), "[<p>abcde</p>]");
    // An empty callback is an error.
    html::emit_ctx broken{{t, 0, false}, {t, 9, false}, {}, {}};
    EXPECT_THROW(p->emit(os, &broken), std::bad_function_call);
}

TEST(emit, ancestor_tags_below_a_stop) {
    auto d = parse("<div><p class=x><b>t</b></p></div>");
    auto* div = static_cast<html::element*>(d->children[0].get());
    auto* b = div->first_element()->first_element();
    html::ostream_8 os;
    // The tags are written from just below the stop down to b, and closed in the opposite order.
    // The div itself and the text inside b are left out.
    html::emit_element_start(b, div, os);
    html::emit_element_end(b, div, os);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(os.out.head()), size_t(os.out.size())),
              "<p class=\"x\"><b></b></p>");
}

TEST(attribute_bag, merge_replaces_and_appends_in_reverse) {
    unsigned x = gool::name::symbol("x"), y = gool::name::symbol("y"), z = gool::name::symbol("z"),
             w = gool::name::symbol("@w");
    html::attribute_bag a, b;
    a.set(x, u"1");
    a.set(y, u"2");
    b.set(y, u"3");
    b.set(html::ATTR_CLASS, u"c d");
    b.set(w, u"5");
    // A nonzero version makes the reset to 0 by merge visible.
    a.version = 7;
    a.merge(b);
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(a.at(0).value, u"1");
    EXPECT_EQ(a.at(1).value, u"3");
    // y was replaced in place at index 1. The two new names are appended from the last to the
    // first, so @w, set last in b, comes before class.
    EXPECT_EQ(a.at(2).name, w);
    EXPECT_EQ(a.at(3).name, unsigned(html::ATTR_CLASS));
    EXPECT_EQ(a.class_words.size(), 2);
    EXPECT_EQ(a.at_names, 1);
    EXPECT_EQ(a.version, 0u);
    (void)z;
    // Setting and removing keep the count of "@" names too.
    EXPECT_EQ(b.at_names, 1);
    // Replacing a value must not count the name a second time.
    b.set(w, u"6");
    EXPECT_EQ(b.at_names, 1);
    b.remove(w);
    EXPECT_EQ(b.at_names, 0);
}

TEST(attribute_bag, names_the_name_table_could_not_take_keep_their_text) {
    html::attribute_bag a;
    a.set(gool::name::symbol("x"), u"1");
    EXPECT_TRUE(a.set_unlisted(tool::chars("data-late"), u"5"));
    EXPECT_TRUE(a.set_unlisted(tool::chars("other-late"), u"6"));
    EXPECT_FALSE(a.set_unlisted(tool::chars("DATA-LATE"), u"5")); // one name, any case
    EXPECT_TRUE(a.set_unlisted(tool::chars("Data-Late"), u"7"));
    ASSERT_EQ(a.size(), 3);
    // These entries have no id of their own to search for, so they are looked up by their text.
    EXPECT_EQ(a.find(html::ATTR_UNKNOWN), -1); // never found by an id
    EXPECT_EQ(a.find_unlisted(tool::chars("other-LATE")), 2);
    html::ostream_8 os;
    a.emit(os);
    // The value is the latest one, but the name keeps the spelling it was first stored with.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(os.out.head()), size_t(os.out.size())),
              " x=\"1\" data-late=\"7\" other-late=\"6\"");
    html::attribute_bag b;
    b.set_unlisted(tool::chars("data-late"), u"8");
    // Merging matches such names by text as well: data-late is replaced at index 1 and no fourth
    // entry appears.
    a.merge(b);
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(a.at(1).value, u"8");
}
