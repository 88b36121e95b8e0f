// Drawing from script: the Graphics class over a canvas, paths, texts and
// their metrics, the canvas behavior and the element paint hooks, checked
// on raster pixels of frames painted by the raster back end.
#include <chrono>
#include <cstdio>
#include <cstring>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/frame_painter.h"
#include "engine/xdomjs/runtime/hruntime.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "sdk/ostrel.h"

namespace xdomjs_test {
namespace {

// A script view whose frames are painted into raster images.
class painting_window : public serving_window_over<qjs::xview> {
public:
    gool::graphics* surface() override { return canvas; }
    tool::handle<raster::image> paint_frame() { return paint_frame_of(*this); }
    gool::graphics* canvas = nullptr;
};

class graphics_test : public document_test_over<painting_window> {
protected:
    void SetUp() override {
        document_test_over<painting_window>::SetUp();
        raster_app = xgl::app_factory(); // paths and canvas buffers come from it
        w->on_size({200, 200});
    }
    void TearDown() override {
        document_test_over<painting_window>::TearDown();
        raster_app = nullptr; // after the window, whose document used it
    }
    tool::handle<xgl::application> raster_app;
    void open(const char* body) {
        load(std::string("<html><head><style>body{margin:0; background:white} .cv{behavior:graphics; display:inline-block; width:auto; height:auto}</style></head>"
                         "<body>") +
             body + "</body></html>");
        w->commit_update(false);
    }
    // The script's value as text; a thrown error as "Name: message".
    std::string run(const char* src) {
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        JS_SetPropertyStr(ctx, global.get(), "source", JS_NewString(ctx, src));
        return eval_text("(() => { try { return String((0, eval)(source)); }"
                         " catch (e) { return e.name + ': ' + e.message; } })()");
    }
    void check(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (auto& c : cases) EXPECT_EQ(run(c.first), c.second) << c.first;
    }
    uint32_t pixel(raster::image* img, int x, int y) { return img->pixel(x, y); }
};

constexpr uint32_t red = 0xFFFF0000u, green = 0xFF008000u, white = 0xFFFFFFFFu, blue = 0xFF0000FFu;

TEST_F(graphics_test, members_read_back_what_the_context_keeps) {
    open("<div id=c class=cv></div>");
    run("var g = document.$('#c').getContext('2d')");
    check({
        {"g.lineWidth = 5; g.lineWidth", "0"},
        {"g.strokeStyle = 'red'; g.fillStyle = 'red'; g.font = '10px serif'; g.strokeStyle + g.fillStyle + g.font", ""},
        {"g.globalAlpha = 1.5; g.globalAlpha", "1"},
        {"g.globalAlpha = 0.5; g.globalAlpha", "0.5"},
        {"g.textAlign = 'CENTER'; g.textAlign", "center"},
        {"g.textAlign = 'bogus'; g.textAlign", "auto"},
        {"g.textBaseline = 'middle'; g.textBaseline", "middle"},
        {"g.lineCap = 'round'; g.lineCap", "round"},
        {"g.lineCap = 'bogus'; g.lineCap", "butt"},
        {"g.lineJoin = 'bevel'; g.lineJoin", "bevel"},
        {"g.globalCompositeOperation = 'xor'; g.globalCompositeOperation", "xor"},
        {"g.globalCompositeOperation = 'bogus'; g.globalCompositeOperation", ""},
        {"g.setLineDash('x')", "TypeError: Array expected"},
        {"g.setLineDash([])", "true"},
        {"g.setLineDash([2, 3], 1)", "true"},
        {"String(g)", "[object Graphics2D]"},
        {"const a = g.beginPath(), b = a.moveTo(0, 0), c = b.lineTo(10, 0); "
         "[a !== g, b !== a, c !== b, c instanceof Graphics].join()",
         "true,true,true,true"},
        {"g.canvas === document.$('#c')", "true"},
        {"g.moveTo('x')", "TypeError: Cannot coerce the value to point"},
        {"g.fillRect('x', 1)", "TypeError: Cannot coerce the value to point"},
        {"new Graphics().fillRect(0, 0, 1, 1)", "TypeError: Graphics was deleted"},
        {"Graphics.prototype.save.call({})", "TypeError: Graphics was deleted"},
    });
}

// The fixed-point stroke width never takes a NaN: a width that is no
// number keeps the current one.
TEST_F(graphics_test, a_stroke_style_object_sets_width_and_colour) {
    open("<div id=p style='width:40px; height:40px'></div>");
    run("document.$('#p').paintContent = function(g) {"
        "  g.strokeStyle = {width: 6, color: 'blue'}; g.strokeStyle = {color: 'red'};"
        "  g.beginPath().moveTo(0, 20).lineTo(40, 20); g.stroke(); return true; }");
    tool::handle<raster::image> f = w->paint_frame();
    EXPECT_EQ(pixel(f, 20, 22), red) << "the width 6 stayed";
    EXPECT_EQ(pixel(f, 20, 25), white);
}

TEST_F(graphics_test, rectangles_normalise_and_clear_rounds_to_whole_pixels) {
    open("<div id=c class=cv width=20 height=20 style='display:block; width:20px; height:20px'></div>");
    run("var c = document.$('#c');"
        "c.canvasUpdate(g => { g.fillStyle = 'red'; g.fillRect(10, 10, -5, -5); })");
    tool::handle<raster::image> f = w->paint_frame();
    EXPECT_EQ(pixel(f, 5, 5), red);
    EXPECT_EQ(pixel(f, 9, 9), red);
    EXPECT_EQ(pixel(f, 4, 5), white);
    EXPECT_EQ(pixel(f, 10, 10), white);
    run("c.canvasUpdate(g => { g.clearRect(0, 0, 20, 20); g.fillStyle = 'red'; g.fillRect(0, 0, 20, 20);"
        " g.clearRect(0.5, 0.5, 9.5, 9.5); })");
    f = w->paint_frame();
    EXPECT_EQ(pixel(f, 0, 0), red);
    EXPECT_EQ(pixel(f, 1, 1), white);
    EXPECT_EQ(pixel(f, 10, 10), white);
    EXPECT_EQ(pixel(f, 11, 11), red);
}

TEST_F(graphics_test, the_canvas_sizes_context_and_updates) {
    open("<div id=c class=cv style='display:block'></div><div id=d style='width:50px; height:10px'></div>");
    check({
        {"var c = document.$('#c'); [c.width, c.height].join()", "300,150"},
        {"[c.getBoundingClientRect().width, c.getBoundingClientRect().height].join()", "300,150"},
        {"c.getContext('2D')", "null"},
        {"c.getContext('2d') instanceof Graphics", "true"},
        {"document.$('#d').getContext", "undefined"},
        {"var cw = Object.getOwnPropertyDescriptor(c, 'width').get; cw.call(document.$('#d'))", "50"},
        {"c.canvasUpdate(5)", "TypeError: function expected"},
        {"c.canvasUpdate(() => { throw new Error('no') })", "false"},
        {"c.canvasUpdate(function(g) { return this === c && g instanceof Graphics })", "true"},
    });
    // Two updates accumulate; a whole-canvas clearRect opening the second drops the first.
    run("c.canvasUpdate(g => { g.fillStyle = 'red'; g.fillRect(0, 0, 10, 10) });"
        "c.canvasUpdate(g => { g.fillStyle = 'blue'; g.fillRect(20, 0, 10, 10) })");
    tool::handle<raster::image> f = w->paint_frame();
    EXPECT_EQ(pixel(f, 5, 5), red);
    EXPECT_EQ(pixel(f, 25, 5), blue);
    run("c.canvasUpdate(g => { g.clearRect(0, 0, 300, 150); g.fillStyle = 'blue'; g.fillRect(20, 0, 10, 10) })");
    f = w->paint_frame();
    EXPECT_EQ(pixel(f, 5, 5), white);
    EXPECT_EQ(pixel(f, 25, 5), blue);
    // A width of 0 reads 0 and still draws into a 300 x 150 buffer.
    check({{"c.width = 0; c.width", "0"}});
    run("c.canvasUpdate(g => { g.fillStyle = 'red'; g.fillRect(290, 140, 10, 10) })");
    f = w->paint_frame();
    EXPECT_EQ(pixel(f, 5, 5), white) << "a new size drops the content";
}

TEST_F(graphics_test, paths_from_data_and_commands) {
    open("<div></div>");
    check({
        {"var p = new Graphics.Path('M0 0 L10 0 L10 10 Z'); [p.isPointInside(8, 2), p.isPointInside(2, 8)].join()",
         "true,false"},
        {"new Graphics.Path('Q')", "TypeError: wrong path initialization format"},
        {"new Graphics.Path('M0 0', 'L1 1').bounds().join()", "0,0,0,0"},
        {"new Graphics.Path().bounds().join()", "0,0,0,0"},
        {"p.combine('Union', p)", "TypeError: wrong path combining mode"},
        {"var u = p.combine('union', new Graphics.Path('M20 0 L30 0 L30 10 Z'));"
         "[u instanceof Graphics.Path, u !== p, p.bounds().join()].join()",
         "true,true,0,0,10,10"},
        {"p.fillEvenOdd = true; p.fillEvenOdd", "undefined"},
        {"new Graphics.Path('M0 0 L20 0').isPointOnStroke(4, 10, 0)", "true"},
        {"new Graphics.Path('M0 0 L20 0').isPointOnStroke(4, 10, 5)", "false"},
        {"Path2D === Graphics.Path", "true"},
        {"String(p)", "[object Graphics.Path]"},
        {"var q = new Path2D(); q.moveTo(10, 20) !== q && q.lineTo(new Graphics.Point(30, 20)) && q.bounds().join()",
         "10,20,30,20"},
        {"var r = new Path2D(); r.moveTo(5); r.bounds().join()", "5,5,5,5"},
        {"var e = new Path2D(); e.rect(1, 2, 3, 4); [e.box.left, e.box.width].join()", "1,3"},
        {"Graphics.Path()", "TypeError: must be called with new"},
    });
}

// The surface's own path and a Path object take each segment's arguments
// the same way, as numbers or as points, and fill the same pixels.
TEST_F(graphics_test, graphics_and_paths_add_the_same_segments) {
    open("<div id=c class=cv width=40 height=40 style='display:block; width:40px; height:40px'></div>");
    run("var c = document.$('#c')");
    const char* shapes[] = {
        "S.moveTo(2, 2); S.quadraticCurveTo(20, 38, 38, 2)",
        "S.moveTo([2, 2]); S.quadraticCurveTo([20, 38], [38, 2])",
        "S.moveTo(2, 2); S.bezierCurveTo(2, 38, 38, 38, 38, 2)",
        "S.moveTo(2, 2); S.bezierCurveTo([2, 38], [38, 38], [38, 2])",
        "S.arc(20, 20, 15, 0, 2)",
        "S.arc(20, 20, 15, 0, 2, true)",
        "S.ellipse(20, 20, 15, 8, 1, 0, 4)",
        "S.ellipse(20, 20, 15, 8, 1, 0, 4, true)",
    };
    for (const char* shape : shapes) {
        std::string on_surface = std::string("c.canvasUpdate(g => { g.clearRect(0, 0, 40, 40); g.fillStyle = 'red';"
                                             " g.beginPath(); const S = g; ") + shape + "; g.fill(); })";
        run(on_surface.c_str());
        tool::handle<raster::image> by_graphics = w->paint_frame();
        std::string on_path = std::string("c.canvasUpdate(g => { g.clearRect(0, 0, 40, 40); g.fillStyle = 'red';"
                                          " const S = new Graphics.Path(); ") + shape + "; g.fill(S); })";
        run(on_path.c_str());
        tool::handle<raster::image> by_path = w->paint_frame();
        int filled = 0, differ = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                filled += pixel(by_path, x, y) == red;
                differ += pixel(by_path, x, y) != pixel(by_graphics, x, y);
            }
        EXPECT_GT(filled, 50) << shape;
        EXPECT_EQ(differ, 0) << shape;
    }
}

TEST_F(graphics_test, text_layouts_and_metrics) {
    open("<div></div>");
    check({
        {"var t = new Graphics.Text('Hello'); t.lines", "1"},
        {"var w = t.width(); [w.length, w[0] <= w[1]].join()", "3,true"},
        {"new Graphics.Text(42)", "TypeError: wrong text initialization parameters"},
        {"new Graphics.Text('a', 'b', 'c')", "TypeError: wrong text initialization parameters"},
        {"t.lineMetrics(-1).length + t.lineMetrics(1).length", "0"},
        {"t.lineMetrics(0).length", "3"},
        {"Array.isArray(t.width('x'))", "true"},
        {"t.lineChars(0)", "Hello"},
        {"t.style = 'color: red'; t.font = '12px serif'; t.style.indexOf('color') < 0", "true"},
        {"var long = new Graphics.Text('some words that wrap over lines'); long.width(30) instanceof Graphics.Text "
         "&& long.lines > 1",
         "true"},
        {"new Graphics.TextMetrics().width", "undefined"},
        {"String(t)", "[object Graphics.Text]"},
    });
}

TEST_F(graphics_test, measured_text_is_placed_by_alignment_and_baseline) {
    open("<div id=c class=cv></div>");
    check({
        {"var g = document.$('#c').getContext('2d'); var m = g.measureText('Hello'); m.width > 0", "true"},
        {"[m.actualBoundingBoxLeft, m.hangingBaseline, m.alphabeticBaseline].join()", "0,0,0"},
        {"g.textAlign = 'center'; var mc = g.measureText('Hello'); mc.actualBoundingBoxLeft === -mc.width / 2",
         "true"},
        {"g.textBaseline = 'bottom'; var mb = g.measureText('Hello');"
         "mb.actualBoundingBoxAscent > 0 && mb.actualBoundingBoxDescent === 0",
         "true"},
        {"m.fontBoundingBoxAscent > 0", "true"},
    });
}

TEST_F(graphics_test, paint_hooks_store_painters_and_draw_layers) {
    open("<div id=a style='width:40px; height:40px; background:green; border:5px solid blue'>x</div>"
         "<div id=b style='width:40px; height:40px; background:green'></div>");
    check({
        {"var a = document.$('#a'); a.paintContent", "null"},
        {"var f = () => true; a.paintContent = f; a.paintContent === f", "true"},
        {"document.$('#b').paintBackground = null; document.$('#b').paintBackground", "null"},
    });
    html::element* a = w->doc()->find_by_id(u"a", true, false);
    html::element* b = w->doc()->find_by_id(u"b", true, false);
    EXPECT_TRUE(a->painters & html::element::PAINT_CONTENT);
    EXPECT_FALSE(b->painters & html::element::PAINT_BACKGROUND);
    // A background painter answering true replaces background and border;
    // saves and layers it left open are closed.
    run("var n = 0; a.paintBackground = function(g) { ++n; g.save(); g.save(); g.save();"
        "  g.fillStyle = 'red'; g.fillRect(0, 0, 10, 10); return true; };"
        "a.paintOutline = function(g) { return false; }");
    tool::handle<raster::image> f = w->paint_frame();
    EXPECT_EQ(run("n"), "1");
    EXPECT_EQ(pixel(f, 7, 7), red);
    EXPECT_EQ(pixel(f, 2, 20), white) << "no border";
    EXPECT_EQ(pixel(f, 25, 25), white) << "no background";
    // Answering nothing lets the element paint over the painter's drawing.
    run("a.paintBackground = function(g) { g.fillStyle = 'red'; g.fillRect(0, 0, 10, 10); }");
    f = w->paint_frame();
    EXPECT_EQ(pixel(f, 2, 2), blue);
    EXPECT_EQ(pixel(f, 7, 7), green);
    // A throwing painter paints the element's own layer.
    run("a.paintBackground = function(g) { throw new Error('x') }");
    f = w->paint_frame();
    EXPECT_EQ(pixel(f, 25, 25), green);
}

// A painter reads its element's boxes while it paints: the state's answer
// shapes by edge, the element's boxes by name. A word that names no box is
// an error, not an empty box.
TEST_F(graphics_test, a_painter_reads_its_boxes) {
    open("<div id=a style='width:40px; height:30px; padding:5px'></div>");
    run("var seen = []; document.$('#a').paintContent = function(g) {"
        "  seen = [this.state.box('dimension', 'inner'), this.state.box('xywh', 'inner'),"
        "          this.state.box('xywh', 'border'), this.box('inner').width, this.box('padding').height];"
        "  try { this.box('dimension', 'inner') } catch (e) { seen.push(e.name + ': ' + e.message) }"
        "  return false; }");
    w->paint_frame();
    EXPECT_EQ(run("seen.join(' | ')"), "40,30 | 0,0,40,30 | -5,-5,50,40 | 40 | 40 | TypeError: unknown box \"dimension\"");
    EXPECT_EQ(run("document.$('#a').box('xywh')"), "TypeError: unknown box \"xywh\"");
}

TEST_F(graphics_test, own_properties_and_behavior_calls) {
    // Passports are named by the host table's atoms.
    OSTREL_API table{};
    table.OstrelAtomValue_api = [](const char* name) -> UINT64 {
        return qjs::hruntime::current().symbol_of(tool::chars(name, std::strlen(name)));
    };
    const OSTREL_API* before = html::view::plugin_api;
    html::view::plugin_api = &table;
    open("<div id=a></div><widget id=s type=vscrollbar></widget>");
    check({
        {"var a = document.$('#a'); ['onclick' in a, 'onClick' in a, 'onbogusname' in a].join()", "true,true,false"},
        // A behavior's passport shows under its name.
        {"var s = document.$('#s'); [typeof s.scrollbar, s.scrollbar.max, typeof a.scrollbar].join()",
         "object,100,undefined"},
        {"a.xcall('x')", "TypeError: unknown name 'x'"},
        {"a.flushPaint()", "false"},
        {"a.requestPaint()", "true"},
        {"a.onsizechange = () => 0; typeof a.onsizechange", "function"},
    });
    html::element* a = w->doc()->find_by_id(u"a", true, false);
    EXPECT_TRUE(a->flags & html::element::WANTS_SIZE_CHANGE);
    html::view::plugin_api = before;
}

// A class change shows the behaviors its rules attach on the next read of a
// name they answer, while reading element members (the walk to the next
// sibling) leaves the dropped styles to the next layout.
TEST_F(graphics_test, a_class_change_shows_its_behaviors_at_once) {
    OSTREL_API table{};
    table.OstrelAtomValue_api = [](const char* name) -> UINT64 {
        return qjs::hruntime::current().symbol_of(tool::chars(name, std::strlen(name)));
    };
    const OSTREL_API* before = html::view::plugin_api;
    html::view::plugin_api = &table;
    open("<style>.sb{behavior:scroll-bar}</style><div id=a></div>"
         "<section id=l><p class=x>1</p><p class=x>2</p><p class=x>3</p></section>");
    check({
        {"var a = document.$('#a'); [typeof a.getContext, typeof a.scrollbar].join()", "undefined,undefined"},
        {"a.className = 'cv'; typeof a.getContext", "function"},
        {"a.className = 'sb'; [typeof a.getContext, typeof a.scrollbar].join()", "undefined,object"},
        {"a.className = ''; typeof a.scrollbar", "undefined"},
        {"for (let e = document.$('#l').firstElementChild; e; e = e.nextElementSibling) e.className = 'y'; true",
         "true"},
    });
    html::element* l = w->doc()->find_by_id(u"l", true, false);
    ASSERT_TRUE(l);
    auto dropped = [](html::element* e) { return !e->style.get() || e->style.get() == html::element::null_style(); };
    int n = 0;
    for (html::element* p = l->first_element(); p; p = l->next_child(p), ++n) EXPECT_TRUE(dropped(p)) << n;
    EXPECT_EQ(n, 3);
    w->commit_update(false);
    for (html::element* p = l->first_element(); p; p = l->next_child(p)) EXPECT_FALSE(dropped(p));
    html::view::plugin_api = before;
}

// Figures: printed, not held to limits.
TEST_F(graphics_test, costs) {
    open("<div id=c class=cv width=400 height=400></div>");
    using clock = std::chrono::steady_clock;
    auto us = [&](const char* src, int n) {
        auto t0 = clock::now();
        EXPECT_EQ(run(src), "true") << src;
        return std::chrono::duration<double, std::micro>(clock::now() - t0).count() / n;
    };
    double fill = us("document.$('#c').canvasUpdate(g => { for (let i = 0; i < 2000; ++i) g.fillRect(i % 300, 5, 4, 4) })",
                     2000);
    double stroke = us("document.$('#c').canvasUpdate(g => { for (let k = 0; k < 50; ++k) { g.beginPath();"
                       " g.moveTo(0, 0); for (let i = 1; i <= 100; ++i) g.lineTo(i * 3, (i * 7) % 50); g.stroke(); } })",
                       50);
    double hit = us("document.$('#c').canvasUpdate(g => { for (let i = 0; i < 500; ++i) g.fillText('cached', 5, 5) })",
                    500);
    double miss = us("document.$('#c').canvasUpdate(g => { for (let i = 0; i < 300; ++i) g.fillText('t' + i, 5, 5) })",
                     300);
    double shapes = us("document.$('#c').canvasUpdate(g => { for (let i = 0; i < 1000; ++i) {"
                       " g.fillStyle = i % 2 ? 'red' : 'blue'; g.fillRect(i % 390, (i * 7) % 390, 10, 10); } })",
                       1) / 1000;
    std::printf("fillRect: %.2f us; 100-segment stroke: %.1f us; fillText hit %.1f us, miss %.1f us; "
                "canvasUpdate of 1000 shapes: %.2f ms\n",
                fill, stroke, hit, miss, shapes);
}

} // namespace
} // namespace xdomjs_test
