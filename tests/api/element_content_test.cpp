// What an element holds, through the host functions: HTML and text,
// attributes, run-time styles and style variables, inserted HTML and URLs.
#include "element_fixture.h"
#include "gool/name.h"
#include "html/css/style.h"
#include "html/css/style_vars.h"
#include "html/dom/tag.h"

using namespace api_test;

namespace {

// Each test starts from the same small page: a div d holding a paragraph p and a span s. A test
// calls a host function through a handle, then checks the answer code together with what the
// receiver got or what the tree became. Elements made outside the page are collected in made and
// released at the end.
class element_content : public element_fixture {
protected:
    // The attribute tests count on the order written here: id, title and data-x stand at places 0,
    // 1 and 2.
    void SetUp() override {
        element_fixture::SetUp();
        load("<html><body><div id=d><p id=p title=T data-x=\"1\">a</p><span id=s>x</span></div></body></html>");
    }
    // Gives an element that is in no view, for the paths that refuse such an element or handle it
    // on the caller's thread. The handle goes into made, so a test must not release it itself.
    HELEMENT created(const char* tag) {
        HELEMENT he = nullptr;
        EXPECT_EQ(OstrelCreateElement_api(tag, nullptr, &he), 0);
        made.push_back(he);
        return he;
    }
    // The handles are released before the base fixture goes. Their result is dropped on purpose,
    // as a failure here says nothing about the test.
    void TearDown() override {
        for (HELEMENT he : made) (void)Ostrel_UnuseElement_api(he);
        element_fixture::TearDown();
    }
    std::vector<HELEMENT> made;
};

TEST_F(element_content, html_outer_and_inner_end_with_a_nul) {
    HELEMENT p = handle(u"p");
    // The handle is taken first, because emptying the bag also removes the id by which p is found.
    // Without attributes the outer HTML is just the tag and its text.
    by_id(u"p")->atts = html::attribute_bag();
    received outer, inner;
    EXPECT_EQ(OstrelGetElementHtmlCB_api(p, 1, &received::bytes, &outer), 0);
    EXPECT_EQ(outer.text, "<p>a</p>");
    EXPECT_TRUE(outer.nul_after);
    EXPECT_EQ(OstrelGetElementHtmlCB_api(p, 0, &received::bytes, &inner), 0);
    EXPECT_EQ(inner.text, "a");
    EXPECT_TRUE(inner.nul_after);
    EXPECT_EQ(OstrelGetElementHtmlCB_api(p, 0, nullptr, nullptr), 4);
    EXPECT_EQ(OstrelGetElementHtmlCB_api(nullptr, 0, &received::bytes, &inner), 2);
    // Neither refusal called the receiver: the count is still 1, from the one good read into
    // inner.
    EXPECT_EQ(inner.calls, 1);
}

TEST_F(element_content, text_is_read_and_set_with_the_length_given) {
    received r;
    EXPECT_EQ(OstrelGetElementTextCB_api(handle(u"d"), &received::utf16, &r), 0);
    EXPECT_EQ(r.text, "ax");

    // No NUL needed: the length counts.
    const OSTREL_CHAR text[] = {'n', 'e', 'w', '!'};
    // The array has four characters and no NUL; with length 3 the "!" must stay out.
    EXPECT_EQ(OstrelSetElementText_api(handle(u"p"), text, 3), 0);
    EXPECT_EQ(tree(handle(u"p")), "\"new\"");
    // From another thread the work carries its own copy.
    mode = view_thread::other;
    EXPECT_EQ(OstrelSetElementText_api(handle(u"s"), u"yz", 2), 0);
    EXPECT_EQ(tree(handle(u"s")), "\"yz\"");
    // With a null text the length 5 is not used to read anything, and the element is emptied,
    // children included.
    EXPECT_EQ(OstrelSetElementText_api(handle(u"d"), nullptr, 5), 0);
    EXPECT_EQ(tree(handle(u"d")), "");

    // An element in no view: read through the document text, not set.
    HELEMENT div = nullptr;
    ASSERT_EQ(OstrelCreateElement_api("div", u"free", &div), 0);
    made.push_back(div);
    EXPECT_EQ(OstrelGetElementTextCB_api(div, &received::utf16, &r), 0);
    EXPECT_EQ(r.text, "free");
    EXPECT_TRUE(r.nul_after);
    // The same element could be read just above; setting its text needs a view and answers 3.
    EXPECT_EQ(OstrelSetElementText_api(div, u"x", 1), 3);
    EXPECT_EQ(OstrelGetElementTextCB_api(div, nullptr, nullptr), 4);
}

TEST_F(element_content, attributes_by_place_and_by_name) {
    HELEMENT p = handle(u"p");
    UINT count = 0;
    EXPECT_EQ(OstrelGetAttributeCount_api(p, &count), 0);
    // An assertion that stops the test, since count serves below as the first place past the end.
    ASSERT_EQ(count, 3u);
    received name, value;
    EXPECT_EQ(OstrelGetNthAttributeNameCB_api(p, 2, &received::utf8, &name), 0);
    EXPECT_EQ(name.text, "data-x");
    EXPECT_TRUE(name.nul_after);
    EXPECT_EQ(OstrelGetNthAttributeValueCB_api(p, 1, &received::utf16, &value), 0);
    EXPECT_EQ(value.text, "T");

    // Past the end: 4, the receiver never called.
    EXPECT_EQ(OstrelGetNthAttributeNameCB_api(p, count, &received::utf8, &name), 4);
    EXPECT_EQ(OstrelGetNthAttributeValueCB_api(p, count, &received::utf16, &value), 4);
    // One call each for the two good reads; the two reads past the end added none.
    EXPECT_EQ(name.calls + value.calls, 2);

    // By name, in any case; an absent one answers 0xFFFFFFFF without a call.
    EXPECT_EQ(OstrelGetAttributeByNameCB_api(p, "TITLE", &received::utf16, &value), 0);
    EXPECT_EQ(value.text, "T");
    EXPECT_EQ(OstrelGetAttributeByNameCB_api(p, "nope", &received::utf16, &value), -1);
    EXPECT_EQ(OstrelGetAttributeByNameCB_api(p, nullptr, &received::utf16, &value), 4);
    EXPECT_EQ(OstrelGetAttributeByNameCB_api(p, "title", nullptr, nullptr), 4);
    // One call by place and one by name. The absent name and the two null arguments left the
    // receiver alone.
    EXPECT_EQ(value.calls, 2);
}

TEST_F(element_content, attributes_set_and_removed_in_a_view_and_outside) {
    HELEMENT p = handle(u"p");
    received r;
    mode = view_thread::other;
    EXPECT_EQ(OstrelSetAttributeByName_api(p, "lang", u"de"), 0);
    EXPECT_EQ(by_id(u"p")->atts.get_string(gool::name::symbol("lang")), tool::string("de"));
    EXPECT_EQ(OstrelSetAttributeByName_api(p, "title", nullptr), 0);
    EXPECT_EQ(OstrelGetAttributeByNameCB_api(p, "title", &received::utf16, &r), -1);
    EXPECT_EQ(OstrelSetAttributeByName_api(p, nullptr, u"x"), 4);
    // Here calls counts the trips through exec_in_view: one for setting lang and one for removing
    // title. Reading, and refusing a null name, made no trip.
    EXPECT_EQ(calls, 2);

    // An element in no view changes on the caller's thread and answers 0.
    HELEMENT div = created("div");
    EXPECT_EQ(OstrelSetAttributeByName_api(div, "title", u"t"), 0);
    EXPECT_EQ(OstrelGetAttributeByNameCB_api(div, "title", &received::utf16, &r), 0);
    EXPECT_EQ(r.text, "t");
    EXPECT_EQ(OstrelSetAttributeByName_api(div, "title", nullptr), 0);
    EXPECT_EQ(OstrelGetAttributeByNameCB_api(div, "title", &received::utf16, &r), -1);
    // Still 2, which shows that setting and removing on the loose element did not go through
    // exec_in_view.
    EXPECT_EQ(calls, 2);
}

TEST_F(element_content, clearing_attributes_tells_no_one) {
    HELEMENT p = handle(u"p");
    // Loading may have left entries in the fake view's record, so it is emptied to make the check
    // below speak of the clearing alone.
    view->calls.clear();
    EXPECT_EQ(OstrelClearAttributes_api(p), 0);
    // Starts at 9 so that a 0 afterwards proves the function wrote it.
    UINT count = 9;
    EXPECT_EQ(OstrelGetAttributeCount_api(p, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(view->calls.empty());
    EXPECT_EQ(OstrelClearAttributes_api(nullptr), 2);
}

TEST_F(element_content, run_time_styles_and_style_variables) {
    HELEMENT p = handle(u"p");
    html::element* el = by_id(u"p");
    // A name of the form var(gap) goes to the element's own style variables under "gap", not to a
    // CSS property.
    EXPECT_EQ(OstrelSetStyleAttribute_api(p, "var(gap)", u"10px"), 0);
    tool::value gap;
    ASSERT_TRUE(el->own_vars().get(gool::name::symbol("gap"), gap));
    EXPECT_EQ(std::string(tool::string(gap.get(u"")).c_str()), "10px");

    // Not a CSS value: 4, nothing changed.
    EXPECT_EQ(OstrelSetStyleAttribute_api(p, "var(gap)", u"@@"), 4);
    ASSERT_TRUE(el->own_vars().get(gool::name::symbol("gap"), gap));
    EXPECT_EQ(std::string(tool::string(gap.get(u"")).c_str()), "10px");

    EXPECT_EQ(OstrelSetStyleAttribute_api(p, "color", u"red"), 0);
    ASSERT_TRUE(el->inline_rules);
    // A null value with a property name is accepted, as the way to take back that one property.
    EXPECT_EQ(OstrelSetStyleAttribute_api(p, "color", nullptr), 0);

    // A null name drops every run-time property and queues a restyle.
    EXPECT_EQ(OstrelSetStyleAttribute_api(p, "width", u"10px"), 0);
    view->calls.clear();
    EXPECT_EQ(OstrelSetStyleAttribute_api(p, nullptr, nullptr), 0);
    EXPECT_FALSE(el->inline_rules);
    // The comparison is with a whole list: exactly one request for an update, for this element.
    EXPECT_EQ(view->of("add_to_update"), (std::vector<html_test::call>{{"add_to_update", el, 2}}));

    HELEMENT div = created("div");
    EXPECT_EQ(OstrelSetStyleAttribute_api(div, "width", u"1px"), 3);
    EXPECT_EQ(OstrelSetStyleAttribute_api(nullptr, "width", u"1px"), 2);
}

TEST_F(element_content, computed_style_is_read_on_the_views_thread) {
    mode = view_thread::other;
    received r;
    EXPECT_EQ(OstrelGetStyleAttributeCB_api(handle(u"p"), "display", &received::utf16, &r), 0);
    EXPECT_EQ(r.text, "block");
    // The receiver notes the thread it runs on. In this mode that is the fixture's worker, so it
    // must differ from the test's own thread.
    EXPECT_NE(r.thread, std::this_thread::get_id());
    // An unknown property is no error: the answer is 0 and the receiver is called with empty text.
    EXPECT_EQ(OstrelGetStyleAttributeCB_api(handle(u"s"), "no-such-property", &received::utf16, &r), 0);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(OstrelGetStyleAttributeCB_api(handle(u"s"), "display", nullptr, nullptr), 4);
    EXPECT_EQ(r.calls, 2);
}

TEST_F(element_content, html_goes_where_the_host_says) {
    // The place decides where the markup lands: 0 replaces the content, 1 and 2 insert as first
    // and last child, 3 replaces the element itself, 4 and 5 insert before and after it.
    const struct {
        UINT where;
        const char* content; // of the div afterwards
    } cases[] = {
        {0, "p(\"new\") span(\"x\")"},
        {1, "b p(\"a\") span(\"x\")"},
        {2, "p(\"a\") span(\"x\") b"},
        {3, "b span(\"x\")"},
        {4, "b p(\"a\") span(\"x\")"},
        {5, "p(\"a\") b span(\"x\")"},
    };
    for (const auto& c : cases) {
        // Loaded anew each turn, since every case changes the tree.
        load("<html><body><div id=d><p id=p>a</p><span>x</span></div></body></html>");
        const std::string markup = c.where == 0 ? "new" : "<b></b>";
        const bool inside_div = c.where == 1 || c.where == 2;
        HELEMENT at = handle(inside_div ? u"d" : u"p");
        // Held across the call because case 3 takes p out of the tree; the handle must still lead
        // to the same element afterwards.
        tool::handle<html::element> named = ostrel::api::element_of_handle(at);
        EXPECT_EQ(OstrelSetElementHtml_api(at, (const BYTE*)markup.data(), UINT(markup.size()), c.where), 0);
        EXPECT_EQ(tree(handle(u"d")), c.content) << c.where;
        EXPECT_EQ(ostrel::api::element_of_handle(at), named.get()) << c.where; // the handle still names it
    }
}

TEST_F(element_content, html_insertion_refusals) {
    const BYTE b[] = "<b></b>";
    // The handle is null too, yet the answer is 4 and not 2: an empty length is refused before the
    // handle is looked at.
    EXPECT_EQ(OstrelSetElementHtml_api(nullptr, b, 0, 0), 4); // before the handle
    EXPECT_EQ(OstrelSetElementHtml_api(nullptr, nullptr, 7, 0), 4);
    EXPECT_EQ(OstrelSetElementHtml_api(nullptr, b, 7, 0), 2);
    // An element in no view answers 1 here, where setting text or a style answers 3.
    EXPECT_EQ(OstrelSetElementHtml_api(created("div"), b, 7, 0), 1);
    const std::string before = tree(handle(u"d"));
    // Place 6 is one past the last in the table above. It answers 5 and must leave the tree as it
    // was.
    EXPECT_EQ(OstrelSetElementHtml_api(handle(u"p"), b, 7, 6), 5);
    EXPECT_EQ(tree(handle(u"d")), before);
    // Around the root there is no parent to go into.
    EXPECT_EQ(OstrelSetElementHtml_api(root(), b, 7, 4), 5);
}

TEST_F(element_content, urls_resolve_against_the_document) {
    OSTREL_CHAR buffer[64] = u"img/a.png";
    EXPECT_EQ(OstrelCombineURL_api(handle(u"p"), buffer, 64), 0);
    EXPECT_EQ(std::u16string(buffer), u"http://host/dir/img/a.png");
    OSTREL_CHAR cut[8] = u"x.htm";
    EXPECT_EQ(OstrelCombineURL_api(handle(u"p"), cut, 8), 0);
    EXPECT_EQ(std::u16string(cut), u"http://");
    OSTREL_CHAR one[1] = {'x'};
    // With room for one character only the NUL is written; with room for none, below, the call is
    // refused.
    EXPECT_EQ(OstrelCombineURL_api(handle(u"p"), one, 1), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(OstrelCombineURL_api(handle(u"p"), buffer, 0), 4);
    EXPECT_EQ(OstrelCombineURL_api(created("div"), buffer, 64), 3);
}

} // namespace
