// Images, brushes, whole-object drawing and layers from script, checked on
// the pixels of images painted by script and of frames painted by the raster
// back end. (Named to run after the other engine tests: the raster
// application it makes changes documents loaded later.)
#include <chrono>
#include <cstdio>
#include "engine/xdomjs/document_fixture.h"
#include "engine/xdomjs/frame_painter.h"
#include "engine/xdomjs/window/xview.h"
#include "html/dom/document.h"
#include "html/dom/element.h"
#include "html/view/request.h"

namespace xdomjs_test {
namespace {

// A script view painted into raster images; the requests it is asked for
// are kept, completed only when a test says so.
class image_window : public serving_window_over<qjs::xview> {
public:
    gool::graphics* surface() override { return canvas; }
    tool::handle<raster::image> paint_frame() { return paint_frame_of(*this); }
    // The base class answers the request first, and its result is returned unchanged. Only
    // requests made without waiting are kept, whatever that result was; a waiting caller gets its
    // data in the call itself and needs no later completion.
    bool fetch_request_data(html::request* rq, bool wait) override {
        bool r = serving_window_over<qjs::xview>::fetch_request_data(rq, wait);
        if (!wait) held.push_back(rq);
        return r;
    }
    // Null by default, so surface() returns null until a canvas is set.
    gool::graphics* canvas = nullptr;
    // Requests in the order they were made. The handles keep them alive until complete_loads() or
    // a test clears the list; a test that moves one elsewhere must take its own handle first.
    std::vector<tool::handle<html::request>> held;
};

// Fixture for all cases: open() loads a page, run() evaluates script and returns its result or
// error as text, and check() compares a list of such results. Script globals carry over from one
// run() to the next, which the cases rely on.
class image_test : public document_test_over<image_window> {
protected:
    void SetUp() override {
        document_test_over<image_window>::SetUp();
        raster_app = xgl::app_factory(); // paths and canvas buffers come from it
        // The view gets its size before any document is loaded, so open() lays out against 200 x
        // 200.
        w->on_size({200, 200});
    }
    // Reverse of SetUp: the base class takes down the window first, then the raster application is
    // let go.
    void TearDown() override {
        document_test_over<image_window>::TearDown();
        raster_app = nullptr; // after the window, whose document used it
    }
    tool::handle<xgl::application> raster_app;
    // The body text is pasted in as it is. The zero margin puts the first element at (0, 0), so
    // pixel positions in the tests can be read straight from its style, and the white background
    // is what a painted frame shows where nothing else was drawn.
    void open(const char* body) {
        load(std::string("<html><head><style>body{margin:0; background:white}</style></head><body>") + body +
             "</body></html>");
        w->commit_update(false);
    }
    // The source travels as a global property rather than being spliced into the script, so it
    // needs no escaping. The eval is indirect and runs in global scope: a var stays visible to
    // later calls, while const and let last for that one call. An exception comes back as "Name:
    // message", so an expected error is compared like any other result.
    std::string run(const char* src) {
        qjs::hvalue global(JS_GetGlobalObject(ctx));
        // JS_SetPropertyStr takes over the reference of the new string, so there is nothing to
        // free here.
        JS_SetPropertyStr(ctx, global.get(), "source", JS_NewString(ctx, src));
        return eval_text("(() => { try { return String((0, eval)(source)); }"
                         " catch (e) { return e.name + ': ' + e.message; } })()");
    }
    // Cases run in order in one global scope, so a case may use or change what an earlier one
    // made; reordering them can break later ones. A mismatch is reported with its source and the
    // remaining cases still run.
    void check(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (auto& c : cases) EXPECT_EQ(run(c.first), c.second) << c.first;
    }
    // Completes the held requests in the order they were made, then runs the pending script jobs
    // so that promise reactions happen before it returns. The list is cleared before the jobs run,
    // so a request started by a reaction stays held for the next call instead of being dropped.
    void complete_loads() {
        for (auto& rq : w->held) rq->run_callbacks();
        w->held.clear();
        run_jobs();
    }
};

// Helpers every case may use: a solid image, and a pixel as "R,G,B,A".
constexpr const char* helpers =
    "var solid = (w, h, c) => new Graphics.Image(w, h, c, g => {});"
    "var px = (img, x, y) => { const c = img.colorAt(x, y); return c ? [c.R, c.G, c.B, c.A].join() : 'none'; };"
    "var paint = f => new Graphics.Image(20, 20, f);";

TEST_F(image_test, images_from_painters) {
    open("");
    run(helpers);
    // The cases from "var img" on share one image. It starts with a red 5 x 5 corner and the rest
    // transparent. An update without a colour paints over the old pixels, so (2, 2) stays red
    // while (7, 7) turns blue; an update with 'lime' fills the whole image first, so the red is
    // gone. A colorAt outside the image gives null or undefined, which join() turns into empty
    // text, hence the lone comma.
    check({
        {"new Graphics.Image(0, 50, g => {})", "RangeError: dimensions are less or equal to zero"},
        {"new Graphics.Image(100, 50)", "TypeError: no element and no painter callback provided"},
        {"new Graphics.Image(100, 50, 'red')", "TypeError: no element and no painter callback provided"},
        {"new Graphics.Image(100000, 100000, g => {})", "RangeError: image is too large"},
        {"var img = new Graphics.Image(10, 10, g => { g.fillStyle = 'red'; g.fillRect(0, 0, 5, 5); });"
         "[img.width, img.height, img.colorAt(2, 2).toString(), img.colorAt(7, 7).A, img.packaging, img.src].join()",
         "10,10,#ff0000,0,image/unknown,"},
        {"[img.colorAt(10, 0), img.colorAt(-1, 0)].join()", ","},
        {"String(img) + img.size.width", "[object Image]10"},
        {"px(solid(2, 2, Color.RGB(0, 0, 255)), 1, 1)", "0,0,255,255"},
        {"new Graphics.Image(4, 4, g => { throw new Error('boom'); })", "Error: boom"},
        {"img.update(5)", "TypeError: painter is not a function"},
        {"[img.update(g => { g.fillStyle = 'blue'; g.fillRect(5, 5, 5, 5); }), px(img, 2, 2), px(img, 7, 7)].join(';')",
         "true;255,0,0,255;0,0,255,255"},
        {"img.update(g => {}, 'lime'); px(img, 2, 2)", "0,255,0,255"},
        {"Graphics.Image.prototype.update.call({}, g => {})", "false"},
    });
    // 192 is twice the usual 96 pixels per inch, so sizes given to the constructor double: 10 x 10
    // becomes 20 x 20 pixels, and the 5 x 5 red square covers pixels 0 to 9. That is why (9, 9) is
    // red and (10, 10) is empty. It comes last because it changes every image made after it.
    w->pixels_per_inch({192, 192});
    check({{"var hi = new Graphics.Image(10, 10, g => { g.fillStyle = 'red'; g.fillRect(0, 0, 5, 5); });"
            "[hi.width, hi.height, px(hi, 9, 9), px(hi, 10, 10)].join(';')",
            "20;20;255,0,0,255;0,0,0,0"}});
}

TEST_F(image_test, compose_crop_and_bytes) {
    open("");
    run(helpers);
    // Channels read back are multiplied by alpha: white at alpha 128 reads 128,128,128,128. Over
    // opaque blue, src-over then gives 128 + 0 for red and 128 + 255 * 127 / 255 = 255 for blue.
    // In the ten-operator case the source is 64,0,0,64 and the destination 0,0,128,128; src-in
    // gives 64 * 128 / 255, about 32, and src-out 64 * 127 / 255 = 31.9, which reads 31.
    run("var dst = solid(1, 1, Color.RGB(0, 0, 255)), src = solid(1, 1, Color.RGB(255, 255, 255, 128));");
    // The cases on d build on each other, as compose changes the image in place. With W, R, G, B
    // for white, red, lime and blue, d goes from WWWW to WWRG (offset 2, blue clipped), GBRG
    // (offset -1, red skipped), then BBRG (only source column 2). An offset or source rectangle
    // wholly outside changes nothing, and composing d onto itself one pixel to the right leaves
    // BBB in front. For crop, x 90 with width 20 moves back to 80, where the red pixel is.
    check({
        {"px(src, 0, 0)", "128,128,128,128"},
        {"px(dst.compose(src, 'src-over'), 0, 0)", "128,128,255,255"},
        {"dst.compose(src, 'SRC-OVER')", "TypeError: unknown operation"},
        {"dst.compose(src)", "TypeError: unknown operation"},
        {"dst.compose(5, 'copy')", "TypeError: not an image"},
        // The ten operators on a half-transparent source over a half-transparent destination.
        {"['src-over','dst-over','src-in','dst-in','src-out','dst-out','src-atop','dst-atop','xor','copy'].map(op =>"
         " px(solid(1, 1, Color.RGB(0, 0, 255, 128)).compose(solid(1, 1, Color.RGB(255, 0, 0, 64)), op), 0, 0))"
         ".join(';')",
         "64,0,95,160;31,0,128,160;32,0,0,32;0,0,32,32;31,0,0,31;0,0,95,95;32,0,95,128;31,0,32,64;31,0,95,128;64,0,0,64"},
        // Placement: the offset and the source rectangle, clipped; a negative offset skips source columns.
        {"var d = solid(4, 1, 'white'), s = new Graphics.Image(3, 1, g => { g.fillStyle = 'red'; g.fillRect(0, 0, 1, 1);"
         " g.fillStyle = 'lime'; g.fillRect(1, 0, 1, 1); g.fillStyle = 'blue'; g.fillRect(2, 0, 1, 1); });"
         "d.compose(s, 'copy', 2, 0); [0, 1, 2, 3].map(x => px(d, x, 0)).join(';')",
         "255,255,255,255;255,255,255,255;255,0,0,255;0,255,0,255"},
        {"d.compose(s, 'copy', -1, 0); [0, 1, 2].map(x => px(d, x, 0)).join(';')",
         "0,255,0,255;0,0,255,255;255,0,0,255"},
        {"d.compose(s, 'copy', 0, 0, 2, 0, 1, 1); px(d, 0, 0)", "0,0,255,255"},
        {"d.compose(s, 'copy', 9, 9); d.compose(s, 'copy', 0, 0, 5, 0, 2, 1); px(d, 0, 0)", "0,0,255,255"},
        {"d.compose(d, 'copy', 1, 0); [0, 1, 2].map(x => px(d, x, 0)).join(';')",
         "0,0,255,255;0,0,255,255;0,0,255,255"},
        // Crop: moved inside the image, never clipped.
        {"var big = new Graphics.Image(100, 100, g => { g.fillStyle = 'red'; g.fillRect(80, 0, 1, 1); });"
         "var c1 = big.crop(-5, -5, 20, 20), c2 = big.crop(90, 0, 20, 20);"
         "[c1.width, c1.height, c2.width, px(c2, 0, 0), px(big.crop(0, 0, 500, 500), 80, 0)].join(';')",
         "20;20;20;255,0,0,255;255,0,0,255"},
        {"big.crop(0, 0, 0, 5)", "RangeError: dimensions are less or equal to zero"},
        // Bytes.
        {"Array.from(new Uint8Array(big.toBytes()).slice(0, 4)).join()", "137,80,78,71"},
        {"Array.from(new Uint8Array(solid(1, 1, Color.RGB(0, 0, 255)).toBytes('bgra'))).join()", "255,0,0,255"},
        {"new Uint8Array(big.toBytes('raw')).length", "40000"},
        {"big.toBytes('gif')", "TypeError: unknown packaging"},
        {"var back = Graphics.Image.fromBytes(big.toBytes()); [back.packaging, back.width, px(back, 80, 0)].join(';')",
         "image/png;100;255,0,0,255"},
        {"Graphics.Image.fromBytes(new Uint8Array(big.toBytes('jpeg', 90))).packaging", "image/jpeg"},
        {"[Graphics.Image.fromBytes(5), Graphics.Image.fromBytes(new Uint8Array([1, 2, 3, 4, 5, 6]))].join()", ","},
    });
}

TEST_F(image_test, loads_settle_their_promises) {
    open("");
    // The key is the full URL the script will ask for. This one is served but cannot be decoded as
    // an image; missing.png gets no entry, so it ends as a 404.
    w->files["file:///app/text.txt"] = "plain text, no image";
    run(helpers);
    {
        qjs::hvalue png = eval("new Graphics.Image(3, 2, g => {}).toBytes()");
        size_t n = 0;
        // The pointer leads into the buffer owned by the script value, so the bytes must be copied
        // while png is still in scope.
        uint8_t* p = JS_GetArrayBuffer(ctx, &n, png.get());
        // Stops the test here, as the copy below would otherwise read through a null pointer.
        // Eight bytes is the length of the PNG signature alone.
        ASSERT_TRUE(p && n > 8);
        // The length is passed explicitly because PNG data contains zero bytes, which would end a
        // plain C string early.
        w->files["file:///app/a.png"] = std::string(reinterpret_cast<const char*>(p), n);
    }
    // A wrong argument throws at once rather than rejecting a promise, which run() would have
    // shown as an object. The three loads have not settled yet, as their requests are still held,
    // so out is empty.
    check({{"Graphics.Image.load(5)", "TypeError: url or request expected"},
           {"var out = []; for (const u of ['a.png', 'missing.png', 'text.txt'])"
            " Graphics.Image.load('file:///app/' + u).then(i => out.push(i.width), e => out.push(e)); out.length",
            "0"}});
    complete_loads();
    // The results come in request order: the width of the 3 x 2 image, then the two rejections,
    // whose text is the bare message with no error name in front.
    check({{"out.join(';')", "3;load failure 404;unknown image format"}});
    // A load that completes after its document unloaded settles nothing.
    run("Graphics.Image.load('file:///app/late.png').then(() => {}, () => {})");
    // Must hold before held[0] is read on the next line.
    ASSERT_EQ(w->held.size(), 1u);
    // This handle keeps the request alive after the list is cleared and its document is replaced.
    tool::handle<html::request> late = w->held[0];
    w->held.clear();
    open("");
    // Nothing is compared afterwards; the test passes if the late callbacks run through without a
    // crash.
    late->run_callbacks();
}

TEST_F(image_test, element_snapshots) {
    open("<div id=a style='width:40px; height:20px; background:red'></div>");
    run(helpers);
    // With no size the snapshot takes the element's own 40 x 20. In the fitted form the smaller of
    // 50 / 200 and 50 / 100 wins, giving 50 x 25, so (49, 24) is its last pixel.
    check({
        {"var el = document.$('#a'), s = new Graphics.Image(el); [s.width, s.height, px(s, 39, 19)].join(';')",
         "40;20;255,0,0,255"},
        // Laid out at the size asked for, then given its own size back.
        {"var r = new Graphics.Image(200, 100, el); const b = el.getBoundingClientRect();"
         " [r.width, r.height, px(r, 199, 99), b.width, b.height].join(';')",
         "200;100;255,0,0,255;40;20"},
        // Fitted into 50 x 50: scaled by 0.25, which keeps the proportions.
        {"var f = new Graphics.Image(200, 100, 50, 50, el); [f.width, f.height, px(f, 49, 24)].join(';')",
         "50;25;255,0,0,255"},
        {"var p = new Graphics.Image(el, g => { g.fillStyle = 'blue'; g.fillRect(0, 0, 2, 2); }); px(p, 1, 1)",
         "0,0,255,255"},
    });
}

// Paint text is CSS: variables resolve for the Graphics' element; text that
// is no colour paints nothing. The element's dash pattern primes the stroke.
TEST_F(image_test, paints_and_dashes_from_the_elements_style) {
    open("<div id=a style='width:40px; height:20px; background:red; --c: lime;"
         " stroke: blue; stroke-width: 2px; stroke-dasharray: 4 4'></div>");
    run(helpers);
    // The painter sets no stroke style: blue, width 2 and the dashes come from the element. The
    // line at y 10 covers rows 9 and 10, and the 4 4 pattern paints x 0 to 3, skips 4 to 7 and
    // paints again from 8, so x 1 and 9 are blue and x 6 shows the red background. The same red at
    // (3, 1) shows that the invalid colour painted nothing.
    check({
        {"var el = document.$('#a'); el.paintContent = g => { g.fillStyle = 'var(--c)'; g.fillRect(0, 0, 2, 2);"
         " g.fillStyle = 'no-colour'; g.fillRect(2, 0, 2, 2); g.beginPath(); g.moveTo(0, 10); g.lineTo(40, 10); g.stroke(); };"
         "var v = new Graphics.Image(el); [px(v, 1, 1), px(v, 3, 1), px(v, 1, 10), px(v, 6, 10), px(v, 9, 10)].join(';')",
         "0,255,0,255;255,0,0,255;0,0,255,255;255,0,0,255;0,0,255,255"},
    });
}

TEST_F(image_test, brushes) {
    open("");
    run(helpers);
    // addColorStop returns the brush, so calls can be chained, and an offset of 2 does not throw.
    // In the gradient case x 100 lies before the start and takes the first colour; x 399 has its
    // centre at (399.5 - 200) / 200 = 0.9975, hence 1,0,254. The tile is 2 x 2, so (3, 3) is lime
    // only if it repeats.
    check({
        {"var B = Graphics.Brush; [B.HOLLOW, B.SOLID, B.LINEAR, B.RADIAL, B.TILE, B.EXPAND].join()", "0,1,2,3,4,5"},
        {"new B()", "TypeError: illegal constructor"},
        {"[B.createLinearGradient().type, B.createRadialGradient(50, 50, 25).type, B.createSolid().type,"
         " B.createTile(5).type, B.createTile(solid(1, 1, 'red')).type].join()",
         "2,3,1,4,4"},
        {"B.createSolid().addColorStop(0.5)", "TypeError: not a gradient brush"},
        {"B.createSolid({})", "TypeError: Cannot coerce value to color"},
        {"var lg = B.createLinearGradient(0, 0, 10, 0); lg.addColorStop(0, 'red').addColorStop(2, 'blue').type", "2"},
        {"String(lg)", "[object Brush]"},
        {"Object.getOwnPropertyDescriptor(Graphics.Brush.prototype, 'type').get.call({})", "TypeError: Brush expected"},
        // A gradient from x 200 to 0 keeps only its extent: it runs from 200 to 400.
        {"var gi = new Graphics.Image(400, 1, g => { const b = B.createLinearGradient(200, 0, 0, 0)"
         ".addColorStop(0, 'red').addColorStop(1, 'blue'); g.fillStyle = b; g.fillRect(0, 0, 400, 1); });"
         "[px(gi, 100, 0), px(gi, 399, 0)].join(';')",
         "255,0,0,255;1,0,254,255"},
        {"var ti = new Graphics.Image(4, 4, g => { g.fillStyle = B.createTile(solid(2, 2, 'lime'));"
         " g.fillRect(0, 0, 4, 4); }); px(ti, 3, 3)",
         "0,255,0,255"},
    });
}

TEST_F(image_test, draw_and_draw_image) {
    open("");
    run(helpers);
    // The square spans 2 to 8 and the line is 2 wide, so the stroke covers 1 to 3 on its left and
    // top edges. Pixel (2, 2) therefore tells whether the stroke was drawn, and over the fill,
    // while (5, 5) shows the fill alone.
    run("var red = solid(4, 4, 'red'); var sq = new Graphics.Path().rect(2, 2, 6, 6);"
        "var stroke_fill = o => paint(g => { g.lineWidth = 2; g.strokeStyle = 'blue'; g.fillStyle = 'red';"
        " g.draw(sq, o); });");
    // Setting both stroke and fill to false still fills the shape. The x option moves only that
    // one draw: the square lands at 12 to 18 and the next fillRect is back at 0. With x 10, width
    // 8 and the height left at 4, the image covers x 10 to 17 and y 10 to 13, and an opacity of 7
    // acts as 1. A drawImage with too few arguments or with no image draws nothing and does not
    // throw.
    check({
        {"var a = stroke_fill(); [px(a, 2, 2), px(a, 5, 5)].join(';')", "0,0,255,255;255,0,0,255"},
        {"var a = stroke_fill({stroke: true}); [px(a, 2, 2), px(a, 5, 5)].join(';')", "0,0,255,255;0,0,0,0"},
        {"var a = stroke_fill({stroke: false, fill: false}); [px(a, 2, 2), px(a, 5, 5)].join(';')",
         "255,0,0,255;255,0,0,255"},
        {"var a = paint(g => { g.fillStyle = 'red'; g.draw(sq, {x: 10, fill: true}); g.fillRect(0, 0, 1, 1); });"
         "[px(a, 5, 5), px(a, 15, 5), px(a, 0, 0)].join(';')",
         "0,0,0,0;255,0,0,255;255,0,0,255"},
        {"var a = paint(g => { g.draw(red, {x: 2, y: 2}); g.draw(red, {x: 10, y: 10, width: 8, srcWidth: 2,"
         " opacity: 7}); }); [px(a, 1, 1), px(a, 5, 5), px(a, 17, 13), px(a, 18, 13)].join(';')",
         "0,0,0,0;255,0,0,255;255,0,0,255;0,0,0,0"},
        {"var a = paint(g => { g.drawImage(red, 3); g.drawImage({}, 0, 0); }); px(a, 1, 1)", "0,0,0,0"},
        {"var a = paint(g => g.drawImage(red, 2, 2)); [px(a, 5, 5), px(a, 6, 6)].join(';')",
         "255,0,0,255;0,0,0,0"},
        {"var a = paint(g => g.drawImage(red, 0, 0, 10, 10)); px(a, 9, 9)", "255,0,0,255"},
        {"var two = new Graphics.Image(2, 1, g => { g.fillStyle = 'blue'; g.fillRect(1, 0, 1, 1); });"
         "var a = paint(g => g.drawImage(two, 1, 0, 1, 1, 0, 0, 8, 8)); px(a, 7, 7)",
         "0,0,255,255"},
        {"var a = paint(g => { g.globalAlpha = 0.5; g.drawImage(red, 0, 0); }); px(a, 1, 1)", "127,0,0,127"},
    });
}

TEST_F(image_test, drawn_texts_and_elements_are_placed) {
    open("<div id=a style='width:10px; height:10px; background:blue'></div>");
    run(helpers);
    // inked() looks for any non-transparent pixel in a rectangle whose right and bottom edges are
    // excluded. Without an alignment the text starts at (10, 10), so only the lower right quarter
    // has ink. The last case puts a 10 x 10 element at (5, 5), covering pixels 5 to 14.
    check({
        // Painted pixels left of and above (10, 10): only a text centred there has them.
        {"var t = new Graphics.Text('MMMM'); t.style = 'color: red; font-size: 8px';"
         "var inked = (img, x0, y0, x1, y1) => { let n = 0; for (let y = y0; y < y1; ++y)"
         " for (let x = x0; x < x1; ++x) n += img.colorAt(x, y).A > 0; return n > 0; };"
         "var a = paint(g => g.draw(t, {x: 10, y: 10, alignment: 5})); var b = paint(g => g.draw(t, {x: 10, y: 10}));"
         "[inked(a, 0, 0, 10, 20), inked(a, 0, 0, 20, 10), inked(b, 0, 0, 10, 20), inked(b, 0, 0, 20, 10),"
         " inked(b, 10, 10, 20, 20)].join()",
         "true,true,false,false,true"},
        // A fill colour replaces the text's own; a transparent one keeps it.
        {"var ink = img => { let r = 0, g = 0; for (let y = 0; y < 20; ++y) for (let x = 0; x < 20; ++x)"
         " { const c = img.colorAt(x, y); r += c.R; g += c.G; } return (r > 0) + '/' + (g > 0); };"
         "var t2 = new Graphics.Text('MMMM'); t2.style = 'color: red; font-size: 8px';"
         "[ink(paint(g => g.draw(t2, {fill: 'transparent'}))), ink(paint(g => g.draw(t2, {fill: 'lime'})))].join()",
         "true/false,false/true"},
        {"var e = paint(g => g.draw(document.$('#a'), {x: 5, y: 5})); [px(e, 4, 4), px(e, 5, 5), px(e, 14, 14)].join(';')",
         "0,0,0,0;0,0,255,255;0,0,255,255"},
    });
}

TEST_F(image_test, layers) {
    open("<div id=a style='width:10px; height:10px; padding:5px'></div>");
    run(helpers);
    // Passes its arguments to pushLayer and fills the whole 20 x 20 image red, so a pixel that is
    // not full red shows the layer's clip, mask or opacity at work.
    run("var layered = (...args) => paint(g => { g.pushLayer(...args); g.fillStyle = 'red'; g.fillRect(0, 0, 20, 20);"
        " g.popLayer(); });");
    // Opacity is clamped to 0 to 1: 2 paints fully and -1 paints nothing, while 0.5 gives 127 in
    // both red and alpha. The image mask works through its alpha, not its brightness: the black,
    // opaque left half lets the red through and the transparent right half hides it.
    check({
        {"px(layered(0, 0, 10, 10, 0.5), 1, 1)", "127,0,0,127"},
        {"[px(layered(0, 0, 10, 10, 2), 1, 1), px(layered(0, 0, 10, 10, 2), 12, 12)].join(';')",
         "255,0,0,255;0,0,0,0"},
        {"px(layered(0, 0, 10, 10, -1), 1, 1)", "0,0,0,0"},
        {"px(layered(0, 0, 10, 10, true), 1, 1)", "255,0,0,255"},
        {"paint(g => g.pushLayer())", "TypeError: unrecognized parameters"},
        {"paint(g => g.pushLayer(1, 2, 3))", "TypeError: unrecognized parameters"},
        {"paint(g => g.pushLayer('a', 0, 10, 10))", "TypeError: x shall be a number"},
        {"paint(g => g.pushLayer(0, 0, 10, 'h'))", "TypeError: height shall be a number"},
        {"paint(g => g.pushLayer(new Graphics.Path().rect(0, 0, 5, 5), 'x'))", "TypeError: opacity shall be a float"},
        {"[px(layered(new Graphics.Path().rect(0, 0, 5, 5)), 2, 2), px(layered(new Graphics.Path().rect(0, 0, 5, 5)), 7, 7)]"
         ".join(';')",
         "255,0,0,255;0,0,0,0"},
        {"var mask = new Graphics.Image(20, 20, g => { g.fillStyle = 'black'; g.fillRect(0, 0, 10, 20); });"
         "[px(layered(mask, true), 2, 2), px(layered(mask, true), 15, 2)].join(';')",
         "255,0,0,255;0,0,0,0"},
        // A blurred layer spreads its square's edge; an unfiltered one keeps it sharp.
        {"var sharp = paint(g => { g.pushLayer(0, 0, 20, 20); g.fillStyle = 'red'; g.fillRect(5, 5, 10, 10); g.popLayer(); });"
         "var soft = paint(g => { g.pushLayer(0, 0, 20, 20, 'blur(2px)'); g.fillStyle = 'red'; g.fillRect(5, 5, 10, 10);"
         " g.popLayer(); });"
         "var both = paint(g => { g.pushLayer(0, 0, 20, 20, ['blur(2px)', 'grayscale(1)']); g.fillStyle = 'red';"
         " g.fillRect(5, 5, 10, 10); g.popLayer(); });"
         "const c = both.colorAt(10, 10);"
         "[px(sharp, 4, 10), soft.colorAt(4, 10).A > 0, soft.colorAt(10, 10).R > 0, c.R === c.G && c.G === c.B].join(';')",
         "0,0,0,0;true;true;true"},
    });
    // The box forms on an element's own painter.
    run("var shots = {}; var el = document.$('#a'); el.paintContent = function(g) {"
        " for (const k of ['content-box', 'inner-box']) { g.pushLayer(k); g.fillStyle = 'red'; g.fillRect(-5, -5, 30, 30);"
        " g.popLayer(); }"
        " try { g.pushLayer('BORDER-BOX'); } catch (e) { shots.err = e.message; } return true; }");
    // Painting the frame is what calls paintContent, so the pixels and shots.err exist only from
    // here on. The painter catches the error itself and leaves it in a global for run() to read.
    tool::handle<raster::image> f = w->paint_frame();
    // Pixels are 0xAARRGGBB. With 5px of padding the content box starts at (5, 5): (6, 6) is
    // inside it, and (4, 4) lies in the padding and stays white under both layers, although the
    // fill is larger than the element.
    EXPECT_EQ(f->pixel(6, 6), 0xFFFF0000u);
    EXPECT_EQ(f->pixel(4, 4), 0xFFFFFFFFu) << "the content box clips the layer";
    EXPECT_EQ(run("shots.err"), "unknown box specifier");
}

// Sets no time limits: the figures are only printed, and the test fails only if a script does not
// end in true.
TEST_F(image_test, costs) {
    open("");
    using clock = std::chrono::steady_clock;
    // Returns milliseconds per operation. The count n must match the loop in the script, and the
    // script must end in true, so that an exception shows up as a mismatch instead of a fast time.
    auto ms = [&](const char* src, int n) {
        auto t0 = clock::now();
        EXPECT_EQ(run(src), "true") << src;
        return std::chrono::duration<double, std::milli>(clock::now() - t0).count() / n;
    };
    double painter = ms("for (let i = 0; i < 3; ++i) new Graphics.Image(1000, 1000, g => { g.fillStyle = 'red';"
                        " g.fillRect(0, 0, 500, 500); }); true",
                        3);
    // Built outside the timed scripts, so their cost is not counted in the figures below.
    run("var big = new Graphics.Image(512, 512, g => { g.fillStyle = 'red'; g.fillRect(0, 0, 300, 300); });"
        "var src = new Graphics.Image(512, 512, 'rgba(0, 0, 255, 0.5)', g => {});"
        "var tile = new Graphics.Image(256, 256, 'blue', g => {});");
    // Timed before the compose loop, which changes the pixels of big and with them the work of
    // encoding it.
    double png = ms("for (let i = 0; i < 5; ++i) big.toBytes(); true", 5);
    double compose = ms("for (let i = 0; i < 20; ++i) big.compose(src, 'src-over'); true", 20);
    // Offsets run from 0 to 39, so the 256-wide tile ends at 295 at most and is never clipped by
    // the 300-wide image. Creating that image is part of the time, spread over the 200 draws.
    double draw = ms("new Graphics.Image(300, 300, g => { for (let i = 0; i < 200; ++i) g.drawImage(tile, i % 40, 0); });"
                     " true",
                     200);
    // One compose handles 512 * 512 * 4 bytes, about 1.05 MB, so 1 ms per call would print as 1049
    // MB/s. The draw time is turned from milliseconds into microseconds.
    std::printf("Image 1000x1000 with a painter: %.1f ms; toBytes 512x512: %.1f ms; compose src-over: %.0f MB/s; "
                "drawImage 256x256: %.0f us\n",
                painter, png, 512.0 * 512 * 4 / 1e6 / (compose / 1000), draw * 1000);
}

} // namespace
} // namespace xdomjs_test
