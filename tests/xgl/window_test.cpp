// The raster back end's windows, popups and their devices: back buffers of
// device pixels, frames presented into headless native windows, the shared
// window operations.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "sdk/eom_passport.h"
#include "gool/graphics.h"
#include "html/dom/document.h"
#include "html/dom/dom_builder.h"
#include "html/dom/element.h"
#include "html/dom/tag.h"
#include "html/view/window_params.h"
#include "osx/window.h"
#include "platform/cairo/image.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_window.h"
#include "xgl/application.h"
#include "xgl/backend_device.h"
#include "xgl/graphics.h"
#include "xgl/popup.h"
#include "xgl/window.h"
#include "small_document.h"

namespace window_test {

namespace {

constexpr gool::argb red = 0xFFFF0000, blue = 0xFF0000FF;

// A window whose paint fills a 10 × 10 square at (5, 5) and records what it saw.
class painting_window : public xgl::window {
public:
    explicit painting_window(uint16_t type = html::FRAME_WINDOW) : xgl::window(params(type)) {}
    // This is static because the constructor calls it to build the base class's argument, before
    // the object itself exists.
    static html::window_params params(uint16_t t) { return html::window_params(t); }

    void paint(html::element* el, bool with_windows) override {
        // The surface is there only while a frame is drawn. The record uses -1 when there is none,
        // so that case can't be taken for a real count of 0 layers.
        gool::graphics* g = surface();
        // The state is recorded before push_state below changes it, and even when draws is false,
        // so the length of seen counts the calls to paint.
        seen.push_back({el, g ? g->n_states() : -1, g ? g->registers()->layer_count : -1, rendering});
        if (g && draws) {
            g->push_state(); // left open: the window pops it
            g->fill(red, html::recti(5, 5, 15, 15));
        }
    }
    void give_document() {
        static const char markup[] = "<html><body><div id=d>text</div></body></html>";
        // The array's size includes the closing zero, which isn't part of the markup, hence the
        // minus one.
        root_doc = html::load_html(this, tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1),
                                   tool::string("test:doc"));
    }
    // The frame recomputed when the outermost frame update closes, with
    // the transparency setting it then finds.
    void update_window_frame() override { frame_updates.push_back(transparent_surface()); }
    // What one call to paint was given and found. The element pointer isn't owned and serves for
    // comparison only.
    struct call {
        html::element* el;
        int states, layers;
        bool rendering;
    };
    std::vector<call> seen;
    std::vector<bool> frame_updates;
    bool draws = true;
};

class raster_windows : public ::testing::Test {
protected:
    void SetUp() override {
        desk = new desktop::headless();
        // The desktop is put in use before the application and any window exist. It is handed over
        // as a plain pointer, while the fixture's handle keeps it alive.
        desktop::use(desk.get());
        app = new xgl::application();
    }
    void TearDown() override {
        // A test may have closed its window already, so the stored pointer is looked up before it
        // is followed; the order of the two conditions matters. The windows close while the
        // desktop is still in use, and only then is it withdrawn.
        for (osx::native_view* nv : made)
            if (osx::find_native_view(nv) && nv->window()) nv->window()->close(true);
        osx::create_window_processor = saved_maker;
        desktop::use(nullptr);
    }
    // A frame window on the headless desktop whose engine window is a painting_window.
    painting_window* frame(html::recti client) {
        // The maker is global, so it is swapped for this one creation and put back at once.
        // Windows made later in the same test then come from the application's own maker unless
        // they go through frame() again.
        osx::create_window_processor = [](const html::window_params& p) -> osx::view* {
            return new painting_window(p.window_type == html::HOSTED_VIEW ? html::HOSTED_VIEW : html::FRAME_WINDOW);
        };
        osx::native_view* nv = osx::create_window(0x6, &client);
        osx::create_window_processor = saved_maker;
        made.push_back(nv);
        // The cast is unchecked and holds because the maker above returns nothing but
        // painting_window objects.
        return static_cast<painting_window*>(nv->engine());
    }
    static desktop::headless_window* hw(osx::view* v) { return static_cast<desktop::headless_window*>(v->native_window()); }

    tool::handle<desktop::headless> desk;
    tool::handle<xgl::application> app;
    // Read when the fixture is constructed, before a test can replace the maker, so it holds the
    // value to restore.
    decltype(osx::create_window_processor) saved_maker = osx::create_window_processor;
    std::vector<osx::native_view*> made;
};

TEST_F(raster_windows, devices_attach_a_raster_context_for_layers_4_to_9_but_8) {
    tool::handle<painting_window> w = new painting_window();
    static const struct {
        int requested;
        // The layer asked for and the one obtained differ: each accepted request ends up as type
        // 4, the raster layer, and a refused one leaves the type at 0.
        bool attached;
        int type;
    } cases[] = {{4, true, 4}, {5, true, 4}, {6, true, 4}, {7, true, 4}, {9, true, 4},
                 {8, false, 0}, {3, false, 0}, {0, false, 0}, {10, false, 0}};
    for (const auto& c : cases) {
        tool::handle<xgl::BackendDevice> d = new xgl::BackendDevice(w.get(), c.requested);
        EXPECT_EQ(d->attach(), c.attached) << c.requested;
        EXPECT_EQ(d->type(), c.type) << c.requested;
        EXPECT_TRUE(d->isRaster());
        EXPECT_FALSE(d->isGpu());
        // The callback would return true, so a false result shows that a device without a context
        // refuses the frame itself. Detaching such a device still succeeds.
        if (!c.attached)
            EXPECT_FALSE(d->render([](xgl::graphics*) { return true; }, html::recti(0, 0, 10, 10), nullptr));
        EXPECT_TRUE(d->detach());
        EXPECT_EQ(d->type(), 0);
    }
}

TEST_F(raster_windows, frames_have_device_pixels_and_start_transparent) {
    tool::handle<painting_window> w = new painting_window();
    w->give_document();
    w->frame = html::recti(0, 0, 300, 200);
    w->backing_scale = 2;
    // backend_device() makes the device when there is none, while device() only reports the
    // current one. The window has no native window here, so its size comes from frame and
    // backing_scale: 300 × 2 = 600 by 200 × 2 = 400.
    xgl::BackendDevice* d = static_cast<xgl::BackendDevice*>(w->backend_device());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pixel_width(), 600);
    EXPECT_EQ(d->pixel_height(), 400);
    // An empty area draws and presents nothing.
    EXPECT_FALSE(w->render(nullptr, html::recti(10, 10, 10, 20)));
    EXPECT_TRUE(w->seen.empty());

    ASSERT_TRUE(w->render(nullptr, html::recti(0, 0, 300, 200)));
    // The image is kept across the next frames, which draw into the same buffer as long as the
    // size stays. After the resize at the end the buffer is asked for again.
    raster::image* px = d->buffer();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->width(), 600);
    EXPECT_EQ(px->height(), 400);
    px->flush();
    EXPECT_EQ(px->pixel(10, 10), red); // 10 × 10 at (5, 5) covers 20 × 20 device pixels
    EXPECT_EQ(px->pixel(29, 29), red);
    // Right and bottom edges are exclusive: the square ends at (15, 15), which is 30 in device
    // pixels, so 29 is its last red pixel and 30 is already outside.
    EXPECT_EQ(px->pixel(30, 30), 0u); // untouched pixels are transparent
    EXPECT_EQ(px->pixel(9, 9), 0u);
    ASSERT_EQ(w->seen.size(), 1u);
    EXPECT_EQ(w->seen[0].el, nullptr);
    EXPECT_TRUE(w->seen[0].rendering);
    EXPECT_EQ(w->seen[0].layers, 0);
    // The rendering flag was true inside paint. Both it and the surface last for the frame only,
    // so code running between frames must expect a null surface.
    EXPECT_FALSE(w->rendering);
    EXPECT_EQ(w->surface(), nullptr);

    // A frame paints its area only: outside it the last frame's red stays;
    // a frame over it clears it.
    w->draws = false;
    // This area is 200 to 240 in device pixels, well away from the square at 10 to 30, so red at
    // (10, 10) can only be left over from the first frame.
    w->render(nullptr, html::recti(100, 100, 120, 120));
    px->flush();
    EXPECT_EQ(px->pixel(10, 10), red);
    // The area is 0 to 40 in device pixels and contains the whole square. With draws off nothing
    // is painted after the clearing, so the red gives way to 0.
    w->render(nullptr, html::recti(0, 0, 20, 20));
    w->draws = true;
    px->flush();
    EXPECT_EQ(px->pixel(10, 10), 0u);
    EXPECT_EQ(px->pixel(45, 45), 0u); // (20, 20) and on: not in the frame, never red

    w->frame = html::recti(0, 0, 500, 300);
    w->on_size(html::sizei(500, 300));
    w->render(nullptr, html::recti(0, 0, 500, 300));
    EXPECT_EQ(d->buffer()->width(), 1000);
    EXPECT_EQ(d->buffer()->height(), 600);
}

TEST_F(raster_windows, a_window_without_document_still_clears_and_presents) {
    painting_window* w = frame(html::recti(100, 100, 300, 250));
    desktop::headless_window* hwin = hw(w);
    EXPECT_TRUE(w->render(nullptr, html::recti(0, 0, 200, 150))); // the device drew a frame
    // The frame succeeds although paint was never called: without a document there is nothing to
    // paint, but the cleared buffer still reaches the native window.
    EXPECT_TRUE(w->seen.empty());
    ASSERT_NE(hwin->pixels, nullptr);
    EXPECT_EQ(hwin->pixels->pixel(10, 10), 0u);
    EXPECT_FALSE(w->render_on(w->device() ? nullptr : nullptr, html::recti()));

    w->give_document();
    // From here the frame starts at the native window, which asks the engine window to draw,
    // instead of at a direct call to render.
    hwin->draw();
    EXPECT_EQ(w->seen.size(), 1u);
    EXPECT_EQ(hwin->pixels->pixel(10, 10), red);
    EXPECT_EQ(hwin->pixels->pixel(20, 20), 0u);

    // A layered window paints its whole client area whatever the dirty area.
    w->set_layered(true);
    // Dropping the shown pixels makes a later non-null image proof of a new frame. The marked area
    // starts at (100, 100), so red at (10, 10) shows that painting went beyond it.
    hwin->pixels = nullptr;
    hwin->invalidate(html::recti(100, 100, 110, 110));
    hwin->update();
    ASSERT_NE(hwin->pixels, nullptr);
    EXPECT_EQ(hwin->pixels->pixel(10, 10), red);
}

TEST_F(raster_windows, render_element_paints_over_the_buffer_without_presenting) {
    painting_window* w = frame(html::recti(100, 100, 300, 250));
    w->give_document();
    desktop::headless_window* hwin = hw(w);
    hwin->draw();
    // Cleared so that the check for null further down can tell whether render_element presented
    // anything.
    hwin->pixels = nullptr;
    xgl::BackendDevice* before = w->device();
    ASSERT_TRUE(w->render_element(nullptr, true)); // no GPU device: a new one
    EXPECT_NE(w->device(), before);
    ASSERT_EQ(w->seen.size(), 2u);
    // A null element stands for the document here, whereas render hands its null on to paint
    // unchanged. The first record comes from the draw above, so this is the second.
    EXPECT_EQ(w->seen[1].el, w->doc());
    EXPECT_EQ(hwin->pixels, nullptr); // not presented
    // With nothing presented, the result can only be read from the device's own buffer, and it has
    // to be flushed before its pixels are read.
    raster::image* px = w->device()->buffer();
    ASSERT_NE(px, nullptr);
    px->flush();
    EXPECT_EQ(px->pixel(10, 10), red);
    html::element* d = w->doc()->find_by_id(u"d", false, false);
    if (d) {
        ASSERT_TRUE(w->render_element(d, false));
        EXPECT_EQ(w->seen.back().el, d);
    }
    EXPECT_FALSE(w->render_element_on(nullptr, nullptr));
}

TEST_F(raster_windows, transparent_surface_layers_and_the_device_life) {
    tool::handle<painting_window> w = new painting_window();
    EXPECT_FALSE(w->transparent_surface());
    gool::backend_device* d = w->backend_device();
    w->set_transparent_surface(false); // not set and false: nothing
    EXPECT_EQ(w->device(), d);
    // A change of transparency takes effect through a new device, so pointers from device() or
    // backend_device() mustn't be kept across it. Setting the value it already has, as done before
    // and after this, keeps the device.
    w->set_transparent_surface(true);
    EXPECT_EQ(w->device(), nullptr); // released; the next frame makes a new one
    EXPECT_TRUE(w->transparent_surface());
    d = w->backend_device();
    EXPECT_TRUE(w->device()->transparent);
    w->set_transparent_surface(true);
    EXPECT_EQ(w->device(), d);
    w->set_transparent_surface(false);
    EXPECT_EQ(w->device(), nullptr);
    EXPECT_FALSE(w->transparent_surface());
    // The recorded values are the new settings, true and then false, so the setting is already in
    // place when the frame is recomputed.
    EXPECT_EQ(w->frame_updates, (std::vector<bool>{true, false})) << "each change updates the frame once";
    {
        // The block's end destroys the updater and so closes the outer update; that is when the
        // pending recomputation runs and the count goes from 2 to 3.
        html::window_frame_updater outer(w.get());
        w->set_transparent_surface(true);
        EXPECT_EQ(w->frame_updates.size(), 2u) << "an outer frame update holds it back";
    }
    EXPECT_EQ(w->frame_updates.size(), 3u);

    tool::handle<painting_window> l = new painting_window();
    // Layered alone makes the surface transparent, with no call to set_transparent_surface.
    l->set_layered(true);
    EXPECT_TRUE(l->transparent_surface());
    EXPECT_EQ(l->graphics_caps(), 4);
    EXPECT_EQ(tool::string(l->graphics_backend()), tool::string("cairo-raster"));
    l->stop();
    EXPECT_EQ(l->device(), nullptr);
    // stop() has just released the device, so a new one is made here to give detached() something
    // to release.
    l->backend_device();
    l->detached(nullptr);
    EXPECT_EQ(l->device(), nullptr);
}

TEST_F(raster_windows, graphics_layers_by_window_kind) {
    // The requested layer is shared by the whole process, so it is saved here and restored at the
    // end for the tests that follow.
    const int saved = gool::application::requested_gfx_layer;
    gool::application::requested_gfx_layer = 5;
    // Each application is made after the layer is set, and its windows live in an inner block so
    // that they are gone before it is released.
    tool::handle<xgl::application> five = new xgl::application();
    {
        html::window_params frame_params(html::FRAME_WINDOW), child(html::HOSTED_VIEW), pop(html::POPUP_WINDOW);
        // A hosted view gets 4 whatever is requested, while frame and popup windows pass the
        // request of 5 on.
        EXPECT_EQ(xgl::requested_caps(frame_params), 5);
        EXPECT_EQ(xgl::requested_caps(child), 4);
        EXPECT_EQ(xgl::requested_caps(pop), 5);
        tool::handle<painting_window> top = new painting_window(html::FRAME_WINDOW);
        EXPECT_TRUE(top->needs_gpu());
        EXPECT_FALSE(top->must_use_raster());
        EXPECT_EQ(top->graphics_caps(), 4); // no GPU here: raster serves
        // The media variable carries the layer in use, 4, not the requested 5, so style sheets see
        // what really draws.
        EXPECT_EQ(top->media_vars[tool::string("graphics-layer")], tool::value(4));
        tool::handle<painting_window> bare = new painting_window(html::HOSTED_VIEW);
        EXPECT_TRUE(bare->must_use_raster());
        EXPECT_EQ(tool::string(bare->graphics_backend()), tool::string("cairo-raster"));
    }
    five = nullptr;
    gool::application::requested_gfx_layer = 8;
    tool::handle<xgl::application> eight = new xgl::application();
    {
        tool::handle<painting_window> top = new painting_window(html::FRAME_WINDOW);
        // A device refuses layer 8, so this window has no back end at all: its caps are 0, its
        // name is the unknown one and render fails instead of falling back to raster.
        EXPECT_EQ(top->graphics_caps(), 0);
        EXPECT_EQ(tool::string(top->graphics_backend()), tool::string("{unknown}"));
        EXPECT_FALSE(top->render(nullptr, html::recti(0, 0, 10, 10)));
    }
    eight = nullptr;
    gool::application::requested_gfx_layer = saved;
}

// ---- popups

class raster_popups : public raster_windows {
protected:
    // A laid-out document whose #p is a 20 × 10 red box with a 2px blue border.
    tool::handle<painting_window> laid_out_view() {
        tool::handle<painting_window> v = new painting_window();
        static const char markup[] =
            "<html><body><div id=p style='width:20px;height:10px;border:2px solid blue;background:red'></div>"
            "</body></html>";
        v->root_doc = html::load_html(v.get(), tool::bytes(reinterpret_cast<const unsigned char*>(markup), sizeof markup - 1),
                                      tool::string("test:popup"));
        html::document* d = v->doc();
        // This view has no native window to drive its layout, so the steps are done by hand:
        // styles first, since the layout depends on them, then the layout and the size of the
        // page. The caller has to keep the returned handle as long as it uses elements of the
        // document.
        d->resolve_styles(*v);
        d->check_layout(*v);
        d->set_width(*v, 800);
        d->set_height(*v, 600);
        return v;
    }
};

TEST_F(raster_popups, a_popup_draws_its_root_at_its_origin_through_raster) {
    tool::handle<painting_window> v = laid_out_view();
    html::element* el = v->doc()->find_by_id(u"p", false, false);
    ASSERT_NE(el, nullptr);
    tool::handle<xgl::popup> p = v->create_popup();
    p->root(el);
    // The popup draws its root only while the element carries this state; it is taken away further
    // down to show the empty frame.
    el->state |= html::element::STATE_POPUP;
    EXPECT_FALSE(p->render_layered(nullptr, html::recti(0, 0, 24, 14))); // no device, none made
    // The rectangle is the box with its borders: 20 + 2 × 2 = 24 wide and 10 + 2 × 2 = 14 high. It
    // fits the popup exactly, so the border must lie on the edge pixels.
    ASSERT_TRUE(p->show_at(html::recti(300, 300, 324, 314), false));
    ASSERT_NE(p->device(), nullptr); // attached with its native window
    EXPECT_EQ(p->device()->type(), 4);
    auto* hwin = static_cast<desktop::headless_window*>(p->native_window());
    hwin->draw();
    ASSERT_NE(hwin->pixels, nullptr);
    EXPECT_EQ(hwin->pixels->pixel(0, 0), blue);
    EXPECT_EQ(hwin->pixels->pixel(1, 13), blue);
    EXPECT_EQ(hwin->pixels->pixel(5, 5), red);
    // The content runs from 2 up to 22 across and 2 up to 12 down, so (21, 11) is its last red
    // pixel, and x = 23 falls in the right border.
    EXPECT_EQ(hwin->pixels->pixel(21, 11), red);
    EXPECT_EQ(hwin->pixels->pixel(23, 7), blue);
    EXPECT_TRUE(p->dirty_area.is_empty());
    EXPECT_FALSE(p->rendering);

    // No longer shown as a popup: nothing is drawn, the dirty area is cleared.
    el->state &= ~html::element::STATE_POPUP;
    // A non-empty dirty area is put in by hand, so that finding it empty afterwards shows the draw
    // cleared it even though the root wasn't painted.
    p->dirty_area = html::recti(0, 0, 5, 5);
    hwin->draw();
    EXPECT_EQ(hwin->pixels->pixel(5, 5), 0u);
    EXPECT_TRUE(p->dirty_area.is_empty());

    // An element without a view: false.
    tool::handle<xgl::popup> orphan = v->create_popup();
    // This element is never put into a document, so it can't lead to a view. The graphics gets no
    // canvas, as render_on has to give up before drawing.
    tool::handle<html::element> loose = new html::element(html::tag::DIV);
    orphan->root(loose.get());
    tool::handle<xgl::graphics> g = new xgl::graphics(nullptr);
    EXPECT_FALSE(orphan->render_on(g.get(), html::recti(0, 0, 10, 10)));

    // Dismissing ends the native window and the device together; the popup object itself lives on
    // through its handle, with null for each of them.
    p->dismiss();
    EXPECT_EQ(p->native_window(), nullptr);
    EXPECT_EQ(p->device(), nullptr);
    EXPECT_EQ(p->native_handle(), nullptr);
}

TEST_F(raster_popups, shared_window_operations) {
    tool::handle<painting_window> v = new painting_window();
    tool::handle<xgl::popup> p = v->create_popup();
    EXPECT_EQ(v->asset_get_passport(), nullptr);
    eom_passport_t* pp = p->asset_get_passport();
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp, p->asset_get_passport()); // built once
    EXPECT_EQ(pp->method_count, 2u);
    EXPECT_EQ(pp->property_count, 0u);
    EXPECT_NE(pp->methods[0].name, 0u);
    // The two methods are told apart by their name atoms, which therefore have to be non-zero and
    // distinct.
    EXPECT_NE(pp->methods[0].name, pp->methods[1].name);
    tool::value out;
    // The function's own result says that the call was handled; the method's value arrives through
    // the last argument and is false here. Without arguments the argument pointer may be null.
    EXPECT_TRUE(pp->methods[0].func(p->asset(), 0, nullptr, reinterpret_cast<VALUE*>(&out)));
    EXPECT_EQ(out, tool::value(false));

    // A popup turns down these operations of ordinary windows by returning false, so callers can
    // try them on any window.
    EXPECT_FALSE(p->activate(true));
    EXPECT_FALSE(p->set_minimizable(true));
    EXPECT_FALSE(p->set_maximizable(true));
    EXPECT_FALSE(p->set_frame_type(1));
    EXPECT_EQ(v->anchor(), nullptr);
    EXPECT_EQ(v->pfocus(), nullptr);
    EXPECT_EQ(v->window_kind(), 1);
    tool::handle<painting_window> dialog = new painting_window(html::DIALOG_WINDOW);
    dialog->set_window_type(html::DIALOG_WINDOW);
    EXPECT_EQ(dialog->window_kind(), 2);
    EXPECT_EQ(v->element_under_cursor(html::pointi(1, 1)), nullptr); // no document

    // Minimised and shown read the state the native view keeps.
    painting_window* w = frame(html::recti(100, 100, 300, 250));
    EXPECT_TRUE(w->is_shown());
    // State 2 is minimised, and a minimised window doesn't count as shown.
    w->set_window_state(2);
    EXPECT_TRUE(w->is_minimized());
    EXPECT_FALSE(w->is_shown());
}

// ---- the capability: a document shown in a frame window

// A 400 × 300 frame window of the application's window class showing the
// small document; null on failure.
osx::view* small_document_window(std::vector<osx::native_view*>& made) {
    html::recti client(100, 100, 500, 400);
    osx::native_view* nv = osx::create_window(0x6, &client);
    if (!nv) return nullptr;
    // The window is recorded before the checks that can still fail, so TearDown closes it even
    // when this function returns null.
    made.push_back(nv);
    osx::view* v = nv->engine();
    // The application's own maker built this window, so its type is checked here; one of the tests
    // below relies on it for an unchecked cast to xgl::window.
    if (!dynamic_cast<xgl::window*>(v)) return nullptr;
    bool loaded = v->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(test::small_document),
                                           sizeof test::small_document - 1),
                               tool::string("test:small"));
    return loaded ? v : nullptr;
}

TEST_F(raster_windows, a_document_in_a_frame_window_presents_its_colours) {
    osx::view* v = small_document_window(made);
    ASSERT_NE(v, nullptr);
    desktop::headless_window* hwin = hw(v);
    hwin->draw();
    ASSERT_NE(hwin->pixels, nullptr);
    EXPECT_EQ(hwin->pixels->width(), 400);
    EXPECT_EQ(hwin->pixels->height(), 300);
    for (const auto& p : test::small_document_pixels)
        EXPECT_EQ(hwin->pixels->pixel(p.x, p.y), p.argb) << p.x << "," << p.y;
    // The text begins at y = 70, right below the block, which ends at 20 + 50. Only fully white
    // pixels count, not blended glyph edges, and the low limit of 20 keeps the test independent of
    // the exact glyph shapes.
    int white = 0; // the text's glyphs
    for (int y = 70; y < 100; ++y)
        for (int x = 20; x < 200; ++x) white += hwin->pixels->pixel(x, y) == 0xFFFFFFFFu;
    EXPECT_GT(white, 20);

    // After a resize the next frame has the new size.
    hwin->set_frame(html::recti(100, 100, 700, 550));
    hwin->draw();
    EXPECT_EQ(hwin->pixels->width(), 600);
    EXPECT_EQ(hwin->pixels->height(), 450);
    EXPECT_EQ(hwin->pixels->pixel(590, 440), 0xFF336699u);
    EXPECT_EQ(hwin->pixels->pixel(50, 40), 0xFFCC3322u);
}

// A frame presented whole is shown from the device's client image itself,
// with no copy; part of another image then lands on a copy of the window's
// own, and the device's image stays as it was drawn.
TEST_F(raster_windows, a_whole_frame_is_shown_without_a_copy) {
    osx::view* v = small_document_window(made);
    ASSERT_NE(v, nullptr);
    desktop::headless_window* hwin = hw(v);
    hwin->draw();
    auto* xw = static_cast<xgl::window*>(v);
    ASSERT_TRUE(xw->device() && xw->device()->buffer());
    raster::image* buffer = xw->device()->buffer();
    // Comparing addresses is the point here: equal colours would also result from a copy.
    EXPECT_EQ(hwin->pixels.get(), buffer);
    hwin->draw(); // the next frame into the same image: still no copy
    EXPECT_EQ(hwin->pixels.get(), buffer);

    tool::handle<raster::image> other = raster::image::make(400, 300);
    for (int i = 0; i < 400 * 300; ++i) other->pixels()[i] = 0xFF00FF00u;
    // The green image is as large as the window, but only its first 10 × 10 pixels are presented.
    // Writing them into the shared image would alter the device's buffer, so the window has to
    // switch to its own copy first.
    hwin->present(nullptr, other.get(), html::recti(0, 0, 10, 10));
    ASSERT_NE(hwin->pixels.get(), buffer);
    EXPECT_EQ(hwin->pixels->pixel(5, 5), 0xFF00FF00u);
    EXPECT_EQ(hwin->pixels->pixel(20, 20), 0xFFCC3322u) << "the rest as shown before";
    EXPECT_EQ(buffer->pixel(5, 5), 0xFF336699u) << "the device's image untouched";
}

// The headless desktop of a real run draws what is marked a frame later, as
// a window system asks its windows to; shown windows draw all of their area.
TEST_F(raster_windows, a_running_headless_desktop_draws_marked_windows) {
    desk->draws_frames = true;
    painting_window* w = frame(html::recti(100, 100, 300, 250));
    w->give_document();
    desktop::headless_window* hwin = hw(w);
    w->set_window_state(1);
    // Frames come from turns of the application's loop, not from a direct draw. The bound of 200
    // turns makes a missing frame fail the assertion below instead of hanging the test.
    for (int i = 0; i < 200 && !hwin->pixels; ++i) app->turn();
    ASSERT_NE(hwin->pixels, nullptr);
    EXPECT_EQ(hwin->pixels->pixel(10, 10), red);
    const size_t frames = w->seen.size();
    // No turn runs between the two marks, so both are pending when the loop next gets to draw, and
    // they must be merged into one frame.
    w->refresh_rect(html::recti(0, 0, 20, 20));
    w->refresh_rect(html::recti(0, 0, 30, 30)); // one frame for both marks
    for (int i = 0; i < 200 && w->seen.size() == frames; ++i) app->turn();
    // The loop above stops at the first new frame. These extra turns give a second one the chance
    // to appear, without which the exact count below would prove little.
    for (int i = 0; i < 5; ++i) app->turn();
    EXPECT_EQ(w->seen.size(), frames + 1);
}

} // namespace

} // namespace window_test
