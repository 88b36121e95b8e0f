/*
 * Checks how handler lists merge and copy, and how font family texts are interned and resolved to
 * the system font. A push is decided by name first and by parameters second, and a copied list
 * must not see pushes made later to its source. The family tests compare buffer addresses, since
 * equal lists should share one string whatever their case.
 */
#include <gtest/gtest.h>
#include "html/css/handler_list.h"
#include "gool/fake_application.h"
#include "html/css/interning.h"
#include "html/css/property_apply.h"
#include "html/dom/document.h"
#include "html/css/style.h"

using html::handler_list_v;

namespace {

// Returns a bare new object with no owner yet; the caller must give it to a list or a handle.
handler_list_v::item* handler(const char* name, int param, const char* url = "") {
    auto* it = new handler_list_v::item();
    it->name = tool::string(name);
    it->url = tool::string(url);
    it->params[tool::value(tool::ustring(u"p"))] = tool::value(param);
    return it;
}

std::string names(const handler_list_v& l) {
    std::string out;
    if (!l) return "none";
    // Prints just the first parameter of each item and a space after every one, hence the trailing
    // space in the expected texts.
    for (const auto& it : *l.get()) out += std::string(it->name.c_str()) + ":" + std::to_string(it->params.value(0).get_int()) + " ";
    return out;
}

} // namespace

TEST(handler_list, push_adds_replaces_or_keeps) {
    handler_list_v l;
    l.push(handler("f", 1));
    handler_list_v::items* first = l.get();
    l.push(handler("f", 1, "other.js")); // equal parameters: the URL is not compared
    EXPECT_EQ(names(l), "f:1 ");
    // An equal push leaves even the container in place, not just its contents.
    EXPECT_EQ(l.get(), first);
    l.push(handler("g", 2));
    l.push(handler("f", 3));
    EXPECT_EQ(names(l), "f:3 g:2 ") << "replaced in place";
    int index;
    // The stored "g" has parameter 2 and this key 0, yet it is found: the lookup ignores
    // parameters. The handle below owns the key.
    handler_list_v::item* key = handler("g", 0);
    tool::handle<handler_list_v::item> keep(key);
    ASSERT_TRUE(l.find(*key, index));
    EXPECT_EQ(index, 1);
}

TEST(handler_list, copies_keep_their_items) {
    handler_list_v a;
    a.push(handler("f", 1));
    handler_list_v b = a;
    // The items may be shared until now, so this push has to leave a with its single entry.
    b.push(handler("g", 2));
    EXPECT_EQ(names(a), "f:1 ");
    EXPECT_EQ(names(b), "f:1 g:2 ");

    // The list that filled the items pushes again after a copy was taken: the
    // copy keeps what it had.
    handler_list_v c = a;
    a.push(handler("f", 5));
    EXPECT_EQ(names(c), "f:1 ");
    EXPECT_EQ(names(a), "f:5 ");

    // Through styles, as the cascade copies them.
    tool::handle<html::style> s1 = new html::style();
    s1->handlers.push(handler("f", 1));
    tool::handle<html::style> s2 = html::style::create(s1);
    s2->handlers.push(handler("h", 1));
    EXPECT_EQ(names(s1->handlers), "f:1 ");
    EXPECT_EQ(names(s2->handlers), "f:1 h:1 ");
    // The second style differs from the first by the handler pushed after the copy.
    EXPECT_FALSE(html::style::equal(s1, s2));
}

TEST(intern_family, first_form_stored_wins) {
    html::family_pool pool(16);
    tool::ustring a = html::intern_family(pool, tool::ustring(u"myfont,serif"));
    tool::ustring b = html::intern_family(pool, tool::ustring(u"MyFont,serif"));
    EXPECT_TRUE(b == tool::ustring(u"myfont,serif"));
    EXPECT_EQ(a.chars().start, b.chars().start) << "one shared string";
    EXPECT_EQ(pool.size(), 1);
    // The whole list is the key, so "serif" is a new entry although it already occurs inside the
    // first one.
    html::intern_family(pool, tool::ustring(u"serif"));
    EXPECT_EQ(pool.size(), 2);
}

namespace {

struct font_list : test::with_application {};

TEST_F(font_list, a_leading_system_name_is_the_system_font) {
    tool::handle<html::document> doc(new html::document());
    // A leading system name is replaced by the real family and the rest of the list is kept. Only
    // with keep_metrics false does it also set the size and rendering mode.
    static const struct {
        const char16_t* text;
        bool keep_metrics;
        const char16_t* family;
        int size_dip; // 0: left alone
    } cases[] = {
        {u"Arial,serif", false, u"Arial,serif", 0},
        {u"system,serif", false, u"DejaVu Sans,serif", 13},
        {u"system-ui", true, u"DejaVu Sans", 0},
        {u"serif,system", false, u"serif,system", 0}, // only a first system name counts
    };
    for (const auto& c : cases) {
        // A new style for each row, so an undefined size means that this call did not set it.
        tool::handle<html::style> st = html::style::create();
        EXPECT_TRUE(html::try_font_list(doc, *st, tool::value(tool::ustring(c.text)), c.keep_metrics));
        EXPECT_TRUE(st->font_family == tool::ustring(c.family)) << tool::string(st->font_family.chars()).c_str();
        if (c.size_dip) {
            // Sizes are stored in thousandths, so 13 dips compare as 13000.
            EXPECT_EQ(st->font_size, html::size_v(c.size_dip * 1000, html::size_v::DIP));
            EXPECT_EQ(st->font_rendering_mode.raw(), 1);
        } else {
            EXPECT_TRUE(st->font_size.is_undefined());
        }
    }
    tool::handle<html::style> a = html::style::create(), b = html::style::create();
    html::try_font_list(doc, *a, tool::value(tool::ustring(u"MyFont,serif")), false);
    html::try_font_list(doc, *b, tool::value(tool::ustring(u"myfont,SERIF")), false);
    EXPECT_EQ(a->font_family.chars().start, b->font_family.chars().start) << "interned in the document's pool";
    EXPECT_FALSE(html::try_font_list(doc, *a, tool::value(12), false)) << "not a text";
}

} // namespace
