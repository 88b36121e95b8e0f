/*
 * Exercises the application object with what hangs on it (system font, live bitmaps, handle table)
 * and the conversion between CSS and device pixels. Fixture tests share a ready-made application,
 * while the lifetime tests make their own and release it midway to see what teardown does and in
 * which order. The resolution tests mostly use a provider whose density they set by hand. Two of
 * them change process-wide state, the treat_px_as_dip flag and the desktop provider, and put it
 * back before they end.
 */
#include <gtest/gtest.h>
#include "fake_application.h"
#include "gool/image_filter.h"
#include "gool/resolution_provider.h"
#include "sh/handle_table.h"

using namespace gool;
using test::fake_application;
using test::with_application;

using application_object = with_application;

TEST_F(application_object, system_font_is_made_once) {
    tool::handle<font> f = application->get_system_font();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->family, tool::ustring(u"DejaVu Sans"));
    EXPECT_EQ(f->size, 13.0f);
    EXPECT_EQ(f->rendering, FONT_RENDERING_SNAP_PIXEL);
    // The same pointer and a count of one show that the second request was met from the stored
    // font.
    EXPECT_EQ(application->get_system_font().get(), f.get());
    EXPECT_EQ(application->fonts_made, 1);
}

TEST_F(application_object, image_buffer_surfaces_take_only_bitmaps) {
    tool::handle<bitmap> bm = new bitmap(sizei(4, 4), true);
    tool::handle<test::test_image> vector_image = new test::test_image(sizei(4, 4));
    EXPECT_TRUE(application->create_image_buffer_graphics(nullptr, bm, 0));
    EXPECT_EQ(application->last_bitmap_target, bm.get());
    // An image that is not a bitmap still gets a surface, but the target recorded for it is null.
    // Both calls count in bitmap_surfaces.
    EXPECT_TRUE(application->create_image_buffer_graphics(nullptr, vector_image, 0));
    EXPECT_EQ(application->last_bitmap_target, nullptr);
    EXPECT_EQ(application->bitmap_surfaces, 2);

    tool::handle<image> buffer = application->create_image_buffer(sizei(3, 2));
    ASSERT_TRUE(buffer && buffer->is_bitmap());
    EXPECT_EQ(buffer->dim(), sizei(3, 2));
    EXPECT_TRUE(buffer->is_transparent());
}

TEST_F(application_object, start_keeps_a_copy_of_the_arguments) {
    EXPECT_TRUE(application->start({}));
    EXPECT_TRUE(application->arguments().is_empty());
    tool::array<tool::ustring> args = {tool::ustring(u"--debug"), tool::ustring(u"main.htm")};
    EXPECT_TRUE(application->start(args.items()));
    // Overwriting the caller's array after start shows whether its storage is shared: the stored
    // first argument must still read --debug.
    args[0] = u"changed";
    ASSERT_EQ(application->arguments().size(), 2u);
    EXPECT_EQ(application->arguments()[0], tool::ustring(u"--debug"));
}

namespace {
// A filter that leaves the pixels alone, since the test looks only at which image object transform
// returns. Instances compare equal by kind, and the constant hash keeps to the rule that equal
// filters hash alike.
struct counting_filter : image_filter {
    int kind() const override { return 1; }
    image_filter* clone() const override { return new counting_filter(); }
    bool equal(const image_filter* o) const override { return o->kind() == 1; }
    unsigned hash() const override { return 0; }
    void apply(bitmap*) const override {}
    void emit(tool::stream_o<char>&) const override {}
};
} // namespace

TEST_F(application_object, clearing_the_bitmap_cache_reaches_every_live_bitmap) {
    tool::handle<bitmap> a = new bitmap(sizei(2, 2), true), b = new bitmap(sizei(1, 1), false);
    // A zero or negative side makes a bitmap invalid, and such a bitmap is not linked among the
    // live ones that the application walks.
    tool::handle<bitmap> empty = new bitmap(sizei(0, 0), true), negative = new bitmap(sizei(-3, 5), true);
    EXPECT_TRUE(a->is_linked());
    EXPECT_FALSE(empty->is_linked());
    EXPECT_FALSE(negative->is_linked());
    EXPECT_FALSE(empty->is_valid());
    EXPECT_FALSE(negative->is_valid());

    tool::handle<image_filter> chain = new counting_filter();
    tool::handle<image> ta = a->transform(chain), tb = b->transform(chain);
    EXPECT_EQ(a->transform(chain).get(), ta.get());
    application->clear_bitmap_cache();
    // ta and tb still hold the old results, so a newly made image cannot land at the same address.
    // A different pointer therefore proves that the cached one was dropped.
    EXPECT_NE(a->transform(chain).get(), ta.get());
    EXPECT_NE(b->transform(chain).get(), tb.get());
}

TEST(application_lifetime, bitmaps_may_outlive_the_application) {
    tool::handle<bitmap> survivor;
    {
        tool::handle<fake_application> application = new fake_application();
        ASSERT_EQ(app(), application.get());
        survivor = new bitmap(sizei(2, 2), true);
        // This one dies at the closing brace, also after the application, so teardown has two live
        // bitmaps to unlink.
        tool::handle<bitmap> other = new bitmap(sizei(2, 2), true);
        EXPECT_TRUE(survivor->is_linked());
        application.reset();
        EXPECT_EQ(app(), nullptr);
    }
    EXPECT_FALSE(survivor->is_linked());
    survivor.reset(); // unlinking must not touch the freed list head
}

TEST(application_lifetime, final_release_drops_the_font_and_bitmap_caches) {
    // Virtual calls made from a base destructor no longer reach a derived override, so these run
    // only if the final release clears the caches before destruction starts.
    struct logging_application : fake_application {
        std::string* out = nullptr;
        void clear_font_cache() override { *out += "fonts;"; }
        void clear_bitmap_cache() override { *out += "bitmaps;"; }
    };
    std::string log;
    tool::handle<logging_application> a = new logging_application();
    // Both overrides write through out, so it must be set before the release. The log is declared
    // ahead of the handle and so outlives it.
    a->out = &log;
    a.reset();
    EXPECT_EQ(log, "fonts;bitmaps;");
}

TEST(fonts, equal_requests_hash_alike) {
    test::fake_font a(u"Serif", 12, 400, false, FONT_RENDERING_SNAP_PIXEL);
    test::fake_font b(u"Serif", 12, 400, false, FONT_RENDERING_SNAP_PIXEL);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.used_font_name(), tool::ustring(u"Serif"));
    // Each entry differs from a in one of the five arguments, so a field left out of the hash
    // would make a comparison below fail.
    test::fake_font others[] = {
        {u"Sans", 12, 400, false, FONT_RENDERING_SNAP_PIXEL},
        {u"Serif", 13, 400, false, FONT_RENDERING_SNAP_PIXEL},
        {u"Serif", 12, 700, false, FONT_RENDERING_SNAP_PIXEL},
        {u"Serif", 12, 400, true, FONT_RENDERING_SNAP_PIXEL},
        {u"Serif", 12, 400, false, FONT_RENDERING_SUB_PIXEL},
    };
    for (const auto& o : others) EXPECT_NE(o.hash(), a.hash());
}

namespace {
// Density and the dip switch are plain members, so a test can change them between two calls on the
// same provider.
struct fixed_provider : resolution_provider {
    sizei ppi;
    bool dip = true;
    sizei pixels_per_inch() const override { return ppi; }
    void pixels_per_inch(sizei p) override { ppi = p; }
    void reset_resolution() override {}
    bool px_as_dip() const override { return dip; }
};
} // namespace

TEST(resolution_provider, converts_between_css_and_device_pixels) {
    fixed_provider p;
    p.ppi = sizei(192, 192);
    // 192 pixels per inch is twice 96, so lengths are halved: 200 becomes 100 and 100 becomes 50.
    EXPECT_EQ(p.to_css_px(sizei(200, 100)), sizef(100, 50));
    EXPECT_EQ(p.to_css_px(pointf(200, 100)), pointf(100, 50));
    p.ppi = sizei(192, 96); // per axis
    EXPECT_EQ(p.to_css_px(pointi(200, 100)), pointf(100, 100));
    p.dip = false;
    // With dip off, the CSS size is the device size, whatever the density.
    EXPECT_EQ(p.to_css_px(sizei(200, 100)), sizef(200, 100));

    p.ppi = sizei(144, 144);
    // dip is still false here, yet to_device_px scales: 10 × 144 / 96 = 15.
    EXPECT_EQ(p.to_device_px(sizei(-10, 10)), sizei(-15, 15));
    EXPECT_EQ(p.to_device_px(sizei(-1, 1)), sizei(-1, 1)); // truncated toward zero on both sides
    p.ppi = sizei(9600, 9600);
    // The factor is 100, and 100000000 × 100 does not fit in 32 bits, so each side stops at the
    // limit of its sign.
    EXPECT_EQ(p.to_device_px(sizei(100000000, -100000000)), sizei(INT32_MAX, INT32_MIN));

    // fixed_provider overrides neither of these, so the answers are the base class's defaults.
    EXPECT_EQ(p.get_window_metrics(3), 10);
    EXPECT_EQ(p.client_dim(), sizei(300, 150));
}

TEST(resolution_provider, px_are_dips_unless_the_host_says_otherwise) {
    struct plain : fixed_provider {
        // Calling the base version lets the global treat_px_as_dip decide in place of the dip
        // member.
        bool px_as_dip() const override { return resolution_provider::px_as_dip(); }
    } p;
    EXPECT_TRUE(p.px_as_dip());
    treat_px_as_dip = false;
    EXPECT_FALSE(p.px_as_dip());
    // The flag is global, so it must be back to true for later tests. The checks above are
    // EXPECTs, which let this line run even when they fail.
    treat_px_as_dip = true;
}

TEST(resolution_provider, the_desktop_answers_96_until_the_screen_reports) {
    resolution_provider* d = resolution_provider::desktop();
    EXPECT_EQ(d, resolution_provider::desktop());
    EXPECT_EQ(d->pixels_per_inch(), sizei(96, 96));
    d->pixels_per_inch(sizei(0, 144)); // a screen that reports no width keeps 96 there
    EXPECT_EQ(d->pixels_per_inch(), sizei(96, 144));
    // The desktop provider is one shared object, so this reset also keeps the 144 from reaching
    // later tests.
    d->reset_resolution();
    EXPECT_EQ(d->pixels_per_inch(), sizei(96, 96));
}

TEST(application_lifetime, owns_the_host_handle_table) {
    tool::handle<fake_application> application = new fake_application();
    void* kept;
    {
        tool::handle<bitmap> image = new bitmap(sizei(2, 2), true);
        image->host_handle = sh::create_handle(image, sh::TYPE_IMAGE);
        ASSERT_NE(image->host_handle, nullptr);
        EXPECT_EQ(sh::get_resource_from_handle(image->host_handle), image.get());
        // The value is copied out because the image dies at the closing brace. Testing it before
        // the application is released shows that the image's end, not the table's shutdown, made
        // it invalid.
        kept = image->host_handle;
    }
    // The image took its handle with it.
    EXPECT_FALSE(sh::is_valid_handle(kept));
    application.reset();
    EXPECT_FALSE(sh::shutdown()); // the application shut the table down already
}
