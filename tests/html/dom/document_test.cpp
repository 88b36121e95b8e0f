// The document as a whole: head and body, id lookups, entities, archives.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/tag.h"
#include "tool/zip.h"

using tool::handle;
using html::element;

namespace {

handle<html::document> parsed(const std::string& markup) {
    return html::load_html(nullptr, tool::bytes((const unsigned char*)markup.data(), markup.size()),
                           tool::string("file:///t/doc.htm"));
}

element* nth_with_id(html::document* d, const char16_t* id, int n) {
    element* found = nullptr;
    std::function<void(element*)> walk = [&](element* e) {
        for (auto& c : e->children) {
            if (found || !c->is_element()) continue;
            auto* ce = static_cast<element*>(c.get());
            if (ce->atts.get(html::ATTR_ID) == tool::wchars(id) && n-- == 0) found = ce;
            if (!ce->is_document()) walk(ce);
        }
    };
    walk(d);
    return found;
}

} // namespace

TEST(document, head_and_body_are_found_or_appended_once) {
    handle<html::document> d = parsed("<html><head><title>t</title></head><body><p>x</p></body></html>");
    element* body = d->get_body();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->tag_id(), unsigned(html::tag::BODY));
    EXPECT_EQ(body->parent.ptr(), d.get());
    EXPECT_EQ(d->get_head()->tag_id(), unsigned(html::tag::HEAD));

    handle<html::document> empty = new html::document(tool::string("file:///t/e.htm"));
    empty->append(new element(html::tag::DIV), nullptr);
    element* made = empty->get_body();
    EXPECT_EQ(empty->children.size(), 2);
    EXPECT_EQ(empty->children.last().get(), made); // appended last
    EXPECT_EQ(empty->get_body(), made);            // and answered again
    element* head = empty->get_head();
    EXPECT_EQ(empty->children.size(), 3);
    EXPECT_EQ(empty->get_head(), head);
}

TEST(document, a_body_of_more_than_64_children_is_large) {
    for (int n : {64, 65}) {
        std::string markup = "<html><body>";
        for (int i = 0; i < n; ++i) markup += "<p>x</p>";
        markup += "</body></html>";
        EXPECT_EQ(parsed(markup)->is_large(), n > 64) << n;
    }
}

TEST(document, duplicate_ids_answer_in_document_order_until_a_walk_passes_both) {
    handle<html::document> d = parsed("<div id=x>1</div><div id=x>2</div><p id=y>y</p>");
    element* first = nth_with_id(d, u"x", 0);
    element* second = nth_with_id(d, u"x", 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(d->get_element_by_id(u"x"), first);
    ASSERT_TRUE(d->get_element_by_id(u"y")); // walks past both x
    EXPECT_EQ(d->get_element_by_id(u"x"), second);
    EXPECT_EQ(d->get_element_by_id(u"z"), nullptr);
    EXPECT_EQ(d->get_element_by_id(u"X"), nullptr); // ids compare exactly
}

TEST(document, stale_id_entries_are_dropped_and_the_walk_runs_again) {
    handle<html::document> d = parsed("<div id=a>1</div><div id=a>2</div><p id=b>b</p>");
    element* one = nth_with_id(d, u"a", 0);
    element* two = nth_with_id(d, u"a", 1);
    EXPECT_EQ(d->get_element_by_id(u"a"), one);
    // The id removed: the lookup walks again and finds the other element.
    one->atts.remove(html::ATTR_ID);
    d->remove_element_id(one, u"a");
    EXPECT_EQ(d->get_element_by_id(u"a"), two);
    // Removing an id whose entry names another element leaves it.
    d->remove_element_id(one, u"a");
    EXPECT_EQ(d->element_by_registered_id(u"a"), two);
    // A detached element is not answered.
    handle<element> hold(two);
    two->remove(false, nullptr);
    EXPECT_EQ(d->get_element_by_id(u"a"), nullptr);
    // Added: answered from now on.
    element* p = nth_with_id(d, u"b", 0);
    d->add_element_id(p, u"b");
    EXPECT_EQ(d->element_by_registered_id(u"b"), p);
}

TEST(document, ids_inside_a_frame_document_are_not_found) {
    handle<html::document> d = parsed("<div id=outer>x</div>");
    handle<html::document> inner = parsed("<p id=inside>x</p>");
    d->get_body()->append(inner.get(), nullptr);
    EXPECT_EQ(d->get_element_by_id(u"inside"), nullptr);
    EXPECT_TRUE(inner->get_element_by_id(u"inside"));
    element* outer = d->get_element_by_id(u"outer");
    ASSERT_TRUE(outer);
    // Cached, then moved into the frame's document: no longer this one's.
    handle<element> hold(outer);
    outer->remove(false, nullptr);
    inner->get_body()->append(outer, nullptr);
    EXPECT_EQ(d->get_element_by_id(u"outer"), nullptr);
    EXPECT_EQ(inner->get_element_by_id(u"outer"), outer);
}

TEST(document, the_first_entity_holds_and_frames_ask_their_parent) {
    handle<html::document> d = parsed("<p>x</p>");
    d->register_entity("me", u"first");
    d->register_entity("me", u"second");
    tool::ustring out;
    ASSERT_TRUE(d->resolve_entity("me", out));
    EXPECT_EQ(out, tool::ustring(u"first"));
    handle<html::document> inner = parsed("<p>y</p>");
    d->get_body()->append(inner.get(), nullptr);
    ASSERT_TRUE(inner->resolve_entity("me", out));
    EXPECT_EQ(out, tool::ustring(u"first"));
    EXPECT_TRUE(inner->resolve_entity("platform-cmd-mod", out));
    EXPECT_FALSE(inner->resolve_entity("Me", out));
}

TEST(document, archives_serve_under_their_prefix_and_frames_ask_their_parent) {
    handle<html::document> d = parsed("<p>x</p>");
    handle<tool::cabinet> cab = new tool::cabinet(8);
    handle<tool::cabinet::item> it = new tool::cabinet::item();
    const char text[] = "bytes";
    it->data.push((const unsigned char*)text, 5);
    cab->items(tool::string("a.txt")) = it;
    d->mount_archive("lib", cab); // mounted as "lib/"
    handle<html::document> inner = parsed("<p>y</p>");
    d->get_body()->append(inner.get(), nullptr);
    struct { const char* url; bool claimed; int size; } cases[] = {
        {"lib/a.txt", true, 5}, {"lib/none.txt", true, 0}, {"libx/a.txt", false, 0}, {"li", false, 0}};
    for (const auto& c : cases)
        for (html::document* asker : {d.get(), inner.get()}) {
            tool::array<unsigned char> out;
            EXPECT_EQ(asker->load_mounted_data(tool::chars(c.url), out), c.claimed) << c.url;
            EXPECT_EQ(out.size(), c.size) << c.url;
        }
}

