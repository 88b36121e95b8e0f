// The graphics table: bitmaps drawn through imagePaint and read back raw,
// state and clip layers, transforms, paths, texts and values.
#include <cmath>
#include <cstring>
#include <vector>
#include "element_fixture.h"
#include "gool/graphics.h"
#include "xgl/application.h"

namespace {

using namespace api_test;

// Calls the graphics table as a host would and judges most results by pixels. The helper painted
// creates a bitmap and runs a lambda on its graphics handle; pixels saves an image raw into 32-bit
// words, so a test finds the pixel at x, y under px[y * width + x]. The calls report a status, 0
// on success, and pass results through out pointers. Images, paths and texts belong to the test,
// which has to release them.
const OSTREL_GRAPHICS_API& G() { return *OstrelAPI()->OstrelGraphicsAPI_api(); }

// The raw pixels of an image (format 0), as words 0xAARRGGBB.
std::vector<uint32_t> pixels(HIMG img) {
    std::vector<uint32_t> out;
    auto writer = [](void* p, const BYTE* d, UINT n) -> INT {
        auto* v = static_cast<std::vector<uint32_t>*>(p);
        // The vector is resized and overwritten, not appended to, so this relies on the whole
        // image coming in one call. The test of n keeps memcpy away from an empty buffer.
        v->resize(n / 4);
        if (n) std::memcpy(v->data(), d, n);
        return 1;
    };
    EXPECT_EQ(G().imageSave(img, writer, &out, 0, 0), 0u);
    return out;
}

// Runs the painter on a new transparent w × h image and answers the image.
template <typename F> HIMG painted(UINT w, UINT h, F f) {
    HIMG img = nullptr;
    EXPECT_EQ(G().imageCreate(&img, w, h, 1), 0u);
    // A lambda with captures cannot become a plain function pointer, so this captureless one
    // receives the painter's address through p. f is a parameter of painted, so the pointer holds
    // only until painted returns.
    auto call = [](void* p, HGFX gfx, UINT, UINT) { (*static_cast<F*>(p))(gfx); };
    EXPECT_EQ(G().imagePaint(img, call, &f), 0u);
    return img;
}

class graphics_api : public element_fixture {
protected:
    void SetUp() override {
        element_fixture::SetUp();
        ASSERT_TRUE(xgl::app_factory());
    }
};

TEST_F(graphics_api, tables_have_their_slots_and_stay_the_same) {
    const OSTREL_API* api = OstrelAPI();
    ASSERT_EQ(api->OstrelGraphicsAPI_api(), api->OstrelGraphicsAPI_api());
    ASSERT_EQ(api->OstrelRequestAPI_api(), api->OstrelRequestAPI_api());
    // Adding or dropping a slot changes the size and stops the build here. Compiled hosts reach
    // each function by its offset, so the layout must not move.
    static_assert(sizeof(OSTREL_GRAPHICS_API) == 72 * sizeof(void*));
    static_assert(sizeof(OSTREL_REQUEST_API) == 28 * sizeof(void*));
    auto slots = reinterpret_cast<void* const*>(api->OstrelGraphicsAPI_api());
    // The table is read as an array of pointers: slots 0 to 70 are filled and the last, 71, is
    // null, while the request table has no empty slot.
    for (int i = 0; i < 71; ++i) EXPECT_TRUE(slots[i]) << i;
    EXPECT_FALSE(slots[71]);
    auto rq = reinterpret_cast<void* const*>(api->OstrelRequestAPI_api());
    for (int i = 0; i < 28; ++i) EXPECT_TRUE(rq[i]) << i;
}

TEST_F(graphics_api, a_red_fill_reads_back_as_opaque_red) {
    // A colour argument holds red in the lowest byte and alpha in the highest. Raw pixels hold red
    // and blue the other way round, so this same red reads back as 0xFFFF0000.
    EXPECT_EQ(G().RGBA(255, 0, 0, 255), 0xFF0000FFu);
    // Components are cut to their low byte: 0x112 becomes 0x12, the lowest byte of the result.
    EXPECT_EQ(G().RGBA(0x112, 0x34, 0x56, 0x78), 0x78563412u);
    HIMG img = painted(10, 10, [](HGFX g) {
        EXPECT_EQ(G().gFillColor(g, G().RGBA(255, 0, 0, 255)), 0u);
        // Colour 0 has alpha 0, so no outline mixes into edge pixels such as px[0].
        EXPECT_EQ(G().gLineColor(g, 0), 0u);
        EXPECT_EQ(G().gRectangle(g, 0, 0, 10, 10), 0u);
    });
    std::vector<uint32_t> px = pixels(img);
    ASSERT_EQ(px.size(), 100u);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[55], 0xFFFF0000u);
    UINT w = 0, h = 0;
    BOOL alpha = 0;
    EXPECT_EQ(G().imageGetInfo(img, &w, &h, &alpha), 0u);
    // One number checks both sides: 10 * 100 + 10 = 1010.
    EXPECT_EQ(w * 100 + h, 1010u);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(G().imageRelease(img), 0u);
    EXPECT_FALSE(sh::is_valid_handle(img)) << "the last release frees the image and its handle";
}

TEST_F(graphics_api, paths_draw_by_mode_and_bad_handles_answer_1) {
    HPATH path = nullptr;
    ASSERT_EQ(G().pathCreate(&path), 0u);
    G().pathMoveTo(path, 2, 2, 0);
    // The last argument 1 makes the point relative to the current one: from 2,2 the path runs to
    // 20,2, then 20,18, then 4,18, and closing leads back to 2,2.
    G().pathLineTo(path, 18, 0, 1);
    G().pathLineTo(path, 0, 16, 1);
    G().pathLineTo(path, -16, 0, 1);
    G().pathClosePath(path);
    // Paints the same path with a blue fill and a green line in the given mode. Mode 0 draws
    // nothing, 2 only the line, 3 both.
    auto draw = [&](UINT mode, UINT expected) {
        HIMG img = painted(20, 20, [&](HGFX g) {
            G().gFillColor(g, G().RGBA(0, 0, 255, 255));
            G().gLineColor(g, G().RGBA(0, 255, 0, 255));
            G().gLineWidth(g, 2);
            EXPECT_EQ(G().gDrawPath(g, path, mode), expected);
            EXPECT_EQ(G().gDrawPath(g, nullptr, mode), 1u);
            EXPECT_EQ(G().gFillMode(g, 1), 3u);
            HGFX out = nullptr;
            EXPECT_EQ(G().gCreate(nullptr, &out), 3u);
            EXPECT_FALSE(out);
        });
        std::vector<uint32_t> px = pixels(img);
        G().imageRelease(img);
        return px;
    };
    std::vector<uint32_t> stroke = draw(2, 0), none = draw(0, 0);
    EXPECT_EQ(stroke[10 * 20 + 10], 0u) << "the inside is not filled";
    // The line is 2 wide and centred on y = 2, so it fully covers rows 1 and 2; this is row 2,
    // column 10.
    EXPECT_EQ(stroke[2 * 20 + 10], 0xFF00FF00u) << "the edge is stroked";
    for (uint32_t p : none) ASSERT_EQ(p, 0u);
    std::vector<uint32_t> both = draw(3, 0);
    EXPECT_EQ(both[10 * 20 + 10], 0xFF0000FFu);
    // The null handle is noticed first and answers 1, where the same call on a good handle
    // answered 3.
    EXPECT_EQ(G().gFillMode(nullptr, 1), 1u);
    EXPECT_EQ(G().pathRelease(path), 0u);
}

TEST_F(graphics_api, clip_layers_are_counted_per_state_and_closed) {
    HIMG img = painted(10, 10, [](HGFX g) {
        // 0.001 * 255 is about 0.26, which makes a byte of 0. Such a layer is refused, not opened
        // invisibly.
        EXPECT_EQ(G().gPushClipBox(g, 0, 0, 5, 5, 0.001f), 1u) << "an opacity byte of 0";
        // The four numbers are two corners, not a corner and a size: from 5,0 to 5,5 there is no
        // width.
        EXPECT_EQ(G().gPushClipBox(g, 5, 0, 5, 5, 1), 1u) << "an empty box";
        EXPECT_EQ(G().gPopClip(g), 2u) << "nothing of the host's to pop";
        EXPECT_EQ(G().gStateSave(g), 0u);
        EXPECT_EQ(G().gPushClipBox(g, 0, 0, 8, 8, 1), 0u);
        EXPECT_EQ(G().gPushClipBox(g, 0, 0, 5, 5, 1), 0u);
        // Restoring closes both boxes pushed since the save, so the layer count falls back to 0
        // without any gPopClip.
        EXPECT_EQ(G().gStateRestore(g), 0u);
        EXPECT_EQ(dynamic_cast<gool::graphics*>(sh::get_resource_from_handle(g))->n_layers(), 0);
        // Left open on purpose: imagePaint closes it, which puts the fill into the bitmap.
        EXPECT_EQ(G().gPushClipBox(g, 0, 0, 5, 5, 1), 0u);
        G().gFillColor(g, G().RGBA(255, 255, 255, 255));
        G().gLineColor(g, 0);
        G().gRectangle(g, 0, 0, 10, 10);
    });
    std::vector<uint32_t> px = pixels(img);
    EXPECT_EQ(px[2 * 10 + 2], 0xFFFFFFFFu);
    EXPECT_EQ(px[8 * 10 + 8], 0u) << "outside the clip";
    G().imageRelease(img);
}

TEST_F(graphics_api, transforms_convert_points_and_lengths) {
    G().imageRelease(painted(4, 4, [](HGFX g) {
        EXPECT_EQ(G().gScale(g, 2, 2), 0u);
        float x = 10, y = 10;
        EXPECT_EQ(G().gWorldToScreen(g, &x, &y), 0u);
        EXPECT_FLOAT_EQ(x, 20);
        EXPECT_FLOAT_EQ(y, 20);
        float len = 10;
        // A null second pointer turns the call into a length conversion: 10 becomes 20 under the
        // scale of 2, and 10 again on the way back. The first pointer is required in both forms.
        EXPECT_EQ(G().gWorldToScreen(g, &len, nullptr), 0u);
        EXPECT_NEAR(len, 20, 1e-4);
        EXPECT_EQ(G().gScreenToWorld(g, &len, nullptr), 0u);
        EXPECT_NEAR(len, 10, 1e-4);
        EXPECT_EQ(G().gWorldToScreen(g, nullptr, &y), 1u);
    }));
}

TEST_F(graphics_api, pixmaps_premultiply_and_images_save_and_load) {
    // Straight alpha goes in and premultiplied comes out: red 255 at alpha 128 becomes 255 * 128 /
    // 255 = 128, hence 0x80800000. The opaque pixel stays as it was.
    const uint32_t straight[2] = {0x80FF0000u, 0xFF00FF00u};
    HIMG img = nullptr;
    ASSERT_EQ(G().imageCreateFromPixmap(&img, 2, 1, 2, reinterpret_cast<const BYTE*>(straight)), 0u);
    std::vector<uint32_t> px = pixels(img);
    ASSERT_EQ(px.size(), 2u);
    EXPECT_EQ(px[0], 0x80800000u);
    EXPECT_EQ(px[1], 0xFF00FF00u);
    // A width of 0 is refused and img keeps its old handle, which the steps below go on using.
    EXPECT_EQ(G().imageCreateFromPixmap(&img, 0, 1, 2, reinterpret_cast<const BYTE*>(straight)), 1u);

    int calls = 0;
    auto count = [](void* p, const BYTE*, UINT) -> INT { return ++*static_cast<int*>(p); };
    // Format 4 is refused before the writer is called, so the counter stays 0.
    EXPECT_EQ(G().imageSave(img, count, &calls, 4, 0), 1u);
    EXPECT_EQ(calls, 0);
    std::vector<BYTE> png;
    auto keep = [](void* p, const BYTE* d, UINT n) -> INT {
        static_cast<std::vector<BYTE>*>(p)->assign(d, d + n);
        return 1;
    };
    ASSERT_EQ(G().imageSave(img, keep, &png, 1, 0), 0u);
    HIMG back = nullptr;
    ASSERT_EQ(G().imageLoad(png.data(), UINT(png.size()), &back), 0u);
    UINT w = 0, h = 0;
    BOOL alpha = 0;
    EXPECT_EQ(G().imageGetInfo(back, &w, &h, &alpha), 0u);
    EXPECT_EQ(w * 10 + h, 21u);
    const BYTE junk[4] = {1, 2, 3, 4};
    HIMG none = nullptr;
    // Bytes that are no image answer all ones, apart from the 1 given for a bad argument such as a
    // zero width.
    EXPECT_EQ(G().imageLoad(junk, 4, &none), 0xFFFFFFFFu);
    EXPECT_EQ(G().imageCreate(&none, 0, 5, 1), 1u);

    // Values carry images; an integer holds none.
    VALUE v;
    ValueInit_api(&v);
    ValueIntDataSet_api(&v, 5, 2, 0);
    // found starts non-null to show that unwrapping an integer clears it while still answering 0.
    // The same happens below when a path is asked of a value that holds an image.
    HIMG found = img;
    EXPECT_EQ(G().vUnWrapImage(&v, &found), 0u);
    EXPECT_FALSE(found);
    EXPECT_EQ(G().vWrapImage(img, &v), 0u);
    EXPECT_EQ(G().vUnWrapImage(&v, &found), 0u);
    EXPECT_EQ(found, img);
    EXPECT_EQ(G().vUnWrapPath(&v, &found), 0u);
    EXPECT_FALSE(found);
    EXPECT_EQ(G().vWrapImage(img, nullptr), 1u);
    EXPECT_EQ(G().vUnWrapImage(&v, nullptr), 1u);
    // The value holds its own reference: the image outlives the host's release.
    EXPECT_EQ(G().imageRelease(img), 0u);
    EXPECT_EQ(G().vUnWrapImage(&v, &found), 0u);
    EXPECT_TRUE(found);
    // Gives back the reference the value held on the image.
    ValueClear_api(&v);
    G().imageRelease(back);
}

TEST_F(graphics_api, element_snapshots_and_texts) {
    load("<html><body style='margin:0'><div id=a style='width:20px;height:10px;background:#00f'></div>"
         "<div id=e style='width:0;height:0'></div></body></html>");
    // Lays the page out so that the elements have boxes to paint; a is 20 by 10, hence the 200
    // words.
    view->document->measure(*view, gool::sizei(200, 100));
    HIMG img = nullptr;
    ASSERT_EQ(G().imageCreateFromElement(&img, handle(u"a")), 0u);
    std::vector<uint32_t> px = pixels(img);
    ASSERT_EQ(px.size(), 200u);
    EXPECT_EQ(px[5 * 20 + 10], 0xFF0000FFu);
    G().imageRelease(img);
    // A good handle with an empty box answers 2, a null handle 1.
    EXPECT_EQ(G().imageCreateFromElement(&img, handle(u"e")), 2u);
    EXPECT_EQ(G().imageCreateFromElement(&img, nullptr), 1u);

    HTEXT text = nullptr;
    const char16_t hello[] = u"Hello";
    ASSERT_EQ(G().textCreateForElement(&text, hello, 5, handle(u"a"), nullptr), 0u);
    float h = 0, a = 0, d = 0, maxw = 0;
    UINT lines = 0;
    EXPECT_EQ(G().textGetMetrics(text, nullptr, &maxw, &h, &a, &d, &lines), 0u);
    EXPECT_FLOAT_EQ(d, h - a);
    EXPECT_EQ(lines, 1u);
    // The refused calls leave text alone, so the handle made above can still be released at the
    // end.
    EXPECT_EQ(G().textCreateForElementAndStyle(&text, hello, 5, handle(u"a"), nullptr, 0), 1u);
    EXPECT_EQ(G().textCreateForElement(&text, hello, 5, nullptr, nullptr), 1u);
    EXPECT_EQ(G().textRelease(text), 0u);
}

} // namespace
