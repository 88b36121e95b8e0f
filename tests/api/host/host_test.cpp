// A host's view of libostrel.so: this program links only the shared library
// and includes only the C header.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "sdk/ostrel.h"

// Exercises the shared library from outside, through the function table that OstrelAPI returns;
// gGetNativeDC is the one drawing call reached by its linked name. The table, values and windows
// are checked first, then elements through the host_document fixture, which loads a small page and
// keeps handles to its parts. Host callbacks get their state through an untyped pointer, such as a
// string, a counter or a log. Two tests call from a second thread while the window's thread runs
// the application loop that serves them.
extern "C" UINT c_host_table_version(void);

namespace {

const OSTREL_API* api() { return OstrelAPI(); }

TEST(host, one_table_with_its_version_and_null_entries) {
    EXPECT_EQ(OstrelAPI(), OstrelAPI());
    EXPECT_EQ(api()->version, 9u);
    EXPECT_EQ(c_host_table_version(), 9u);
    auto entries = reinterpret_cast<void* const*>(api());
    // The table opens with the version number, so entries are read as pointers from index 1. The
    // list names the slots without a function; the test fails both for a further null and for a
    // listed slot that has been filled.
    const int nulls[] = {5, 6, 20, 24, 25, 26, 30, 157, 158, 159, 160, 169, 170, 171};
    for (int i = 1; i < 186; ++i) {
        bool should_be_null = std::find(std::begin(nulls), std::end(nulls), i) != std::end(nulls);
        EXPECT_EQ(entries[i] == nullptr, should_be_null) << i;
    }
}

TEST(host, only_the_entry_is_exported) {
    // A null name gives a handle that searches the program and the libraries loaded with it, so a
    // symbol leaking out of the shared library would be found here.
    void* self = dlopen(nullptr, RTLD_NOW);
    EXPECT_NE(dlsym(self, "OstrelAPI"), nullptr);
    EXPECT_NE(dlsym(self, "gGetNativeDC"), nullptr);
    // Two mangled C++ names stand for the internals. ValueCompare_api is among the table's
    // functions, yet it must not be found by name.
    EXPECT_EQ(dlsym(self, "_Z16ValueCompare_apiPK5VALUES1_"), nullptr);
    EXPECT_EQ(dlsym(self, "_ZN4tool5value5clearEv"), nullptr);
    dlclose(self);
}

TEST(host, functions_through_the_table) {
    EXPECT_EQ(api()->OstrelVersion_api(4), 10562u);
    EXPECT_EQ(std::u16string(api()->OstrelClassName_api()), u"ostrel-view");
    EXPECT_EQ(api()->OstrelSetOption_api(nullptr, OSTREL_OPTION_HAS_VIEW, 0), 0);
    EXPECT_EQ(api()->OstrelSetOption_api(nullptr, 11, 0), 1);
    // -2 means there is no such window. It differs from 0, which a bare view reports further down,
    // and comes back once a window has been closed.
    EXPECT_EQ(api()->OstrelWindowExec_api(nullptr, OSTREL_WINDOW_GET_STATE, 0, 0), -2);
    HELEMENT root = reinterpret_cast<HELEMENT>(1);
    EXPECT_EQ(api()->OstrelGetRootElement_api(nullptr, &root), 1);
    EXPECT_EQ(api()->Ostrel_UseElement_api(nullptr), 2);

    auto load_file = reinterpret_cast<BOOL (*)(HWINDOW, const OSTREL_CHAR*)>(api()->OstrelLoadFile_api);
    EXPECT_EQ(load_file(nullptr, u"x.htm"), 0);
    EXPECT_EQ(api()->OstrelAttachHwndToElement_api(nullptr, nullptr), 2u);
}

TEST(host, values_through_the_table) {
    VALUE a, b;
    api()->ValueInit_api(&a);
    api()->ValueInit_api(&b);
    const char16_t text[] = u"[1,2,{b:3}]";
    // 11 is the length of the text in UTF-16 units, without the terminator.
    EXPECT_EQ(api()->ValueFromString_api(&a, text, 11, 1), 0u);
    EXPECT_EQ(api()->ValueCopy_api(&b, &a), 0u);
    // A value and its copy compare as all ones, so a host must not take 0 as the sign of equality.
    EXPECT_EQ(api()->ValueCompare_api(&a, &b), 0xFFFFFFFFu);
    // The conversion happens in place: b becomes the string, while a keeps the array.
    EXPECT_EQ(api()->ValueToString_api(&b, 3), 0u);
    const OSTREL_CHAR* chars = nullptr;
    UINT length = 0;
    EXPECT_EQ(api()->ValueStringData_api(&b, &chars, &length), 0u);
    // The characters are copied out by pointer and length while b still holds the string; clearing
    // b comes afterwards.
    EXPECT_EQ(std::u16string(chars, length), u"[1,2,{\r\n\t\tb\t:3}]");
    api()->ValueClear_api(&a);
    api()->ValueClear_api(&b);
}

} // namespace

namespace {

TEST(host, windows_through_the_table) {
    unsetenv("DISPLAY"); // the headless desktop
    tagRECT r = {100, 100, 500, 400};
    HWINDOW w = api()->OstrelCreateWindow_api(0x6, &r, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(api()->OstrelSetOption_api(w, OSTREL_OPTION_HAS_VIEW, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_GET_STATE, 0, 0), 4); // created hidden
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 1, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_GET_STATE, 0, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_ACTIVATE, 1, 0), 1);
    // Two numbers share one pointer-sized argument: 30 in the low 32 bits, 40 in the high ones.
    // The cast comes before the shift, because shifting a 32-bit integer by 32 is undefined; <<
    // binds tighter than |.
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_MOVE, 30 | UINT_PTR(40) << 32, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 0, 1), 1); // closes now
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_GET_STATE, 0, 0), -2);

    HWINDOW bare = api()->OstrelCreateNSView_api(nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(api()->OstrelSetOption_api(bare, OSTREL_OPTION_HAS_VIEW, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(bare, OSTREL_WINDOW_GET_STATE, 0, 0), 0); // no window of its own
    // The address of a plain integer was never a window handle, and the answer is 0 as it is for
    // null.
    int not_a_window = 0;
    EXPECT_EQ(api()->OstrelSetOption_api(&not_a_window, OSTREL_OPTION_HAS_VIEW, 0), 0);
    EXPECT_EQ(api()->OstrelProcX_api(bare, nullptr), 0);
}

} // namespace

namespace {

// Replaces the string with the bytes received. It reads the byte just past length, so it may be
// passed only to calls that end their text with a NUL; another byte there adds a mark that makes
// the caller's comparison fail.
void collect(const BYTE* bytes, UINT length, void* param) {
    auto* out = static_cast<std::string*>(param);
    out->assign(reinterpret_cast<const char*>(bytes), length);
    if (bytes[length] != 0) *out += "<no NUL>";
}

// Narrows each UTF-16 unit to a char, which is enough for the ASCII texts compared here. Clearing
// first lets one string serve several calls.
void collect16(const OSTREL_CHAR* text, UINT length, void* param) {
    auto* out = static_cast<std::string*>(param);
    out->clear();
    for (UINT i = 0; i < length; ++i) *out += char(text[i]);
}

// The 1 asks for the element with its own tag, "<p>a</p>"; with 0 the same call gives only the
// content, "a".
std::string outer(HELEMENT he) {
    std::string s;
    EXPECT_EQ(api()->OstrelGetElementHtmlCB_api(he, 1, collect, &s), 0);
    return s;
}

// A document in a headless window, walked and changed through the table.
class host_document : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        tagRECT r = {0, 0, 400, 300};
        w = api()->OstrelCreateWindow_api(0x6, &r, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        const char doc[] = "<html><body><p>a</p>text<div>x<span>1</span><i>2</i></div></body></html>";
        // sizeof counts the closing NUL, so 1 is taken off. The URL becomes the base against which
        // img.png is resolved later.
        ASSERT_TRUE(api()->OstrelLoadHtml_api(w, (const BYTE*)doc, sizeof doc - 1, u"file:///h120/doc.htm"));
        ASSERT_EQ(api()->OstrelGetRootElement_api(w, &root), 0);
        UINT count = 0;
        ASSERT_EQ(api()->OstrelGetChildrenCount_api(root, &count), 0);
        // Taking the last child finds the body whether or not a head element stands before it.
        ASSERT_EQ(api()->OstrelGetNthChild_api(root, count - 1, &body), 0);
        ASSERT_EQ(api()->OstrelGetNthChild_api(body, 0, &p), 0);
        ASSERT_EQ(api()->OstrelGetNthChild_api(body, 1, &div), 0);
    }
    void TearDown() override { api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 0, 1); }
    HWINDOW w = nullptr;
    // The fixture neither uses nor unuses these handles, so they rest on the document that w holds
    // until TearDown closes it.
    HELEMENT root = nullptr, body = nullptr, p = nullptr, div = nullptr;
};

TEST_F(host_document, walking_uids_and_the_highlight) {
    UINT count = 0, uid = 0;
    EXPECT_EQ(api()->OstrelGetChildrenCount_api(body, &count), 0);
    EXPECT_EQ(count, 2u); // text never counts
    HELEMENT untouched = reinterpret_cast<HELEMENT>(7), parent = nullptr, found = nullptr;
    // count is one past the last index: the answer is 4 and the out handle is not written, which
    // the preset 7 shows.
    EXPECT_EQ(api()->OstrelGetNthChild_api(body, count, &untouched), 4);
    EXPECT_EQ(untouched, reinterpret_cast<HELEMENT>(7));
    EXPECT_EQ(api()->OstrelGetParentElement_api(p, &parent), 0);
    EXPECT_EQ(parent, body);
    // Having no parent is no error. parent still holds the body from the call before, so the null
    // below proves that it was written.
    EXPECT_EQ(api()->OstrelGetParentElement_api(root, &parent), 0);
    EXPECT_EQ(parent, nullptr);

    EXPECT_EQ(api()->OstrelGetElementUID_api(nullptr, nullptr), 4);
    EXPECT_EQ(api()->OstrelGetElementUID_api(div, &uid), 0);
    EXPECT_EQ(api()->OstrelGetElementByUID_api(w, uid, &found), 0);
    EXPECT_EQ(found, div);
    EXPECT_EQ(api()->OstrelGetElementByUID_api(w, 77, &untouched), 5);

    HELEMENT lit = nullptr;
    EXPECT_EQ(api()->OstrelSetHighlightedElement_api(w, p), 0);
    EXPECT_EQ(api()->OstrelGetHighlightedElement_api(w, &lit), 0);
    EXPECT_EQ(lit, p);
    EXPECT_EQ(api()->OstrelSetHighlightedElement_api(w, nullptr), 0);
    EXPECT_EQ(api()->OstrelGetHighlightedElement_api(w, &lit), 0);
    EXPECT_EQ(lit, nullptr);
    EXPECT_EQ(api()->OstrelSetHighlightedElement_api(nullptr, p), 1);

    // The hit test finds the paragraph at the top left of the laid-out page.
    HELEMENT hit = nullptr;
    EXPECT_EQ(api()->OstrelFindElement_api(w, {2, 2}, &hit), 0);
    EXPECT_NE(hit, nullptr);
}

TEST_F(host_document, content_and_attributes) {
    std::string s;
    EXPECT_EQ(outer(p), "<p>a</p>");
    EXPECT_EQ(api()->OstrelGetElementHtmlCB_api(p, 0, collect, &s), 0);
    EXPECT_EQ(s, "a");
    // The length decides, not the terminator: 2 of "bcd" leaves "bc". A null text of length 0
    // empties the element.
    EXPECT_EQ(api()->OstrelSetElementText_api(p, u"bcd", 2), 0);
    EXPECT_EQ(outer(p), "<p>bc</p>");
    EXPECT_EQ(api()->OstrelSetElementText_api(p, nullptr, 0), 0);
    EXPECT_EQ(outer(p), "<p></p>");

    // -1 tells that the attribute is absent, apart from the 0 given when it is found.
    EXPECT_EQ(api()->OstrelGetAttributeByNameCB_api(p, "nope", collect16, &s), -1);
    EXPECT_EQ(api()->OstrelSetAttributeByName_api(p, "title", u"T"), 0);
    EXPECT_EQ(api()->OstrelGetAttributeByNameCB_api(p, "title", collect16, &s), 0);
    EXPECT_EQ(s, "T");
    // A null value removes the attribute. The next call clears div, not p, so the count of 0 below
    // comes from this removal.
    EXPECT_EQ(api()->OstrelSetAttributeByName_api(p, "title", nullptr), 0);
    EXPECT_EQ(api()->OstrelClearAttributes_api(div), 0);
    UINT count = 9;
    EXPECT_EQ(api()->OstrelGetAttributeCount_api(p, &count), 0);
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(api()->OstrelSetStyleAttribute_api(p, "var(gap)", u"10px"), 0);
    // Text that does not parse as a CSS value is refused with 4.
    EXPECT_EQ(api()->OstrelSetStyleAttribute_api(p, "var(gap)", u"@@"), 4);
    EXPECT_EQ(api()->OstrelGetStyleAttributeCB_api(div, "display", collect16, &s), 0);
    EXPECT_EQ(s, "block");

    OSTREL_CHAR url[64] = u"img.png";
    // The address is resolved in place, so the buffer must have room for the longer result: 20
    // characters and the NUL fit into 64.
    EXPECT_EQ(api()->OstrelCombineURL_api(p, url, 64), 0);
    EXPECT_EQ(std::u16string(url), u"file:///h120/img.png");
    const BYTE more[] = "<b>m</b>";
    EXPECT_EQ(api()->OstrelSetElementHtml_api(p, more, 8, 2), 0);
    EXPECT_EQ(outer(p), "<p><b>m</b></p>");
    // The last argument chooses where the markup goes; 9 is no such choice and answers 5.
    EXPECT_EQ(api()->OstrelSetElementHtml_api(p, more, 8, 9), 5);
}

TEST_F(host_document, made_elements_and_nodes_join_the_tree) {
    HELEMENT made = nullptr, copy = nullptr;
    // Created and cloned elements are given back with Ostrel_UnuseElement below. That is why made
    // can still be named after it has been detached and deleted from the tree.
    ASSERT_EQ(api()->OstrelCreateElement_api("em", u"new", &made), 0);
    ASSERT_EQ(api()->OstrelCloneElement_api(div, &copy), 0);
    // The index counts elements only: at 0 the em stands before the span, yet after the text "x".
    EXPECT_EQ(api()->OstrelInsertElement_api(made, div, 0), 0);
    EXPECT_EQ(outer(div), "<div>x<em>new</em><span>1</span><i>2</i></div>");
    EXPECT_EQ(api()->OstrelInsertElement_api(div, made, 0), 2); // into its own subtree
    EXPECT_EQ(api()->OstrelInsertElement_api(made, copy, 0), 2); // copy is in no view
    EXPECT_EQ(api()->OstrelDetachElement_api(made), 0);
    // An index beyond the last child appends.
    EXPECT_EQ(api()->OstrelInsertElement_api(made, div, 0xFFFFFFFFu), 0);
    EXPECT_EQ(outer(div), "<div>x<span>1</span><i>2</i><em>new</em></div>");
    EXPECT_EQ(api()->OstrelDeleteElement_api(made), 0);
    // The clone has its own children, so what was inserted into div did not reach it.
    EXPECT_EQ(outer(copy), "<div>x<span>1</span><i>2</i></div>");
    EXPECT_EQ(api()->Ostrel_UnuseElement_api(made), 0);
    EXPECT_EQ(api()->Ostrel_UnuseElement_api(copy), 0);

    HNODE text = nullptr, first = nullptr;
    UINT type = 9;
    ASSERT_EQ(api()->OstrelCreateTextNode_api(u"T", 1, &text), 0u);
    // Place 3 makes the node the first child of p, as the next call confirms.
    EXPECT_EQ(api()->OstrelNodeInsert_api(p, 3, text), 0u);
    EXPECT_EQ(api()->OstrelNodeFirstChild_api(p, &first), 0u);
    EXPECT_EQ(first, text);
    EXPECT_EQ(api()->OstrelNodeType_api(first, &type), 0u);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(api()->OstrelNodeSetText_api(text, u"U", 1), 0u);
    EXPECT_EQ(outer(p), "<p>Ua</p>");
    EXPECT_EQ(api()->OstrelNodeRelease_api(text), 0u);

    // From another thread, the change waits for the window's thread.
    // From another thread, the change waits for the window's thread, which
    // runs the application loop meanwhile.
    INT from_other = -1;
    std::thread other([&] {
        from_other = api()->OstrelSetElementText_api(p, u"far", 3);
        // Quitting comes after the change has been answered, so the loop started below cannot end
        // before the change is made.
        api()->OstrelExec_api(OSTREL_EXEC_QUIT, 0, 0);
    });
    api()->OstrelExec_api(OSTREL_EXEC_RUN, 0, 0);
    // The join has to follow the loop: joining first would leave the worker waiting for a loop
    // that never starts. It also makes from_other ready to be read.
    other.join();
    EXPECT_EQ(from_other, 0);
    EXPECT_EQ(outer(p), "<p>far</p>");
}

} // namespace

namespace {

struct seen {
    int events = 0, methods = 0, ticks = 0;
};

// An event passes an element sinking as well as bubbling, so the sinking pass is filtered out and
// one event counts once. A nonzero answer means handled: method 100 returns its new count, which
// lets the caller see 0, while method 101 falls through to 0 and the caller sees -1.
INT counting_proc(void* tag, HELEMENT, UINT group, void* record) {
    auto* s = static_cast<seen*>(tag);
    if (group == GROUP_BEHAVIOR_EVENT && !(static_cast<BEHAVIOR_EVENT_PARAMS*>(record)->cmd & EVENT_SINKING)) {
        ++s->events;
        return 1;
    }
    if (group == GROUP_METHOD_CALL && static_cast<METHOD_PARAMS*>(record)->method_id == 100) return ++s->methods;
    if (group == GROUP_TIMER) ++s->ticks;
    return 0;
}

TEST_F(host_document, procedures_events_and_methods_through_the_table) {
    seen s;
    ASSERT_EQ(api()->OstrelAttachEventHandler_api(p, counting_proc, &s), 0);
    BOOL handled = 0;
    EXPECT_EQ(api()->OstrelSendEvent_api(p, 0xF0, p, 0, &handled), 0);
    EXPECT_EQ(handled, 1);
    BEHAVIOR_EVENT_PARAMS r = {0};
    r.cmd = 0xF0;
    // The event goes to the source, not to this target: the procedure sits on p, div is only its
    // sibling, and still the count rises to 2.
    r.target = div;
    r.source = p;
    EXPECT_EQ(api()->OstrelFireEvent_api(&r, 0, &handled), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(s.events, 2);
    METHOD_PARAMS m = {100};
    EXPECT_EQ(api()->OstrelCallBehaviorMethod_api(p, &m), 0);
    EXPECT_EQ(s.methods, 1);
    m.method_id = 101;
    EXPECT_EQ(api()->OstrelCallBehaviorMethod_api(p, &m), -1);
    MOUSE_RECORD mouse = {0};
    mouse.cmd = 2;
    mouse.target = p;
    EXPECT_EQ(api()->OstrelTraverseUIEvent_api(GROUP_MOUSE, &mouse, &handled), 0);
    EXPECT_EQ(api()->OstrelSetTimer_api(p, 1, 5), 0);
    EXPECT_EQ(api()->OstrelSetTimer_api(p, 0, 5), 0);

    // From another thread while the window's thread runs the loop.
    INT from_other = -1;
    BOOL other_handled = 0;
    std::thread other([&] {
        from_other = api()->OstrelSendEvent_api(p, 0xF0, p, 0, &other_handled);
        api()->OstrelExec_api(OSTREL_EXEC_QUIT, 0, 0);
    });
    api()->OstrelExec_api(OSTREL_EXEC_RUN, 0, 0);
    other.join();
    EXPECT_EQ(from_other, 0);
    EXPECT_EQ(other_handled, 1);
    EXPECT_EQ(s.events, 3);
    // Detaching names the same procedure and tag as attaching did. It must happen before s goes
    // out of scope, because the tag is a pointer to it.
    EXPECT_EQ(api()->OstrelDetachEventHandler_api(p, counting_proc, &s), 0);
    // handled is still 1 from the calls above, so the 0 below shows that the call writes it even
    // when nobody answers.
    EXPECT_EQ(api()->OstrelSendEvent_api(p, 0xF0, p, 0, &handled), 0);
    EXPECT_EQ(handled, 0);
}

} // namespace

TEST_F(host_document, geometry_queries_scripts_and_sorting_through_the_table) {
    tagRECT rc{};
    ASSERT_EQ(api()->OstrelGetElementLocation_api(div, &rc, 0x02), 0);
    EXPECT_EQ(rc.left, 0);
    EXPECT_GT(rc.right, 1);

    int found = 0;
    // The comma expression counts the element and then returns 0, which lets the search go on to
    // the second match.
    auto count = [](HELEMENT, void* p) -> INT { return ++*static_cast<int*>(p), 0; };
    EXPECT_EQ(api()->OstrelSelectElementsW_api(body, u"span, i", count, &found), 0);
    EXPECT_EQ(found, 2);
    HELEMENT up = nullptr, span = nullptr, i = nullptr;
    ASSERT_EQ(api()->OstrelGetNthChild_api(div, 0, &span), 0);
    ASSERT_EQ(api()->OstrelGetNthChild_api(div, 1, &i), 0);
    EXPECT_EQ(api()->OstrelSelectParent_api(span, "div", 0, &up), 0);
    EXPECT_EQ(up, div);

    UINT state = 0;
    EXPECT_EQ(api()->OstrelSetElementState_api(p, 0x40, 0, 0), 0);
    EXPECT_EQ(api()->OstrelGetElementState_api(p, &state), 0);
    EXPECT_TRUE(state & 0x40);

    // Children in reverse: the text node "x" stays first.
    auto reverse = [](HELEMENT a, HELEMENT b, void* p) -> INT { return a == *static_cast<HELEMENT*>(p) ? 1 : -1; };
    // p points to the span's handle, so the comparison puts the span after the other element. That
    // is a consistent order for these two children only. The end index 0xFFFFFFFF takes the range
    // to the last child.
    EXPECT_EQ(api()->OstrelSortElements_api(div, 0, 0xFFFFFFFF, reverse, &span), 0);
    EXPECT_EQ(outer(div), "<div>x<i>2</i><span>1</span></div>");

    VALUE r;
    api()->ValueInit_api(&r);
    // The script runs with the div as this, and 20 is its length in characters. children holds
    // elements only, so the text "x" is left out of the 2.
    EXPECT_EQ(api()->OstrelEvalElementScript_api(div, u"this.children.length", 20, &r), 0);
    INT n = 0;
    api()->ValueIntData_api(&r, &n);
    EXPECT_EQ(n, 2);
    UINT type = 9;
    EXPECT_EQ(api()->OstrelControlGetType_api(div, &type), 0);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(api()->OstrelGetObject_api(div, nullptr, 0), 5);
    api()->ValueClear_api(&r);
}

namespace {

// Draw records: the procedure's true answer for the content layer replaces
// the engine's content painting; the border stays. Every paint brings them.
struct draw_log {
    std::vector<UINT> layers;
};

INT drawing_proc(void* tag, HELEMENT, UINT group, void* record) {
    // The engine first asks which groups the procedure wants. The answer is written back into the
    // record, which for this group is a plain UINT.
    if (group == UINT(GROUP_SUBSCRIPTION_QUERY)) {
        *static_cast<UINT*>(record) = GROUP_DRAW;
        return 1;
    }
    if (group != GROUP_DRAW) return 0;
    auto* r = static_cast<DRAW_RECORD*>(record);
    // Layers are logged before the filter, so the log also holds those the procedure leaves to the
    // engine; the test counts only the 1s, the content layer.
    static_cast<draw_log*>(tag)->layers.push_back(r->layer);
    if (r->layer != 1) return 0;
    const OSTREL_GRAPHICS_API* g = api()->OstrelGraphicsAPI_api();
    EXPECT_EQ(g->gFillColor(r->gfx, g->RGBA(255, 255, 255, 255)), 0u);
    EXPECT_EQ(g->gLineColor(r->gfx, 0), 0u);
    // Draws a 2 by 2 square four pixels into the area. With the 2 px border the content starts at
    // 2,2, so the square covers 6 and 7 each way, and the test reads pixel 7,7.
    g->gRectangle(r->gfx, float(r->area.left + 4), float(r->area.top + 4), float(r->area.left + 6),
                  float(r->area.top + 6));
    void* dc = &dc;
    EXPECT_EQ(gGetNativeDC(r->gfx, 0, &dc), 2u);
    return 1;
}

// Saves the whole image raw and picks one word out of it. width must be the image's real width, or
// the row is missed: 12,12 in a width of 24 lies at byte (12 * 24 + 12) * 4 = 1200. A position
// past the end reads as 0.
uint32_t pixel_at(HIMG img, int x, int y, int width) {
    std::string raw;
    auto keep = [](void* p, const BYTE* d, UINT n) -> INT {
        static_cast<std::string*>(p)->assign(reinterpret_cast<const char*>(d), n);
        return 1;
    };
    EXPECT_EQ(api()->OstrelGraphicsAPI_api()->imageSave(img, keep, &raw, 0, 0), 0u);
    uint32_t px = 0;
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    if (raw.size() >= at + 4) std::memcpy(&px, raw.data() + at, 4);
    return px;
}

TEST(host, draw_records_replace_a_layer) {
    unsetenv("DISPLAY");
    tagRECT r = {0, 0, 200, 100};
    HWINDOW w = api()->OstrelCreateWindow_api(0x6, &r, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // A 20 px box with 2 px borders gives a snapshot 24 wide, the width passed to pixel_at below.
    const char doc[] = "<html><body style='margin:0'><div style='width:20px;height:20px;border:2px solid #f00;"
                       "background:#00f'><div style='height:20px;background:#0f0'></div></div></body></html>";
    ASSERT_TRUE(api()->OstrelLoadHtml_api(w, (const BYTE*)doc, sizeof doc - 1, u"file:///h123/doc.htm"));
    HELEMENT root = nullptr, body = nullptr, box = nullptr;
    ASSERT_EQ(api()->OstrelGetRootElement_api(w, &root), 0);
    UINT count = 0;
    ASSERT_EQ(api()->OstrelGetChildrenCount_api(root, &count), 0);
    ASSERT_EQ(api()->OstrelGetNthChild_api(root, count - 1, &body), 0);
    ASSERT_EQ(api()->OstrelGetNthChild_api(body, 0, &box), 0);
    const OSTREL_GRAPHICS_API* g = api()->OstrelGraphicsAPI_api();

    HIMG plain = nullptr;
    ASSERT_EQ(g->imageCreateFromElement(&plain, box), 0u);
    EXPECT_EQ(pixel_at(plain, 12, 12, 24), 0xFF00FF00u) << "the child paints green";
    g->imageRelease(plain);

    draw_log log;
    ASSERT_EQ(api()->OstrelAttachEventHandler_api(box, drawing_proc, &log), 0);
    for (int round = 1; round <= 2; ++round) {
        HIMG img = nullptr;
        ASSERT_EQ(g->imageCreateFromElement(&img, box), 0u);
        EXPECT_EQ(pixel_at(img, 0, 0, 24), 0xFFFF0000u) << "the border stays";
        // Without the procedure this pixel was the child's green. Now the child is not painted,
        // and the box's own blue background shows.
        EXPECT_EQ(pixel_at(img, 12, 12, 24), 0xFF0000FFu) << "no content over the background";
        EXPECT_EQ(pixel_at(img, 7, 7, 24), 0xFFFFFFFFu) << "what the procedure drew, in the content box";
        g->imageRelease(img);
        // The log is not cleared between the rounds, so one content record per paint makes the
        // count equal to the round's number.
        EXPECT_EQ(std::count(log.layers.begin(), log.layers.end(), 1u), round);
    }
    EXPECT_EQ(api()->OstrelDetachEventHandler_api(box, drawing_proc, &log), 0);

    // A text styled as the box's child, drawn by keypad positions.
    HTEXT text = nullptr;
    ASSERT_EQ(g->textCreateForElementAndStyle(&text, u"Mmmm", 4, box, u"color:#000;font-size:20px", 25), 0u);
    float height = 0, ascent = 0, descent = 0, width = 0;
    UINT lines = 0;
    ASSERT_EQ(g->textGetMetrics(text, nullptr, &width, &height, &ascent, &descent, &lines), 0u);
    EXPECT_GT(height, 10);
    EXPECT_GT(width, 10);
    EXPECT_FLOAT_EQ(descent, height - ascent);
    EXPECT_EQ(lines, 1u);
    // The paint callback is a plain function pointer and cannot capture, so the text and its
    // position travel in this struct.
    struct drawn {
        HTEXT text;
        UINT position;
    };
    // The ink's bounding box: left, top, right, bottom.
    auto ink = [&](UINT position) {
        HIMG img = nullptr;
        EXPECT_EQ(g->imageCreate(&img, 200, 200, 1), 0u);
        drawn d = {text, position};
        g->imagePaint(img, [](void* p, HGFX gfx, UINT, UINT) {
            auto* d = static_cast<drawn*>(p);
            api()->OstrelGraphicsAPI_api()->gDrawText(gfx, d->text, 100, 100, d->position);
        }, &d);
        std::string raw;
        g->imageSave(img, [](void* p, const BYTE* b, UINT n) -> INT {
            static_cast<std::string*>(p)->assign(reinterpret_cast<const char*>(b), n);
            return 1;
        }, &raw, 0, 0);
        g->imageRelease(img);
        // Starts inside out, so the first inked pixel sets all four sides. With no ink at all it
        // stays so, and the centred checks fail on 1000 < 100.
        std::vector<int> box = {1000, 1000, -1, -1};
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (raw.size() == 200u * 200u * 4u && raw[size_t(y * 200 + x) * 4 + 3]) {
                    // The fourth byte of a pixel is its alpha; any nonzero value counts as ink,
                    // faint edges included.
                    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
                }
        return box;
    };
    // Both texts are drawn at 100,100. Position 0 puts the ink to the right of and below that
    // point; position 5 centres it there, so the ink reaches past it on all four sides.
    std::vector<int> top_left = ink(0), centred = ink(5);
    EXPECT_GE(top_left[0], 100);
    EXPECT_GE(top_left[1], 100);
    EXPECT_LT(centred[0], 100);
    EXPECT_GT(centred[2], 100);
    EXPECT_LT(centred[1], 100);
    EXPECT_GT(centred[3], 100);
    EXPECT_EQ(g->textRelease(text), 0u);
    api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 0, 1);
}

} // namespace
