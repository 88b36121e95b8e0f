// An element's style, state and geometry from script: Style accessors and
// methods, getComputedStyle, ElementState, box metrics at a raised
// resolution, scrolling, popups and owners.
#include <chrono>
#include <cstdio>
#include "engine/xdomjs/dom/element_style.h"
#include "engine/xdomjs/dom_fixture.h"
#include "engine/xdomjs/frame_painter.h"
#include "gool/bitmap.h"
#include "html/css/style.h"
#include "html/dom/document.h"
#include "html/view/update_queue.h"
#include "platform/cairo/canvas.h"
#include "platform/cairo/image.h"
#include "xgl/application.h"
#include "xgl/graphics.h"

namespace xdomjs_test {
namespace {

// A window that records what the view is asked to pop up or move.
class recording_window : public html_test::headless_window {
public:
    // Answers true without opening anything, so the script sees a popup that succeeded. Calls pile
    // up in order in popups, and a test that looks at index 0 must clear the list before the call
    // it checks.
    bool show_popup(html::element* popup, html::element* anchor, int type, uint32_t placement, html::pointi pos,
                    int mode) override {
        popups.push_back({popup, anchor, type, placement, pos, mode});
        return true;
    }
    bool move_element(html::element* el, html::pointi pos, const html::sizei* size, int mode, int alignment) override {
        // Holds the latest move alone, as each call overwrites the one before. Of the size only
        // its presence is kept: the pointer belongs to the caller and may not outlive the call.
        moved = {el, pos, mode, alignment, size != nullptr};
        return true;
    }
    void stop_move_element(html::element* el) override { stopped = el; }
    // Null until a painter sets canvas; the window has no surface of its own.
    gool::graphics* surface() override { return canvas; }

    // Paints the window into a new image of its client size, as a frame does.
    tool::handle<raster::image> paint_frame() { return paint_frame_of(*this); }
    gool::graphics* canvas = nullptr;

    // The element pointers are plain ones that keep nothing alive, so a record may be compared or
    // followed only while the document still holds its elements.
    struct popup_call {
        html::element *popup, *anchor;
        int type;
        uint32_t placement;
        html::pointi pos;
        int mode;
    };
    struct move_call {
        html::element* el = nullptr;
        html::pointi pos;
        int mode = 0, alignment = 0;
        bool sized = false;
    };
    std::vector<popup_call> popups;
    move_call moved;
    html::element* stopped = nullptr;
};

// The numbers in the tests come from here. The div a has 100x50 of content, 2px of padding and a
// 4px border, so its content starts 6px inside the border edge. In s, inside covers 0 to 50 and
// far starts at 50 + 200 = 250, well past the 100px that s shows.
const char* const page =
    "<html><body style='margin:0'>"
    "<div id=a style='width:100px; height:50px; border:4px solid; padding:2px'>x</div>"
    "<div id=b></div>"
    "<div id=s style='overflow:hidden; width:100px; height:100px'>"
    "<div id=inside style='height:50px'></div><div id=far style='margin-top:200px; height:10px'></div></div>"
    "<div id=h style='flow:horizontal'><i>1</i><i>2</i></div>"
    "</body></html>";

class style_test : public dom_test {
protected:
    // Takes the place of dom_test::SetUp and does not call it, so load never runs and no plain
    // headless window is made first.
    void SetUp() override { open(page, {"a", "b", "s", "inside", "far", "h"}); }

    // As dom_test::load, over the recording window and at the resolution.
    void open(const char* markup, std::initializer_list<const char*> ids, int ppi = 96) {
        // The steps depend on each other. The window needs its resolution and size before the page
        // comes in, the context is built from the loaded document, and expose and the document
        // property both work through ctx, which is set from that context.
        register_fake_classes(qjs::hruntime::current().runtime);
        view = new script_view();
        rec = new recording_window();
        // The base's handle and rec share one window. The helpers of dom_test, such as by_id and
        // TearDown, go through win, while rec gives the same object with its recording type.
        win = rec.get();
        // Set ahead of on_size and load_html, so that nothing is sized or loaded at 96 first.
        if (ppi != 96) win->pixels_per_inch(gool::sizei(ppi, ppi));
        win->on_size({400, 600});
        win->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(markup), std::strlen(markup)),
                       "file:///t.htm");
        cx = new qjs::context(win.get(), win->doc());
        holder = cx->ctx;
        ctx = cx->ctx;
        add_graphics_values(ctx);
        for (const char* id : ids) expose(id, by_id(id));
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        JS_SetPropertyStr(ctx, global.get(), "document", qjs::wrap_document(ctx, win->doc()));
    }
    // SetUp has already opened the default page, so that one must be let go before the members are
    // filled again. The base's TearDown is named on purpose: it strays the old document, stops the
    // window and clears win, and open then replaces rec.
    void reopen(const char* markup, std::initializer_list<const char*> ids, int ppi) {
        dom_test::TearDown();
        open(markup, ids, ppi);
    }
    // The base goes first because it still needs the window to stray the document and stop. It
    // drops only win's reference; the one in rec keeps the window alive until the next line, and
    // raster_app is released after both.
    void TearDown() override {
        dom_test::TearDown();
        rec = nullptr;
        raster_app = nullptr;
    }

    tool::handle<recording_window> rec;
    tool::handle<xgl::application> raster_app; // made by a test that paints frames
};

TEST_F(style_test, style_accessors_read_the_computed_style_and_write_declarations) {
    // The cases share one context and run in order, so those that compare the whole cssText empty
    // it first. Every read of b.style gives a new object, which is why fooBar is written and read
    // through one const. The accessors take camelCase names, but setProperty and getPropertyValue
    // want the dashed form: they answer false and an empty string for backgroundColor. The method
    // set takes both spellings, skips the unknown foo and still answers true.
    static const script_case cases[] = {
        {"b.style.color = 'red'; String(b.style.color)", "#ff0000"},
        {"b.style.backgroundColor = 'red'; String(b.style['background-color']) == String(b.style.backgroundColor)",
         "true"},
        {"Object.keys(b.style).length", "0"},
        {"const st = b.style; st.fooBar = 1; st.fooBar", "1"}, // no property: an ordinary one
        {"b.style.setProperty('backgroundColor', 'red')", "false"},
        {"b.style.cssText = ''; b.style.setProperty('width', '10px', true) + ' ' + b.style.cssText",
         "true width: 10px !important;"},
        {"b.style.cssText = ''; b.style.set({backgroundColor: 'red', 'font-size': '12px', foo: 'rtl'}) + ' ' +"
         " b.style.cssText",
         "true background-color: rgb(255,0,0);font-size: 12px;"},
        {"b.style.removeProperty('background-image')", ""},
        {"b.style.removeProperty('no-such-thing')", ""},
        {"String(b.style.imageOf('background-image'))", "null"},
        {"Object.getPrototypeOf(b.style.variables())", "null"},
        {"b.style.variables({x: '10px'}); String(b.style.variable('x'))", "10px"},
        {"b.style.variable('x') instanceof Length", "true"},
        {"b.style.cssText = ''; JSON.stringify(b.style.cssText)", "\"\""},
        {"new Element.Style().cssText", "TypeError: Element was deleted"},
        {"Element.Style.prototype.getPropertyValue.call(a, 'color')", "TypeError: Element was deleted"},
        {"b.style.getPropertyValue('backgroundColor')", ""},
        {"a.style.pixelsOf('width')", "100"},
        {"String(a.style.colorOf('width'))", "undefined"},
        {"a.style !== a.style && a.elementStyle instanceof Element.Style", "true"},
    };
    check(cases);
}

// A key is read whole: a long camelCase key still finds no property and is
// no accessor, and one of a real property past 259 bytes is no cut name.
TEST_F(style_test, style_keys_are_read_whole) {
    // The key is 5 + 300 = 305 characters long and begins with the name of a real property.
    // Reading back the same 'x' shows that it was stored as an ordinary property of st and not
    // parsed as a colour.
    EXPECT_EQ(run("const st = b.style, k = 'color' + 'X'.repeat(300); st[k] = 'x'; st[k]"), "x");
    // Camel case and dashes lead to the same property number, and -1 stands for no property, so
    // callers must test for it before using the result as an index.
    EXPECT_EQ(qjs::cssa_from_camel_case(tool::chars("borderTopLeftRadius")),
              qjs::cssa_from_camel_case(tool::chars("border-top-left-radius")));
    EXPECT_EQ(qjs::cssa_from_camel_case(tool::chars("noSuchProperty")), -1);
}

// Script lengths become device pixels truncated and saturated; NaN is 0.
TEST(script_units, device_pixels_saturate) {
    // The scale is ppi / 96: 10 at 192 gives 20. Truncation is toward zero, so -10.9 becomes -10
    // and not -11. NaN and values such as 1e30 need their own handling, since converting a double
    // that does not fit an int is undefined in C++. The smallest int is written as -2147483647 - 1
    // because 2147483648 is itself too large for an int literal.
    static const struct {
        double dips;
        int ppi, ppx;
    } cases[] = {
        {10.9, 96, 10}, {10, 192, 20}, {-10.9, 96, -10},
        {__builtin_nan(""), 96, 0}, {1e30, 96, 2147483647}, {-1e30, 192, -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(qjs::to_ppx(c.dips, c.ppi), c.ppx) << c.dips;
    // The way back keeps the fraction: 101 * 96 / 192 = 50.5. An odd number of device pixels must
    // not be rounded to a whole script length.
    EXPECT_EQ(qjs::to_dips(101, 192), 50.5);
}

TEST_F(style_test, a_cursor_from_a_bitmap_and_back) {
    tool::handle<gool::bitmap> bm(new gool::bitmap(gool::sizei(4, 4), true));
    qjs::hvalue global(JS_GetGlobalObject(ctx));
    JS_SetPropertyStr(ctx, global.get(), "img", qjs::wrap_image(ctx, bm.get()));
    html::element* a = by_id("a");
    EXPECT_EQ(run("a.style.setCursor(img, 1, 2)"), "true");
    // The cursor is written as a declaration of the element itself, so inline rules have to exist;
    // the next check then finds it in the style in force.
    ASSERT_TRUE(a->inline_rules);
    EXPECT_TRUE(a->style->cursor);
    EXPECT_EQ(run("a.style.setCursor(null)"), "true");
    EXPECT_FALSE(a->get_style(*win, win->doc())->cursor);
    // A Symbol cannot be converted to a number, so the bad coordinate is reported as a TypeError
    // and not taken as 0.
    EXPECT_EQ(run("a.style.setCursor(img, Symbol())"), "TypeError: int expected");
}

TEST_F(style_test, a_style_write_queues_the_restyle) {
    html::element* b = by_id("b");
    // Empties what loading the page has queued. Without it the queue could be non-empty already
    // and the check after the write would prove nothing.
    win->commit_update(false);
    EXPECT_EQ(run("b.style.width = '30px'; 'ok'"), "ok");
    EXPECT_FALSE(win->get_update_queue()->is_empty()); // restyled by the queue, not at once
    // The commit applies the queued restyle and measure lays the document out with it, so both
    // come before any width is read. At 96 ppi one script pixel is one device pixel, and b has no
    // border or padding, so offsetWidth and dim().x are both 30.
    win->commit_update(false);
    win->doc()->measure(*win, win->client_size);
    EXPECT_EQ(run("b.offsetWidth"), "30");
    EXPECT_EQ(b->dim().x, 30);
}

TEST_F(style_test, computed_style_gives_used_values_while_the_element_is_shown) {
    // An empty second argument counts as none, while 'before' gives undefined. Unknown names
    // differ by route: the accessor gives undefined and getPropertyValue an empty string, so the
    // two joined calls give "". The case that removes a stands last because the others need it in
    // the document; it also shows that an answer already held stops giving values once its element
    // is gone.
    static const script_case cases[] = {
        {"String(getComputedStyle(a, 'before'))", "undefined"},
        {"String(getComputedStyle(a, '').width)", "100px"},
        {"String(getComputedStyle(a).width)", "100px"},
        {"getComputedStyle(a).getPropertyValue('padding-left')", "2px"},
        {"String(getComputedStyle(a).marginTop)", "0px"},
        {"String(getComputedStyle(a).noSuchProperty)", "undefined"},
        {"getComputedStyle(a).getPropertyValue('noSuchProperty') + getComputedStyle(a).getPropertyValue(5)", ""},
        // The answer is the engine's computed_style asset, not a script class.
        {"const cs = getComputedStyle(a); [Asset.typeOf(cs), Asset.instanceOf(cs, 'computed_style'), "
         "typeof cs.getPropertyValue].join()",
         "computed_style,true,function"},
        {"const cs = getComputedStyle(a); a.remove(); String(cs.width)", "undefined"},
    };
    check(cases);
}

TEST_F(style_test, state_flags_and_commands) {
    // The focus starts on b, so the later case that sets a.state.focus to false has something to
    // clear: it takes the focus from the document although a never had it.
    win->set_focus(by_id("b"), 0, false);
    // The box cases follow from the style of a, measured from its content corner: the border edge
    // lies at -(4 + 2) = -6 and, on the far sides, at 100 + 6 = 106 and 50 + 6 = 56. Given two
    // boxes, the answer is the distance between their edges, 4 for border to padding. The first
    // wantsGestures call answers false and the second true, so the answer is what held before the
    // call. Likewise reactive and reconciliation are two names of one switch, and assigning
    // undefined leaves it on.
    static const script_case cases[] = {
        {"a.state !== a.state && a.state instanceof Element.State", "true"},
        {"new Element.State().hover", "TypeError: Element was deleted"},
        {"typeof ElementState", "undefined"},
        {"a.state.wantsGestures('zoom') + ' ' + a.state.wantsGestures('zoom')", "false true"},
        {"a.state.empty = true; a.state.empty", "false"},
        // the Reactor's switch: a plain element is patched unless set off
        {"const r = []; r.push(a.state.reconciliation); a.state.reactive = false; r.push(a.state.reconciliation);"
         " a.state.reconciliation = 1; r.push(a.state.reactive); a.state.reconciliation = undefined;"
         " r.push(a.state.reconciliation); r.join()",
         "true,false,true,true"},
        {"a.state.checked = true; a.state.checked + ' ' + a.matches(':checked')", "true true"},
        // set before the element is first styled, the state stays
        {"const t = document.createElement('tr'); s.appendChild(t); t.state.checked = true;"
         " s.querySelectorAll('tr:checked').length",
         "1"},
        {"a.state.focus = false; String(document.querySelector(':focus'))", "null"},
        {"a.state.flow + '|' + h.state.flow", "text|horizontal"},
        {"a.state.pixelsIn('50%', 'horizontal')", "50"},
        {"String(a.state.pixelsIn('abc'))", "undefined"},
        {"a.state.dipsIn(10)", "10"},
        {"JSON.stringify(b.state.box('intrinsics'))", "[0,0,0,0]"},
        {"a.state.box('left', 'bogus')", "0"},
        {"JSON.stringify(a.state.box('', 'border'))", "[-6,-6,106,56]"},
        {"a.state.box('left', 'border', 'padding')", "4"},
        {"JSON.stringify(a.state.box('', 'border', 'padding'))", "[4,4,4,4]"},
        {"a.state.box('width')", "100"},
        {"a.state.visible + ' ' + a.state.hidden", "true false"},
    };
    check(cases);
    EXPECT_EQ(win->focus_element.ptr(), nullptr);
    html::element* a = by_id("a");
    // An argument of 1 is accepted and answers true, yet captures nothing; only the string
    // 'strict' below does. The return value alone therefore does not tell whether the element has
    // the capture.
    EXPECT_EQ(run("a.state.capture(1)"), "true");
    EXPECT_EQ(win->get_capture(), nullptr);
    EXPECT_EQ(run("a.state.capture('strict')"), "true");
    EXPECT_EQ(win->get_capture(), a);
    EXPECT_TRUE(win->capture_strict);
    // Two calls in one script, and the text that comes back is the answer of the second. Neither
    // false nor an unknown word takes the capture, and after both it is free.
    EXPECT_EQ(run("b.state.capture(false); a.state.capture('no')"), "true");
    EXPECT_EQ(win->get_capture(), nullptr);
    // Left by the wantsGestures('zoom') case in the table above; nothing since then has changed
    // it.
    EXPECT_EQ(a->wanted_gestures, 4);
}

TEST_F(style_test, occlusion_by_clipping_ancestors) {
    // The box s shows 0 to 100. The first child, at 0 to 50, is wholly inside and gives 0; the
    // other starts at 250, is wholly outside and gives 15.
    EXPECT_EQ(run("inside.state.occluded + ' ' + far.state.occluded"), "0 15");
    // Scrolled by 25, the child lies at -25 to 25, so its upper half is cut by the top edge of s,
    // which gives 2.
    EXPECT_EQ(run("s.scrollTop = 25; inside.state.occluded"), "2");
}

TEST_F(style_test, metrics_and_scrolling_at_192_ppi) {
    // At 192 ppi a script pixel is two device pixels: a is 100 device pixels wide and w 101, the
    // odd width that makes offsetWidth 50.5. The content of s is 100 high in a box of 50, which
    // leaves 50 to scroll.
    reopen("<html><body style='margin:0'><div id=a style='width:50px; height:10px'>x</div><div id=w style='width:50.5px'></div>"
           "<div id=s style='overflow:hidden; width:50px; height:50px'><div style='height:100px'></div></div>"
           "</body></html>",
           {"a", "w", "s"}, 192);
    // Which unit comes back depends on the arguments. The empty w lies right below a, which is 10
    // high, so its top is 20 in device pixels and 10 in script pixels: state.box gives the device
    // value by default when measured against the window, the script value when the last argument
    // is false, and the script value against the document. For a width the flag true turns 50 into
    // 100.
    static const script_case cases[] = {
        {"a.offsetWidth + ' ' + w.offsetWidth", "50 50.5"},
        {"s.scrollTop = 10; s.scrollTop", "10"},
        {"s.scrollTo(0, 500)", "true"},
        {"s.scrollTo(0, 5)", "false"},
        {"s.scrollBy(0, 0)", "false"},
        {"s.scrollTo({top: 7, behavior: 'instant'}); s.scrollTop", "7"},
        {"const r = a.box(); r.width + ' ' + r.height", "0 0"},
        {"a.box('inner', 'window', true).width", "100"},
        {"a.box('inner').width", "50"},
        {"a.getBoundingClientRect().width", "50"},
        {"a.state.box('width', 'inner', undefined, true) + ' ' + a.state.box('width')", "100 50"},
        {"w.state.box('left', 'border', 'window') + ' ' + w.state.box('left', 'border', 'window', false)", "0 0"},
        {"w.state.box('top', 'border', 'window') + ' ' + w.state.box('top', 'border', 'window', false)",
         "20 10"},
        {"w.state.box('top', 'border', 'document')", "10"},
        {"s.scrollIntoView()", "true"},
        {"s.scrollPosition = 'x'", "TypeError: Cannot coerce the value to point"},
    };
    check(cases);
    // Set again because the cases above leave another position. Script writes 10 and the element
    // holds 10 * 192 / 96 = 20, as scroll_pos is in device pixels.
    run("s.scrollTop = 10");
    EXPECT_EQ(by_id("s")->scroll_pos().y, 20);
    // The two runs may be evaluated in either order, which is harmless as both only read.
    EXPECT_EQ(run("a.state.box('left', 'inner', 'window')") + " " + run("a.state.box('left', 'inner', 'window', false)"),
              "0 0");
}

TEST_F(style_test, popups_take_off_and_owners) {
    html::element *a = by_id("a"), *b = by_id("b");
    EXPECT_EQ(run("a.popupAt(10, 20)"), "true");
    // An assertion, not an expectation, since the next lines index the list and must not run on an
    // empty one.
    ASSERT_EQ(rec->popups.size(), 1u);
    // The placement packs two 16-bit halves. Given a point and no element, the high half is
    // 0xFFFF, the low half 7, and the document itself serves as the anchor.
    EXPECT_EQ(rec->popups[0].placement, 0xFFFF0007u);
    EXPECT_EQ(rec->popups[0].pos, html::pointi(10, 20));
    EXPECT_EQ(rec->popups[0].anchor, win->doc());
    // The second argument goes into the low half and the third into the high one, so 3 and 9 make
    // 0x90003. With neither given the word is 0x70001; with just the second the high half is 0. An
    // undefined second argument falls back to 1 and leaves the third in its place.
    static const struct {
        const char* src;
        uint32_t word;
    } words[] = {
        {"a.popupFor(b)", 0x70001},
        {"a.popupFor(b, 3)", 0x3},
        {"a.popupFor(b, 3, 9)", 0x90003},
        {"a.popupFor(b, undefined, 9)", 0x90001}, // not 0x7000F
    };
    for (const auto& w : words) {
        // Each round starts from an empty list, so index 0 is the call of this source.
        rec->popups.clear();
        run(w.src);
        ASSERT_EQ(rec->popups.size(), 1u) << w.src;
        EXPECT_EQ(rec->popups[0].placement, w.word) << w.src;
        EXPECT_EQ(rec->popups[0].anchor, b) << w.src;
    }
    // An element can be owned neither by itself nor by its ancestor, here the body, as that would
    // close a ring; null is refused with a different message. The takeOff({}) case must stay the
    // last one that moves an element, because the checks of rec->moved below read what it
    // recorded.
    static const script_case cases[] = {
        {"a.popup(5)", "TypeError: expecting element to popup"},
        {"a.popup(b) === b", "true"},
        {"a.ownerElement = a", "TypeError: is already owned"},
        {"a.ownerElement = document.body", "TypeError: is already owned"},
        {"a.ownerElement = null", "TypeError: failure to set owner"},
        {"a.ownerElement = b; a.ownerElement === b", "true"},
        {"a.takeOff({})", "true"},
    };
    check(cases);
    // A virtual node becomes an element whose parent is the anchor, though
    // not one of its children; its props are the options.
    rec->popups.clear();
    // In a.popup(x) the receiver is the anchor and x pops up, the reverse of a.popupFor(b), where
    // b is the anchor. The popupAt prop of 3 lands in the high half with the default 1 in the low
    // one: 0x30001.
    EXPECT_EQ(run("const p = a.popup(<div id='pop' popupAt={3}/>); "
                  "[p.id, p.parentElement === a, [...a.children].includes(p)].join()"),
              "pop,true,false");
    ASSERT_EQ(rec->popups.size(), 1u);
    EXPECT_EQ(rec->popups[0].anchor, a);
    EXPECT_EQ(rec->popups[0].placement, 0x30001u);
    // An empty fragment holds no element to pop up; the answer is null and no error is thrown.
    EXPECT_EQ(run("a.popup(<></>)"), "null");
    // Still the record of takeOff({}) from the table: an empty object starts a move with mode 1,
    // position 0,0 and no size.
    EXPECT_EQ(rec->moved.el, a);
    EXPECT_EQ(rec->moved.mode, 1);
    EXPECT_EQ(rec->moved.pos, html::pointi(0, 0));
    EXPECT_FALSE(rec->moved.sized);
    // With width and height given a size is passed on, and the window and relativeTo options
    // change the mode from 1 to 3.
    EXPECT_EQ(run("a.takeOff({x: 5, y: 6, width: 10, height: 20, window: 'detached', relativeTo: 'window'})"), "true");
    EXPECT_EQ(rec->moved.mode, 3);
    EXPECT_EQ(rec->moved.pos, html::pointi(5, 6));
    EXPECT_TRUE(rec->moved.sized);
    // Called with no argument at all, takeOff ends the move through stop_move_element, unlike the
    // call with an empty object.
    EXPECT_EQ(run("a.takeOff()"), "true");
    EXPECT_EQ(rec->stopped, a);
}

// Figures: printed, not held to limits.
TEST_F(style_test, costs) {
    using clock = std::chrono::steady_clock;
    // Times one whole run, including the parsing of the source, and divides it by the number of
    // loop turns. Every source ends in 'ok', so a script that throws fails the test and does not
    // pass as a quick one.
    auto ns = [&](const char* src, int n) {
        auto t0 = clock::now();
        EXPECT_EQ(run(src), "ok") << src;
        return std::chrono::duration<double, std::nano>(clock::now() - t0).count() / n;
    };
    // The bare loop is the baseline taken off the other two figures. Those fetch the style or
    // state object once before their loop, so making that object hardly counts.
    double empty = ns("for (let i = 0; i < 10000; ++i) {} 'ok'", 10000);
    double read = ns("const st = a.style; for (let i = 0; i < 10000; ++i) st.color; 'ok'", 10000);
    double box = ns("const s = a.state; for (let i = 0; i < 10000; ++i) s.box('width'); 'ok'", 10000);
    auto t0 = clock::now();
    for (int i = 0; i < 200; ++i) {
        // The values alternate so that no write repeats the one before it, and each is committed
        // before the next so that restyles cannot merge into one.
        run(i % 2 ? "a.style.width = '90px'" : "a.style.width = '100px'");
        win->commit_update(false);
    }
    double write = std::chrono::duration<double, std::micro>(clock::now() - t0).count() / 200;
    std::printf("el.style.color read: %.0f ns; state.box('width'): %.0f ns (empty loop %.0f ns); "
                "el.style.width = ... through the queue: %.1f us\n",
                read - empty, box - empty, empty, write);
}

// The write goes through the update queue: the next frame paints the new
// colour, with nothing repainted at the write itself.
TEST_F(style_test, a_colour_written_by_script_is_painted_by_the_next_frame) {
    // The div is 20 + 2 * 10 = 40 pixels square. Its border names no colour and so takes the
    // element's own, which lets a write to color show in the border pixels.
    reopen("<html><body style='margin:0'><div id=d style='width:20px; height:20px; border:10px solid; color:blue'>"
           "</div></body></html>",
           {"d"}, 96);
    // Made before the first frame and kept in the fixture, so it lasts through every paint and is
    // dropped only after the window.
    raster_app = xgl::app_factory();
    tool::handle<raster::image> before = rec->paint_frame();
    // Pixels read as alpha, red, green, blue from the top byte down, so 0xFF0000FF is opaque blue
    // and 0xFFFF0000 opaque red.
    EXPECT_EQ(before->pixel(5, 5), 0xFF0000FFu);
    win->invalidated.clear();
    EXPECT_EQ(run("d.style.color = 'red'; 'ok'"), "ok");
    EXPECT_FALSE(win->get_update_queue()->is_empty());
    tool::handle<raster::image> frame = rec->paint_frame();
    EXPECT_EQ(frame->pixel(5, 5), 0xFFFF0000u);
    // The border's far corner covers 30 to 40, so this point and 5,5 sit on opposite sides of it;
    // 60,5 lies outside the 40 pixel box.
    EXPECT_EQ(frame->pixel(35, 35), 0xFFFF0000u);
    EXPECT_EQ(frame->pixel(60, 5), before->pixel(60, 5)); // beside it, nothing changed
    // No commit_update was called in between: painting the frame is what emptied the queue.
    EXPECT_TRUE(win->get_update_queue()->is_empty());

    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    for (int i = 0; i < 50; ++i) {
        // The width starts at 20px and the first turn writes 30px, so every turn is a real change.
        // The figure includes making a new image for each frame.
        run(i % 2 ? "d.style.width = '20px'" : "d.style.width = '30px'");
        rec->paint_frame();
    }
    std::printf("el.style.width = ... through the queue to pixels: %.0f us\n",
                std::chrono::duration<double, std::micro>(clock::now() - t0).count() / 50);
}

} // namespace
} // namespace xdomjs_test
