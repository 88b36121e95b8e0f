#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include "html/css/char_mark.h"
#include "html/dom/element.h"
#include "html/dom/text.h"
#include "tool/ternary_tree.h"

namespace {

html::char_mark_t apply(html::char_mark_t m, std::initializer_list<const char*> names) {
    tool::array<tool::chars> list;
    for (const char* n : names) list.push(tool::chars(n));
    return html::apply_span_class(m, list.items());
}

std::string names(html::char_mark_t m) {
    std::string s;
    for (const tool::string& n : html::span_class_names(m)) s += std::string(s.empty() ? "" : " ") + n.c_str();
    return s;
}

} // namespace

TEST(span_classes, add_list_and_remove) {
    html::char_mark_t m = apply(0, {"mark-a", "mark-b"});
    EXPECT_EQ(names(m), "mark-b mark-a") << "the class added last comes first";
    EXPECT_EQ(apply(m, {"mark-a"}), m) << "a class is held once";

    html::char_mark_t four = apply(0, {"m1", "m2", "m3", "m4"});
    tool::chars third[] = {tool::chars("m2")}; // byte 2
    EXPECT_EQ(names(html::remove_span_class(four, tool::slice<tool::chars>(third, 1))), "m4 m3 m1");
    EXPECT_EQ(names(html::remove_span_class(four, {})), "") << "no names clears the mark";

    html::char_mark_t full = apply(0, {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8"});
    EXPECT_EQ(html::span_class_count(full), 8);
    EXPECT_EQ(apply(full, {"f9"}), full) << "a full mark takes no ninth";
}

TEST(span_classes, names_ignore_case_and_the_vocabulary_is_bounded) {
    // A name no other test registers: the first spelling is the one kept.
    html::char_mark_t m = apply(0, {"CASE-MARK"});
    EXPECT_TRUE(html::mark_id_contains_class(m, tool::chars("case-mark")));
    EXPECT_EQ(names(m), "CASE-MARK") << "listed as first registered";

    int before = html::span_class_vocabulary().size();
    EXPECT_FALSE(html::mark_id_contains_class(0, tool::chars("never-registered")));
    EXPECT_EQ(html::span_class_vocabulary().size(), before) << "testing the empty mark registers nothing";

    // Ids beyond 254 stand for no class. Filling the vocabulary runs in a
    // child process, so that the other tests keep a vocabulary with room.
    EXPECT_EXIT(
        {
            for (int i = html::span_class_vocabulary().size(); i < 254; ++i)
                html::span_class_idx(tool::string(("filler-" + std::to_string(i)).c_str()).chars());
            bool ok = html::span_class_idx(tool::chars("the-255th")) == 0 && apply(m, {"the-255th"}) == m &&
                      !html::mark_id_contains_class(m, tool::chars("the-255th")) &&
                      html::span_class_idx(tool::chars("case-mark")) != 0;
            // _exit: a forked child must not run the parent's static destructors
            // (a library's thread pool joins threads the child does not have).
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(span_classes, text_marks_contain) {
    html::text t(tool::wchars(u"ab"));
    html::char_mark_t m = apply(0, {"spell"});
    t.marks_at(nullptr, 1, &m);
    EXPECT_TRUE(t.marks_at_contains(1, tool::chars("SPELL")));
    EXPECT_FALSE(t.marks_at_contains(0, tool::chars("spell")));
    EXPECT_FALSE(t.marks_at_contains(5, tool::chars("spell")));
}
