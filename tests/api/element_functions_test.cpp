// Element geometry, capture, state, selector searches, sorting, swapping,
// control types, values, script calls, popups and behavior assets, over a
// real script view whose platform makes recording popup windows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "api/api_functions.h"
#include "api/marshal.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/window/xview.h"
#include "html/behaviors/ctl.h"
#include "html/dom/document.h"
#include "html/view/headless_window.h"
#include "html/view/popup.h"
#include "html/view/scroll_ctx.h"
#include "sdk/eom_passport.h"
#include "sh/handle_table.h"

namespace {

using html::recti;

// A popup without a real window behind it. Position and size are all answered from frame, and
// invalidate and update do nothing, so a test can read where a popup was placed without anything
// being painted.
class test_popup : public html::popup {
public:
    html::pointi screen_pos() override { return frame.s; }
    html::pointi client_screen_pos() override { return frame.s; }
    html::pointi cursor_pos() override { return {}; }
    html::sizei client_dim() override { return frame.size(); }
    html::sizei window_dim() override { return frame.size(); }
    void invalidate(const recti&) override {}
    void update() override {}
    recti screen_workarea() override { return {0, 0, 1920, 1080}; }
    recti frame;
};

// The two native handles are made-up numbers that only serve as identities. They differ so that a
// test can tell whether a call answered with the popup's window or the view's.
HWINDOW popup_native() { return reinterpret_cast<HWINDOW>(0x6000); }
HWINDOW view_native() { return reinterpret_cast<HWINDOW>(0x5000); }

class fn_window : public html_test::headless_window_over<qjs::xview> {
public:
    // The popup gets its type, root and anchor and joins popup_windows before place() runs, so a
    // placement callback that looks at any of them finds them set. Only the low byte of type is
    // kept. The extra handle in made lets a test read the frame after the popup is hidden.
    tool::handle<html::iwindow> create_window(html::element* el, html::element* anchor, int type, int mode,
                                              std::function<recti()> place) override {
        tool::handle<test_popup> p(new test_popup());
        p->set_window_type(uint8_t(type & 0xFF));
        p->root(el);
        p->anchor(anchor);
        popup_windows.push(p);
        p->frame = place();
        p->set_native_handle(popup_native());
        made.push_back(p);
        return p;
    }
    // Notes the arguments and then runs the real scrolling, so tests can check how flag bits were
    // translated without changing what the view does.
    bool ensure_visible(html::element* el, bool to_top, html::SCROLL_MANNER manner) override {
        ensured.push_back({el, to_top, int(manner)});
        return qjs::xview::ensure_visible(el, to_top, manner);
    }
    struct ensure {
        html::element* el;
        bool to_top;
        int manner;
        // EXPECT_EQ on whole records needs this comparison; it covers the element, the flag and
        // the manner together.
        bool operator==(const ensure&) const = default;
    };
    std::vector<tool::handle<test_popup>> made;
    std::vector<ensure> ensured;
};

// A behavior of the given control type, with a passport when named.
struct typed_ctl : html::ctl {
    // A name of 0 stands for no passport: asset_get_passport then answers null, which is how a
    // test makes a behavior that a search by name has to pass over.
    explicit typed_ctl(int type, UINT64 name = 0) : type(type) { passport.name = name; }
    int get_type() const override { return type; }
    eom_passport_t* asset_get_passport() override { return passport.name ? &passport : nullptr; }
    int type;
    eom_passport_t passport{};
};

// Each UTF-16 unit is narrowed to one char, so this suits the ASCII texts used here and no others.
// The status is not checked: if the receiver is never called, the result is an empty string.
std::string text_of(HELEMENT he) {
    std::string s;
    OstrelGetElementTextCB_api(
        he, [](const OSTREL_CHAR* t, UINT n, void* p) { static_cast<std::string*>(p)->assign(t, t + n); }, &s);
    return s;
}

// Goes through the engine's own value conversion, so numbers, booleans and errors can all be
// compared as text. Building the result from a C string ends it at the first NUL.
std::string value_text(const VALUE& v) {
    tool::ustring s = ostrel::api::engine_value(&v).get(u"");
    return tool::string(s).c_str();
}

// Compares characters, not numbers: "99" would sort after "100". Numeric keys therefore need equal
// lengths for text order to match numeric order.
INT by_text(HELEMENT a, HELEMENT b, void*) {
    std::string x = text_of(a), y = text_of(b);
    return x < y ? -1 : x > y ? 1 : 0;
}
// Compares the first letter only: "b1" and "b2" are equal.
INT by_first_letter(HELEMENT a, HELEMENT b, void*) { return text_of(a)[0] - text_of(b)[0]; }

// Runs the element functions against a real script view that has no platform window. SetUp points
// the API's window lookup at this view and lays out one shared document; TearDown restores the
// lookup before releasing the view. Tests that call loose() must finish with drop_made(), because
// TearDown does not release those elements.
class element_functions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sh::initialize());
        current = this;
        saved = ostrel::api::view_of_window;
        // The hook is a plain function pointer, so the lambda cannot capture the fixture and
        // reaches it through current. Any handle other than view_native(), including
        // popup_native(), gives an empty view.
        ostrel::api::view_of_window = [](HWINDOW h) {
            return h == view_native() && current->w ? tool::handle<html::view>(current->w.get())
                                                    : tool::handle<html::view>();
        };
        w = new fn_window();
        w->set_native_handle(view_native());
        w->init_media_vars();
        // The markup is shaped for the tests: #list mixes white space, a comment and items;
        // #scroller holds 400px of content in 40px; #pop stays hidden until shown. The script
        // gives #val a value property whose getter returns 42 and whose setter stores into the
        // global got, and a.b tells whether it was called with the global object as this.
        const char doc[] =
            "<style>body { margin: 0 } #box { display: block; width: 100px; height: 50px; padding: 3px 4px;"
            " margin: 0 } #scroller { overflow: auto; width: 100px; height: 40px } #pop { display: none;"
            " width: 40px; height: 20px }</style><body>"
            "<div id=box></div>"
            "<ul id=list> <li>c</li> <li>a</li> <!--x--> <li>b</li> </ul>"
            "<input id=hidden type=hidden>"
            "<div id=scroller><div style=\"height: 400px\">x</div></div>"
            "<div id=pop role=tooltip>tip<span id=inpop>in</span></div>"
            "<table><tr id=row><td>1</td></tr></table>"
            "<div id=other>o</div><div id=val></div>"
            "<script>var a = { b() { return this === globalThis } };"
            "function boom() { throw new Error('boom') }"
            "Object.defineProperty(document.getElementById('val'), 'value', "
            "{ get() { return 42 }, set(x) { globalThis.got = x } });</script></body>";
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(doc), std::strlen(doc)),
                     tool::string("file:///app/index.htm"));
        // Size, update and measuring come after loading and in this order, so geometry calls in
        // the tests find a finished layout for an 800 by 600 window.
        w->on_size({800, 600});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        // r must be initialized before any test passes it to the API; TearDown clears it.
        ValueInit_api(&r);
    }
    // The order matters: r is cleared while the view it may refer to is still there, the lookup is
    // restored before the view goes away, and the script context is detached before the handle is
    // dropped. The collection runs last, so script objects that only cycles kept alive until then
    // can be freed.
    void TearDown() override {
        ValueClear_api(&r);
        ostrel::api::view_of_window = saved;
        w->stop();
        if (w->doc()) w->doc()->script_context = nullptr;
        w->set_native_handle(nullptr);
        w = nullptr;
        current = nullptr;
        JS_RunGC(qjs::hruntime::current().runtime);
    }
    html::element* at(const char16_t* id) { return w->doc()->find_by_id(tool::wchars(id), true, false); }
    // Tests compare this with handles that the API returns, which relies on one element giving the
    // same handle each time while it is in use.
    HELEMENT h(const char16_t* id) { return ostrel::api::element_handle(at(id)); }
    // An element the host made and that no view shows.
    HELEMENT loose() {
        HELEMENT he = nullptr;
        EXPECT_EQ(OstrelCreateElement_api("div", nullptr, &he), 0);
        // Remembered so that drop_made() can give back the use that creating the element gave the
        // host.
        made.push_back(he);
        return he;
    }
    // A handle whose element is gone.
    HELEMENT stale() {
        HELEMENT he = nullptr;
        EXPECT_EQ(OstrelCreateElement_api("div", nullptr, &he), 0);
        // Giving up the only use destroys the element, while the handle's number stays in he for
        // tests that pass a dead handle.
        EXPECT_EQ(Ostrel_UnuseElement_api(he), 0);
        return he;
    }
    // Writes one letter for each child node in order: e for type 0, t for type 1 and c for any
    // other type. This shows whether text and comments stayed in place when elements were moved.
    std::string child_kinds(HELEMENT he) {
        std::string s;
        UINT n = 0, type = 0;
        OstrelNodeChildrenCount_api(he, &n);
        for (UINT i = 0; i < n; ++i) {
            HNODE c = nullptr;
            OstrelNodeNthChild_api(he, i, &c);
            OstrelNodeType_api(c, &type);
            s += type == 0 ? 'e' : type == 1 ? 't' : 'c';
        }
        return s;
    }
    // Visits element children only and puts a space after each text, the last one included, which
    // is why the expected strings end in a space.
    std::string list_texts() {
        std::string s;
        UINT n = 0;
        OstrelGetChildrenCount_api(h(u"list"), &n);
        for (UINT i = 0; i < n; ++i) {
            HELEMENT c = nullptr;
            OstrelGetNthChild_api(h(u"list"), i, &c);
            s += text_of(c) + " ";
        }
        return s;
    }
    // Clearing the list keeps a second call from giving up the same use twice.
    void drop_made() {
        for (HELEMENT he : made) Ostrel_UnuseElement_api(he);
        made.clear();
    }

    // Set only between SetUp and TearDown; the window lookup hook reads it because it cannot carry
    // a pointer of its own.
    static inline element_functions* current = nullptr;
    tool::handle<fn_window> w;
    VALUE r;
    std::vector<HELEMENT> made;
    tool::handle<html::view> (*saved)(HWINDOW);
};

TEST_F(element_functions, location_by_box_and_base) {
    tagRECT rc{};
    // Only 0x12 gives a different rectangle: the content one grown by the padding of 4px sideways
    // and 3px up and down, so 0 - 4 = -4, 0 - 3 = -3, 101 + 4 = 105 and 51 + 3 = 54. Right and
    // bottom of the content rectangle are one more than the styled 100 by 50.
    struct {
        UINT areas;
        tagRECT expected;
    } cases[] = {
        {0x02, {0, 0, 101, 51}}, {0x12, {-4, -3, 105, 54}}, {0x42, {0, 0, 101, 51}},
        {0x72, {0, 0, 101, 51}}, {0xF2, {0, 0, 101, 51}},   {0x05, {0, 0, 101, 51}},
        {0x0F, {0, 0, 101, 51}},
    };
    for (auto& c : cases) {
        ASSERT_EQ(OstrelGetElementLocation_api(h(u"box"), &rc, c.areas), 0) << c.areas;
        EXPECT_EQ((std::vector<INT>{rc.left, rc.top, rc.right, rc.bottom}),
                  (std::vector<INT>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << std::hex << c.areas;
    }
    // Base 0 without a windowed container is the document's coordinates.
    tagRECT doc{}, view{};
    ASSERT_EQ(OstrelGetElementLocation_api(h(u"other"), &rc, 0x00), 0);
    ASSERT_EQ(OstrelGetElementLocation_api(h(u"other"), &doc, 0x01), 0);
    ASSERT_EQ(OstrelGetElementLocation_api(h(u"other"), &view, 0x04), 0);
    EXPECT_EQ(rc.top, doc.top);
    // #other lies below the box and the list, so a top of 0 would mean coordinates relative to the
    // element itself.
    EXPECT_GT(rc.top, 0);
    EXPECT_EQ(view.top, doc.top); // not scrolled
    // The refusals differ: 4 for a null result pointer, 2 for a handle whose element is gone, 3
    // for an element that no view shows.
    EXPECT_EQ(OstrelGetElementLocation_api(h(u"box"), nullptr, 0), 4);
    EXPECT_EQ(OstrelGetElementLocation_api(stale(), &rc, 0), 2);
    EXPECT_EQ(OstrelGetElementLocation_api(loose(), &rc, 0), 3);
    drop_made();
}

TEST_F(element_functions, scrolling_capture_and_updates) {
    // 0x11 sets the bits 0x01 and 0x10, and 0xEE is the low byte with just those two clear. The
    // second call must therefore act as if no flag were given: not to the top, and manner 2
    // instead of 3.
    ASSERT_EQ(OstrelScrollToView_api(h(u"other"), 0x11), 0);
    ASSERT_EQ(OstrelScrollToView_api(h(u"other"), 0xEE), 0); // other bits change nothing
    ASSERT_EQ(w->ensured.size(), 2u);
    EXPECT_EQ(w->ensured[0], (fn_window::ensure{at(u"other"), true, 3}));
    EXPECT_EQ(w->ensured[1], (fn_window::ensure{at(u"other"), false, 2}));

    ASSERT_EQ(OstrelSetCapture_api(h(u"box")), 0);
    EXPECT_EQ(w->get_capture(), at(u"box"));
    // The capture held by #box is released through #other, so the element passed only leads to the
    // view and need not be the holder.
    ASSERT_EQ(OstrelReleaseCapture_api(h(u"other")), 0);
    EXPECT_EQ(w->get_capture(), nullptr);

    HELEMENT free = loose();
    // These calls answer 1 for an element without a view, where the location call answers 3.
    EXPECT_EQ(OstrelSetCapture_api(free), 1);
    EXPECT_EQ(OstrelReleaseCapture_api(free), 1);
    EXPECT_EQ(OstrelUpdateElement_api(free, 1), 1);
    EXPECT_EQ(OstrelSetCapture_api(stale()), 2);

    // The style set now shows in the box at once.
    ASSERT_EQ(OstrelSetStyleAttribute_api(h(u"box"), "width", u"60px"), 0);
    // The update flag of 1 makes the layout run inside the call, so the new width can be read
    // without a commit_update() in between.
    ASSERT_EQ(OstrelUpdateElement_api(h(u"box"), 1), 0);
    EXPECT_EQ(at(u"box")->dim().x, 60);
    // Emptied first, so that areas invalidated by the style change cannot satisfy the check on the
    // refresh.
    w->invalidated.clear();
    ASSERT_EQ(OstrelRefreshElementArea_api(h(u"box"), tagRECT{0, 0, 10, 10}), 0);
    EXPECT_FALSE(w->invalidated.empty());
    drop_made();
}

TEST_F(element_functions, selector_searches) {
    struct visits {
        int calls = 0;
        // What the visitor returns: 0 lets the search go on and 1 ends it. This is why all sees
        // three items and first only one.
        INT answer = 0;
        std::vector<HELEMENT> seen;
    };
    auto visit = [](HELEMENT he, void* p) -> INT {
        auto* v = static_cast<visits*>(p);
        ++v->calls;
        v->seen.push_back(he);
        return v->answer;
    };
    visits all, first{0, 1, {}}, none;
    EXPECT_EQ(OstrelSelectElementsW_api(h(u"list"), u"li", visit, &all), 0);
    EXPECT_EQ(all.calls, 3);
    EXPECT_EQ(OstrelSelectElements_api(h(u"list"), "li", visit, &first), 0);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(OstrelSelectElementsW_api(h(u"list"), u"p", visit, &none), 0);
    // A null selector succeeds and finds nothing, while a null visitor is refused with 4.
    EXPECT_EQ(OstrelSelectElementsW_api(h(u"list"), nullptr, visit, &none), 0);
    EXPECT_EQ(none.calls, 0);
    EXPECT_EQ(OstrelSelectElementsW_api(h(u"list"), u"li", nullptr, nullptr), 4);

    // out starts as a real handle, so a null read later proves that the call wrote the result when
    // nothing matched.
    HELEMENT li = all.seen[0], out = li;
    EXPECT_EQ(OstrelSelectParentW_api(li, u"li", 1, &out), 0);
    EXPECT_EQ(out, li);
    // A depth of 1 tests only the element itself: li matches "li" but its parent ul is not
    // reached. A depth of 0 sets no limit, so the next call finds the list.
    EXPECT_EQ(OstrelSelectParentW_api(li, u"ul", 1, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(OstrelSelectParentW_api(li, u"ul", 0, &out), 0);
    EXPECT_EQ(out, h(u"list"));
    EXPECT_EQ(OstrelSelectParentW_api(li, u"html", 0, &out), 0); // only the document matches
    EXPECT_EQ(out, nullptr);
    // The two forms differ on a null selector: the wide one refuses with 4, the narrow one
    // succeeds and writes a null result.
    EXPECT_EQ(OstrelSelectParentW_api(li, nullptr, 0, &out), 4);
    out = li;
    EXPECT_EQ(OstrelSelectParent_api(li, nullptr, 0, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(OstrelSelectParent_api(li, "ul", 0, &out), 0);
    EXPECT_EQ(out, h(u"list"));
    // With both a dead handle and a null selector the answer is 2, so the handle is checked first.
    EXPECT_EQ(OstrelSelectParentW_api(stale(), nullptr, 0, nullptr), 2);
}

TEST_F(element_functions, ui_state_bits) {
    UINT state = 0;
    HELEMENT box = h(u"box");
    // The same bit is in the set mask and the clear mask, and clearing wins: the bit is off
    // afterwards.
    ASSERT_EQ(OstrelSetElementState_api(box, 0x40, 0x40, 0), 0);
    ASSERT_EQ(OstrelGetElementState_api(box, &state), 0);
    EXPECT_FALSE(state & 0x40);
    ASSERT_EQ(OstrelSetElementState_api(box, 0x40, 0, 1), 0);
    UINT before = 0;
    ASSERT_EQ(OstrelGetElementState_api(box, &before), 0);
    EXPECT_TRUE(before & 0x40);
    // Empty masks must leave the whole state as it was, so the full value is compared and not just
    // one bit.
    ASSERT_EQ(OstrelSetElementState_api(box, 0, 0, 0), 0);
    ASSERT_EQ(OstrelGetElementState_api(box, &state), 0);
    EXPECT_EQ(state, before);

    HELEMENT free = loose();
    // State bits can be changed on an element that no view shows, but asking whether it is enabled
    // needs a view and gives 3.
    ASSERT_EQ(OstrelSetElementState_api(free, 0x80, 0, 0), 0);
    ASSERT_EQ(OstrelGetElementState_api(free, &state), 0);
    EXPECT_TRUE(state & 0x80);
    BOOL enabled = 1;
    EXPECT_EQ(OstrelIsElementEnabled_api(free, &enabled), 3);
    EXPECT_EQ(OstrelGetElementState_api(box, nullptr), 4);
    EXPECT_EQ(OstrelSetElementState_api(stale(), 1, 0, 0), 2);
    drop_made();
}

TEST_F(element_functions, sorting_moves_only_the_element_children) {
    EXPECT_EQ(child_kinds(h(u"list")), "tetetctet");
    ASSERT_EQ(OstrelSortElements_api(h(u"list"), 0, 0xFFFFFFFF, by_text, nullptr), 0);
    EXPECT_EQ(list_texts(), "a b c ");
    // Text and comment nodes keep their places in the list.
    EXPECT_EQ(child_kinds(h(u"list")), "tetetctet");
    // First and last are both 1, which makes an empty range; it is accepted and the order stays.
    ASSERT_EQ(OstrelSortElements_api(h(u"list"), 1, 1, by_text, nullptr), 0);
    EXPECT_EQ(list_texts(), "a b c ");
    // Replaces the list's content with items that have no white space between them. ASSERT_EQ
    // returns from the enclosing function, so the lambda must return void, and a failure leaves
    // only the lambda.
    auto set_texts = [&](std::initializer_list<const char*> texts) {
        std::string html;
        for (const char* t : texts) html += std::string("<li>") + t + "</li>";
        ASSERT_EQ(OstrelSetElementHtml_api(h(u"list"), reinterpret_cast<const BYTE*>(html.data()), UINT(html.size()), 0),
                  0);
    };
    // The range ends before last: only the first two are ordered.
    set_texts({"z", "y", "x"});
    ASSERT_EQ(OstrelSortElements_api(h(u"list"), 0, 2, by_text, nullptr), 0);
    EXPECT_EQ(list_texts(), "y z x ");
    // Nine items are sorted by insertion: equal items keep their order.
    set_texts({"b1", "a1", "b2", "c1", "a2", "b3", "a3", "c2", "b4"});
    ASSERT_EQ(OstrelSortElements_api(h(u"list"), 0, 9, by_first_letter, nullptr), 0);
    EXPECT_EQ(list_texts(), "a1 a2 a3 b1 b2 b3 b4 c1 c2 ");
    // More than nine go through the quicksort.
    set_texts({"m", "d", "q", "a", "t", "k", "b", "x", "e", "r", "c", "w", "f"});
    ASSERT_EQ(OstrelSortElements_api(h(u"list"), 0, 0xFFFFFFFF, by_text, nullptr), 0);
    EXPECT_EQ(list_texts(), "a b c d e f k m q r t w x ");
    // A longer list with many equal keys comes out ordered.
    std::string html, expected;
    std::vector<std::string> keys;
    // 37 and 41 share no factor, so the keys run through all 41 values from 100 to 140 before
    // repeating: 100, 137, 133 and so on. Over 150 items each key occurs three or four times. All
    // have three digits, so text order is also numeric order.
    for (int i = 0; i < 150; ++i) keys.push_back(std::to_string(100 + (i * 37) % 41));
    for (const std::string& k : keys) html += "<li>" + k + "</li>";
    ASSERT_EQ(OstrelSetElementHtml_api(h(u"list"), reinterpret_cast<const BYTE*>(html.data()), UINT(html.size()), 0), 0);
    ASSERT_EQ(OstrelSortElements_api(h(u"list"), 0, 0xFFFFFFFF, by_text, nullptr), 0);
    std::sort(keys.begin(), keys.end());
    for (const std::string& k : keys) expected += k + " ";
    EXPECT_EQ(list_texts(), expected);

    EXPECT_EQ(OstrelSortElements_api(h(u"list"), 0, 1, nullptr, nullptr), 4);
    // The comparator is null here too, yet the answer is 2: the handle is checked before the
    // comparator.
    EXPECT_EQ(OstrelSortElements_api(stale(), 0, 1, nullptr, nullptr), 2);
    EXPECT_EQ(OstrelSortElements_api(loose(), 0, 1, by_text, nullptr), 3);
    drop_made();
}

TEST_F(element_functions, swapping) {
    html::element* row_parent = at(u"row")->parent.ptr();
    // A table row and a div cannot trade places, but the call still answers 0. Callers cannot tell
    // from the status that nothing moved, so the parents are compared.
    EXPECT_EQ(OstrelSwapElements_api(h(u"row"), h(u"other")), 0);
    EXPECT_EQ(at(u"row")->parent.ptr(), row_parent); // nothing moved
    EXPECT_EQ(at(u"other")->parent.ptr(), at(u"box")->parent.ptr());
    EXPECT_EQ(OstrelSwapElements_api(h(u"box"), h(u"box")), 4);
    EXPECT_EQ(OstrelSwapElements_api(loose(), h(u"box")), 3);
    EXPECT_EQ(OstrelSwapElements_api(h(u"box"), stale()), 2);
    // The indexes are read before the swap; afterwards each element must hold the other's.
    int box = at(u"box")->index, other = at(u"other")->index;
    EXPECT_EQ(OstrelSwapElements_api(h(u"box"), h(u"other")), 0);
    EXPECT_EQ(at(u"box")->index, other);
    EXPECT_EQ(at(u"other")->index, box);
    drop_made();
}

TEST_F(element_functions, queries_and_their_checks) {
    // The element keeps the width it was measured at.
    INT height = 0;
    ASSERT_EQ(OstrelGetElementIntrinsicHeight_api(h(u"other"), 200, &height), 0);
    EXPECT_EQ(at(u"other")->dim().x, 200);
    INT lo = 0, hi = 0;
    ASSERT_EQ(OstrelGetElementIntrinsicWidths_api(h(u"box"), &lo, &hi), 0);
    // The first pointer is null as well, so 2 shows that the handle is checked before the result
    // pointers.
    EXPECT_EQ(OstrelGetElementIntrinsicWidths_api(stale(), nullptr, &hi), 2);
    EXPECT_EQ(OstrelGetElementIntrinsicWidths_api(h(u"box"), &lo, nullptr), 4);

    // Starts at -1 so that the 0 read back must have been written by the call.
    tagPOINT pos{-1, -1};
    tagRECT client{};
    tagSIZE content{};
    ASSERT_EQ(OstrelGetScrollInfo_api(h(u"scroller"), &pos, &client, &content), 0);
    EXPECT_EQ(client.right, at(u"scroller")->client_rect(*w).e.x + 1);
    EXPECT_EQ(pos.x, 0);
    EXPECT_GE(content.cy, 400);
    EXPECT_EQ(OstrelGetScrollInfo_api(h(u"scroller"), &pos, nullptr, &content), 4);
    // 30 is far inside the scrollable range of 400px content in a 40px box, so the position is not
    // clamped and reads back unchanged.
    ASSERT_EQ(OstrelSetScrollPos_api(h(u"scroller"), tagPOINT{0, 30}, 0), 0);
    ASSERT_EQ(OstrelGetScrollInfo_api(h(u"scroller"), &pos, &client, &content), 0);
    EXPECT_EQ(pos.y, 30);

    BOOL flag = 7;
    // Here the order is the other way round: a null result gives 4 even when the handle is dead.
    EXPECT_EQ(OstrelIsElementEnabled_api(stale(), nullptr), 4);
    EXPECT_EQ(OstrelIsElementVisible_api(stale(), nullptr), 4);
    ASSERT_EQ(OstrelIsElementEnabled_api(h(u"box"), &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(OstrelIsElementVisible_api(h(u"pop"), &flag), 0);
    EXPECT_EQ(flag, 0);

    // r holds a number before the call, so type 0 afterwards shows that a failing call still
    // resets the result.
    ValueIntDataSet_api(&r, 5, 3, 0);
    EXPECT_EQ(OstrelGetExpando_api(h(u"box"), &r, 1), 2);
    UINT type = 9, units = 0;
    ValueType_api(&r, &type, &units);
    EXPECT_EQ(type, 0u);
    // The answer is 5 even with a null handle and a null result, so the arguments do not influence
    // it.
    EXPECT_EQ(OstrelGetObject_api(nullptr, nullptr, 0), 5);
    EXPECT_EQ(OstrelGetObject_api(h(u"box"), &type, 1), 5);
    EXPECT_EQ(OstrelGetElementNamespace_api(h(u"box"), nullptr), 5);
}

TEST_F(element_functions, control_types) {
    UINT type = 99;
    tool::handle<typed_ctl> list(new typed_ctl(8)), plain(new typed_ctl(1));
    // Either order of a typed behavior and one without a type gives the type.
    at(u"box")->attach_behavior(*w, plain.get());
    at(u"box")->attach_behavior(*w, list.get());
    ASSERT_EQ(OstrelControlGetType_api(h(u"box"), &type), 0);
    EXPECT_EQ(type, 8u);
    tool::handle<typed_ctl> list2(new typed_ctl(8)), plain2(new typed_ctl(1));
    at(u"other")->attach_behavior(*w, list2.get());
    at(u"other")->attach_behavior(*w, plain2.get());
    ASSERT_EQ(OstrelControlGetType_api(h(u"other"), &type), 0);
    EXPECT_EQ(type, 8u);
    ASSERT_EQ(OstrelControlGetType_api(h(u"hidden"), &type), 0);
    EXPECT_EQ(type, 34u);
    // The same element reports 0 while hidden and 33 once it is shown as a popup; the type comes
    // from being shown, not from the markup alone.
    ASSERT_EQ(OstrelControlGetType_api(h(u"pop"), &type), 0);
    EXPECT_EQ(type, 0u);
    ASSERT_EQ(OstrelShowPopup_api(h(u"pop"), h(u"box"), 2), 0);
    ASSERT_EQ(OstrelControlGetType_api(h(u"pop"), &type), 0);
    EXPECT_EQ(type, 33u);
    // An element without a view gives 2 here, not the 3 of the geometry calls.
    EXPECT_EQ(OstrelControlGetType_api(loose(), &type), 2);
    EXPECT_EQ(OstrelControlGetType_api(stale(), nullptr), 4);
    drop_made();
}

TEST_F(element_functions, values_through_the_script_object) {
    ASSERT_EQ(OstrelGetValue_api(h(u"val"), &r), 0);
    EXPECT_EQ(value_text(r), "42");
    ValueIntDataSet_api(&r, 7, 3, 0);
    ASSERT_EQ(OstrelSetValue_api(h(u"val"), &r), 0);
    INT n = 0;
    ValueIntData_api(&r, &n);
    EXPECT_EQ(n, 7); // the caller's value is unchanged
    VALUE got;
    ValueInit_api(&got);
    // Reading the global that the setter wrote proves that the value went through the script
    // property and was not merely stored on the element.
    ASSERT_EQ(OstrelGetVariable_api(view_native(), "got", &got), 0u);
    EXPECT_EQ(value_text(got), "7");
    ValueClear_api(&got);
    EXPECT_EQ(OstrelGetValue_api(loose(), &r), 2);
    EXPECT_EQ(OstrelSetValue_api(loose(), &r), 2);
    EXPECT_EQ(OstrelGetValue_api(h(u"val"), nullptr), 4);
    drop_made();
}

TEST_F(element_functions, script_calls_and_evaluation) {
    // The path is looked up from the global object, and the function runs with the global object
    // as this although it was found on a, hence "true".
    ASSERT_EQ(OstrelCallScriptingFunction_api(h(u"box"), "a.b", nullptr, 0, &r), 0);
    EXPECT_EQ(value_text(r), "true");
    EXPECT_EQ(OstrelCallScriptingMethod_api(h(u"box"), "a.b", nullptr, 0, &r), 5);
    // Lengths count characters: "this.num = 5" has 12. In the evaluated script, this is the
    // element, so num becomes its property; being a number, it cannot be called and the next call
    // gives 5.
    ASSERT_EQ(OstrelEvalElementScript_api(h(u"box"), u"this.num = 5", 12, nullptr), 0);
    EXPECT_EQ(OstrelCallScriptingMethod_api(h(u"box"), "num", nullptr, 0, &r), 5);
    ASSERT_EQ(OstrelEvalElementScript_api(h(u"box"), u"this.twice = function(x) { return x * 2 }", 41, nullptr), 0);
    VALUE arg;
    ValueInit_api(&arg);
    ValueIntDataSet_api(&arg, 21, 3, 0);
    ASSERT_EQ(OstrelCallScriptingMethod_api(h(u"box"), "twice", &arg, 1, &r), 0);
    EXPECT_EQ(value_text(r), "42");
    // A script that throws does not fail the call. The status is 0 and the error arrives as the
    // result value, of type 5 with units 1 and text that begins with the message; without a result
    // pointer it is dropped.
    EXPECT_EQ(OstrelCallScriptingFunction_api(h(u"box"), "boom", nullptr, 0, nullptr), 0);
    ASSERT_EQ(OstrelCallScriptingFunction_api(h(u"box"), "boom", nullptr, 0, &r), 0);
    UINT type = 0, units = 0;
    ValueType_api(&r, &type, &units);
    EXPECT_EQ(type, 5u);
    EXPECT_EQ(units, 1u);
    EXPECT_EQ(value_text(r).rfind("boom\n", 0), 0u);
    EXPECT_EQ(OstrelCallScriptingFunction_api(h(u"box"), nullptr, nullptr, 0, &r), 4);

    ASSERT_EQ(OstrelEvalElementScript_api(h(u"box"), u"this.tagName", 12, &r), 0);
    std::string tag = value_text(r);
    for (char& c : tag) c = char(std::tolower(c));
    EXPECT_EQ(tag, "div");
    // A script that does not parse gives 5 and leaves the result alone, so the 9 must survive.
    ValueIntDataSet_api(&r, 9, 3, 0);
    EXPECT_EQ(OstrelEvalElementScript_api(h(u"box"), u"this.(", 6, &r), 5);
    INT n = 0;
    ValueIntData_api(&r, &n);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(OstrelEvalElementScript_api(h(u"box"), nullptr, 0, &r), 4);
    EXPECT_EQ(OstrelEvalElementScript_api(stale(), nullptr, 0, &r), 2);
    EXPECT_EQ(OstrelEvalElementScript_api(loose(), u"1", 1, &r), 3);
    ValueClear_api(&arg);
    drop_made();
}

TEST_F(element_functions, popups_and_their_windows) {
    // A dead anchor is refused before any window is made.
    EXPECT_EQ(OstrelShowPopup_api(h(u"pop"), stale(), 2), 2);
    EXPECT_TRUE(w->made.empty());
    ASSERT_EQ(OstrelShowPopup_api(h(u"pop"), h(u"box"), 2), 0);
    ASSERT_EQ(w->made.size(), 1u);
    HWINDOW hw = nullptr;
    // With 0 the answer is the nearest window, which for content inside the popup is the popup
    // itself; with 1 it is the view's window.
    ASSERT_EQ(OstrelGetElementHwnd_api(h(u"inpop"), &hw, 0), 0);
    EXPECT_EQ(hw, popup_native());
    ASSERT_EQ(OstrelGetElementHwnd_api(h(u"inpop"), &hw, 1), 0);
    EXPECT_EQ(hw, view_native());
    ASSERT_EQ(OstrelGetElementHwnd_api(h(u"box"), &hw, 0), 0);
    EXPECT_EQ(hw, view_native());
    EXPECT_EQ(OstrelGetElementHwnd_api(h(u"box"), nullptr, 0), 4);

    // Hiding works from any element inside the popup. The second call finds no open popup around
    // the element and answers -1.
    EXPECT_EQ(OstrelHidePopup_api(h(u"inpop")), 0);
    EXPECT_FALSE(at(u"pop")->get_state() & html::element::STATE_POPUP);
    EXPECT_EQ(OstrelHidePopup_api(h(u"inpop")), -1);
    EXPECT_EQ(OstrelHidePopup_api(loose()), 3);

    // Only the anchor point of the placement counts.
    ASSERT_EQ(OstrelShowPopupAt_api(h(u"pop"), tagPOINT{50, 60}, 7), 0);
    ASSERT_EQ(w->made.size(), 2u);
    recti plain = w->made.back()->frame;
    ASSERT_EQ(OstrelHidePopup_api(h(u"pop")), 0);
    // 3 << 16 adds bits above the placement 7. The popup was hidden in between, so a new window is
    // made and its frame must equal the earlier one.
    ASSERT_EQ(OstrelShowPopupAt_api(h(u"pop"), tagPOINT{50, 60}, 7 | (3 << 16)), 0);
    ASSERT_EQ(w->made.size(), 3u);
    EXPECT_EQ(w->made.back()->frame.s, plain.s);
    EXPECT_EQ(w->made.back()->frame.e, plain.e);
    ASSERT_EQ(OstrelHidePopup_api(h(u"pop")), 0);
    EXPECT_EQ(OstrelShowPopupAt_api(loose(), tagPOINT{0, 0}, 7), 3);
    drop_made();
}

TEST_F(element_functions, behavior_assets_by_passport_name) {
    UINT64 name = OstrelAtomValue_api("TestAsset");
    tool::handle<typed_ctl> named(new typed_ctl(1, name)), bare(new typed_ctl(1));
    // The behavior without a passport is attached first, so the search has to get past it to reach
    // the named one.
    at(u"box")->attach_behavior(*w, bare.get());
    at(u"box")->attach_behavior(*w, named.get());
    long refs = named->get_ref_count();
    eom_asset_t* asset = nullptr;
    ASSERT_EQ(OstrelGetElementAsset_api(h(u"box"), name, &asset), 0);
    EXPECT_EQ(asset, named->as_asset());
    // The count is unchanged, so the caller receives a borrowed pointer and must not release it.
    EXPECT_EQ(named->get_ref_count(), refs);
    EXPECT_EQ(OstrelGetElementAsset_api(h(u"box"), 0, &asset), 4);
    EXPECT_EQ(OstrelGetElementAsset_api(h(u"box"), name, nullptr), 4);
    asset = nullptr;
    EXPECT_EQ(OstrelGetElementAsset_api(h(u"box"), OstrelAtomValue_api("Other"), &asset), 5);
    EXPECT_EQ(asset, nullptr);
}

// Figures: sorting 10,000 children, a selector search over 10,000
// elements, and one element evaluation on and off the view's thread.
TEST_F(element_functions, figures) {
    HELEMENT list = h(u"list"), box = h(u"box");
    std::string html;
    // 7919 and 10000 share no factor, so each number from 0 to 9999 occurs once in scattered
    // order: 0, 7919, 5838 and so on.
    for (int i = 0; i < 10000; ++i) html += "<li>" + std::to_string((i * 7919) % 10000) + "</li>";
    ASSERT_EQ(OstrelSetElementHtml_api(list, reinterpret_cast<const BYTE*>(html.data()), UINT(html.size()), 0), 0);
    // The handle table has 256 entries: most children get no handle, so the
    // comparator orders the handles themselves; the sort's own work counts.
    auto by_handle = [](HELEMENT a, HELEMENT b, void*) -> INT { return a < b ? -1 : a > b ? 1 : 0; };
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(OstrelSortElements_api(list, 0, 0xFFFFFFFF, by_handle, nullptr), 0);
    double sort_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    UINT n = 0;
    ASSERT_EQ(OstrelGetChildrenCount_api(list, &n), 0);
    EXPECT_EQ(n, 10000u);

    int seen = 0;
    // Adds one and then returns 0 through the comma operator, so that the search goes on to the
    // last element.
    auto count = [](HELEMENT, void* p) -> INT { return ++*static_cast<int*>(p), 0; };
    t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(OstrelSelectElementsW_api(list, u"li", count, &seen), 0);
    double select_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(seen, 10000);

    constexpr int rounds = 500;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) ASSERT_EQ(OstrelEvalElementScript_api(box, u"this.tagName", 12, &r), 0);
    double same = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / rounds;
    constexpr int across = 100;
    std::atomic<bool> done{false};
    // Both plain variables are written by the host thread alone and read here only after join(),
    // so they need no lock; done is atomic because the two threads use it at the same time.
    int answered = 0;
    double other = 0;
    std::thread host([&] {
        VALUE out;
        ValueInit_api(&out);
        auto s = std::chrono::steady_clock::now();
        // Comparison binds tighter than +=, so each call that returns 0 adds one to answered.
        for (int i = 0; i < across; ++i) answered += OstrelEvalElementScript_api(box, u"this.tagName", 12, &out) == 0;
        other = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s).count() / across;
        ValueClear_api(&out);
        done = true;
    });
    while (!done) {
        // Evaluations from the other thread are served by this thread's posted work. If the loop
        // stopped pumping before done is set, the host thread could wait forever.
        w->process_posted_things(false);
        std::this_thread::yield();
    }
    host.join();
    EXPECT_EQ(answered, across);
    // The times are only printed. No limit is asserted, so a slow machine cannot fail the test.
    std::printf("sort of 10000 children: %.1f ms; OstrelSelectElementsW_api over 10000: %.0f us; "
                "OstrelEvalElementScript_api: %.2f us on the view's thread, %.2f us from another thread\n",
                sort_ms, select_us, same, other);
}

} // namespace
