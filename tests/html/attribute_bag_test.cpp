/*
 * Drives an attribute_bag through set, get, at and remove, and checks the word list kept beside
 * the class attribute, the version that a change resets, and the defaults of the typed readers.
 * The last test goes through an element instead.
 */
#include <gtest/gtest.h>
#include "html/dom/attribute_bag.h"
#include "html/dom/element.h"

using html::attribute_bag;

namespace {
std::u16string words(const attribute_bag& b) {
    std::u16string s;
    for (tool::wchars w : b.class_words) s += u"[" + std::u16string(w.start, w.length) + u"]";
    return s;
}
} // namespace

TEST(attribute_bag, class_words_split_at_spaces_only) {
    attribute_bag b;
    b.set(html::ATTR_CLASS, u"a  b");
    EXPECT_EQ(words(b), u"[a][][b]");
    b.set(html::ATTR_CLASS, u"x\ty z");
    EXPECT_EQ(words(b), u"[x\ty][z]");
    // The words are start and length slices of some text, so the copy must not depend on the text
    // that b replaces next.
    attribute_bag copy(b);
    b.set(html::ATTR_CLASS, u"other");
    EXPECT_EQ(words(copy), u"[x\ty][z]");
    EXPECT_TRUE(b.remove(html::ATTR_CLASS));
    EXPECT_TRUE(b.class_words.is_empty());
    EXPECT_FALSE(b.remove(html::ATTR_CLASS));
}

TEST(attribute_bag, unchanged_value_keeps_version) {
    attribute_bag b;
    EXPECT_TRUE(b.set(html::ATTR_ID, u"x"));
    // Set by hand to a non-zero value, so that the reset to 0 by a real change can be seen.
    b.version = 7;
    EXPECT_FALSE(b.set(html::ATTR_ID, u"x"));
    EXPECT_EQ(b.version, 7u);
    EXPECT_TRUE(b.set(html::ATTR_ID, u"y"));
    EXPECT_EQ(b.version, 0u);
    EXPECT_EQ(b.size(), 1);
    // Reserved names read as 0.
    b.set(0, u"zero");
    EXPECT_EQ(b.get(0xFFFFFFFFu), u"zero");
    EXPECT_EQ(b.get(html::ATTR_NAME, u"dflt"), u"dflt");
    // Index 99 is past the end; at answers with an entry of this name instead of failing.
    EXPECT_EQ(b.at(99).name, 0xFFFFFFFFu);
}

TEST(attribute_bag, typed_readers) {
    // Integers take the leading number and clamp on overflow. The false words match in lower case
    // alone; other present values, even an empty one, are true. 255 marks absence.
    static const struct {
        const char16_t* value; // null: absent
        int as_int;            // default 42
        bool as_bool;          // default false
        unsigned char tristate;
    } cases[] = {
        {nullptr, 42, false, 255},
        {u"", 42, true, 1},
        {u"no", 42, false, 0},
        {u"off", 42, false, 0},
        {u"false", 42, false, 0},
        {u"False", 42, true, 1},
        {u"12px", 12, true, 1},
        {u"- 3", -3, true, 1},
        {u"+7", 7, true, 1},
        {u" 5", 5, true, 1},
        {u"+ x", 42, true, 1},
        {u"abc", 42, true, 1},
        {u"-", 42, true, 1},
        {u"99999999999", INT32_MAX, true, 1},
    };
    for (auto& c : cases) {
        attribute_bag b;
        if (c.value) b.set(html::ATTR_VALUE, c.value);
        SCOPED_TRACE(c.value ? std::string(tool::string(tool::ustring(c.value)).c_str()) : "absent");
        EXPECT_EQ(b.get_int(html::ATTR_VALUE, 42), c.as_int);
        EXPECT_EQ(b.get_bool(html::ATTR_VALUE, false), c.as_bool);
        EXPECT_EQ(b.get_tristate(html::ATTR_VALUE), c.tristate);
    }
}

TEST(attribute_bag, disabled_attribute) {
    tool::handle<html::element> e(new html::element(44));
    EXPECT_FALSE(e->has_disabled_attr());
    e->atts.set(html::ATTR_DISABLED, u"no");
    // get_bool reads "no" as false, but here presence alone counts.
    EXPECT_TRUE(e->has_disabled_attr());
}
