#include <gtest/gtest.h>
#include "html/css/handler_list.h"
#include "html/css/interning.h"
#include "html/css/style.h"

using html::handler_list_v;

namespace {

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
    EXPECT_EQ(l.get(), first);
    l.push(handler("g", 2));
    l.push(handler("f", 3));
    EXPECT_EQ(names(l), "f:3 g:2 ") << "replaced in place";
    int index;
    handler_list_v::item* key = handler("g", 0);
    tool::handle<handler_list_v::item> keep(key);
    ASSERT_TRUE(l.find(*key, index));
    EXPECT_EQ(index, 1);
}

TEST(handler_list, copies_keep_their_items) {
    handler_list_v a;
    a.push(handler("f", 1));
    handler_list_v b = a;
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
    EXPECT_FALSE(html::style::equal(s1, s2));
}

TEST(intern_family, first_form_stored_wins) {
    html::family_pool pool(16);
    tool::ustring a = html::intern_family(pool, tool::ustring(u"myfont,serif"));
    tool::ustring b = html::intern_family(pool, tool::ustring(u"MyFont,serif"));
    EXPECT_TRUE(b == tool::ustring(u"myfont,serif"));
    EXPECT_EQ(a.chars().start, b.chars().start) << "one shared string";
    EXPECT_EQ(pool.size(), 1);
    html::intern_family(pool, tool::ustring(u"serif"));
    EXPECT_EQ(pool.size(), 2);
}
