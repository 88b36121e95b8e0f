/*
 * Tests how the raster application picks, pools and measures fonts. Family lists are resolved to
 * an installed or registered family, create_font turns that name into a pooled font object, and
 * the last test reads glyphs and advances from such objects. The suite names are aliases of one
 * fixture, and googletest builds a fresh fixture for each test, so every test starts with its own
 * application and pool. The expected names and widths depend on the fonts of the machine, above
 * all the DejaVu families.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "app_fixture.h"
#include "gool/bitmap.h"
#include "platform/fonts/fontconfig_answer.h"
#include "platform/fonts/matcher.h"
#include "tool/utf8.h"

using test::with_xgl_application;

namespace {

std::string narrow(tool::wchars s) { return std::string(tool::utf8(s).c_str()); }

// A file that can't be opened gives an empty vector rather than an error, so the caller has to
// check for that.
std::vector<unsigned char> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

using font_families = with_xgl_application;

// The system family and the cursive alias are fontconfig's answers on this
// machine; the other generics go through the project's own lists.
TEST_F(font_families, lists_resolve_to_the_first_installed_family) {
    // These answers are asked for at run time because they differ between machines. An empty
    // system name would make the fallback cases below meaningless, so the test stops there.
    const std::string system = fontconfig_family("sans-serif"), cursive = fontconfig_family("cursive");
    ASSERT_FALSE(system.empty());
    ASSERT_EQ(narrow(xgl::application::system_fontname()), system);
    // The table isn't static because cursive.c_str() points into a local string. A static table
    // would keep that pointer after the test returns, and a repeated run in the same process would
    // read freed memory.
    const struct {
        const char16_t* list;
        const char* family; // null: the system family
    } cases[] = {
        {u"", nullptr},
        {u"No Such Face, Nor This", nullptr},
        {u"No Such Face, !, DejaVu Serif", nullptr},     // "!" ends the list
        {u"SERIF, DejaVu Sans", "DejaVu Serif"},         // generics in any case
        {u"Monospace", "DejaVu Sans Mono"},
        {u" DejaVu Sans Mono ;x", "DejaVu Sans Mono"},   // trimmed, ";" separates
        {u"dejavu serif", "dejavu serif"},               // answered as written
        {u"system, DejaVu Serif", nullptr},
        {u"System, DejaVu Serif", "DejaVu Serif"},       // only lower-case "system" is the keyword
        {u"cursive", cursive.c_str()},                   // fontconfig's alias
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(app->get_supported_font_family(tool::wchars(c.list)).chars()), c.family ? c.family : system)
            << narrow(tool::wchars(c.list));
}

TEST_F(font_families, the_callback_form_refuses_a_system_item_and_skips_the_rest) {
    // The callback form offers one candidate after another until the callback returns true.
    // Recording each name and refusing it exposes the whole order of the search.
    std::vector<std::string> offered;
    auto refuse = [&](tool::wchars name) {
        offered.push_back(narrow(name));
        return false;
    };
    EXPECT_FALSE(app->get_supported_font_family(u"system-ui, DejaVu Serif", refuse, u"en", gool::WS_OTHER, 'a',
                                                xgl::application::serif_undefined));
    // This has to be an assertion that stops the test, since the lines below index into the
    // vector.
    ASSERT_GE(offered.size(), 3u);
    EXPECT_EQ(offered[0], fontconfig_family("sans-serif")); // the system family
    EXPECT_EQ(offered[1], "DejaVu Sans"); // then the sans-serif fallback list, not DejaVu Serif
    // Both lambdas record into the same vector, so it is emptied before the second search.
    offered.clear();
    auto serif_only = [&](tool::wchars name) {
        offered.push_back(narrow(name));
        return narrow(name) == "DejaVu Serif";
    };
    EXPECT_TRUE(app->get_supported_font_family(u"Nothing, serif", serif_only, u"", gool::WS_OTHER, 'a', 0));
    // "Nothing" isn't installed and so never reaches the callback. The generic serif is offered
    // under its real family name, and the search ends as soon as that is accepted.
    EXPECT_EQ(offered, std::vector<std::string>{"DejaVu Serif"});
}

TEST_F(font_families, fallback_lists_by_script_and_language) {
    // For Han text the language picks the regional font: zh-tw gives TC, a ja tag gives JP, and
    // other tags here, even the one-letter "j", give SC. The closing "!" ends the list, as in the
    // family lists above.
    static const struct {
        const char16_t* language;
        gool::WRITING_SCRIPT script;
        bool serif;
        const char16_t* list;
    } cases[] = {
        {u"zh-tw", gool::WS_HAN, false, u"Noto Sans CJK TC,!"},
        {u"zh-TW", gool::WS_HAN, false, u"Noto Sans CJK SC,!"}, // the region test is case-sensitive
        {u"ja-JP", gool::WS_HAN, true, u"Noto Serif CJK JP,!"},
        {u"j", gool::WS_HAN, false, u"Noto Sans CJK SC,!"},
        {u"ko", gool::WS_HANGUL, false, u"Noto Sans CJK KR,!"},
        {u"ar", gool::WS_ARABIC, false, u"Noto Sans Arabic,!"},
        {u"", gool::WS_OTHER, true, u"DejaVu Serif,Noto Serif,!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xgl::application::fallback_list(c.language, c.script, c.serif), tool::wchars(c.list))
            << narrow(tool::wchars(c.language));
}

TEST_F(font_families, a_memory_family_with_a_face_comes_first) {
    std::vector<unsigned char> bytes = file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(app->install_font(u"Brand", 400, false, tool::bytes(bytes.data(), bytes.size())));
    EXPECT_EQ(narrow(app->get_supported_font_family(u"Brand, DejaVu Sans").chars()), "Brand");
    // Weight 700 is requested although the face was registered as 400. The font reports the family
    // name stored in the face, not the name "Brand" it was installed under.
    tool::handle<xgl::font> f = make_font(u"Brand", 16, 700);
    EXPECT_EQ(narrow(f->used_font_name().chars()), "DejaVu Serif"); // the only face, whatever the weight

    // Bytes that are no font leave a face without a typeface: drawn with the last resort.
    static const unsigned char junk[] = "junk";
    EXPECT_TRUE(app->install_font(u"Broken", 400, false, tool::bytes(junk, sizeof junk)));
    // Installing the same family, weight and style again succeeds but adds no second variant, as
    // the size check below shows.
    EXPECT_TRUE(app->install_font(u"Broken", 400, false, tool::bytes(junk, sizeof junk)));
    // The null check has to stop the test, because the following lines go through the returned
    // family.
    ASSERT_TRUE(app->memory_family(u"Broken"));
    ASSERT_EQ(app->memory_family(u"Broken")->variants.size(), 1);
    EXPECT_FALSE(app->memory_family(u"Broken")->variants[0].face);
    EXPECT_EQ(narrow(make_font(u"Broken", 16)->used_font_name().chars()), "DejaVu Sans");
}

using font_pool = with_xgl_application;

TEST_F(font_pool, one_request_twice_gives_one_object) {
    tool::handle<xgl::font> a = make_font(u"DejaVu Sans", 16);
    EXPECT_EQ(make_font(u"DejaVu Sans", 16).get(), a.get());
    EXPECT_NE(make_font(u"DejaVu Sans", 17).get(), a.get());
    EXPECT_NE(make_font(u"DejaVu Sans", 16, 700).get(), a.get());
    EXPECT_NE(make_font(u"dejavu sans", 16).get(), a.get()); // the family is compared exactly
    // NaN is unequal to everything, itself included, so a request with that size can never match a
    // pooled font and yields a new object each time.
    EXPECT_NE(make_font(u"DejaVu Sans", NAN).get(), make_font(u"DejaVu Sans", NAN).get());
    EXPECT_GT(a->ascent, a->x_height);
    // Descent is a positive distance below the baseline, not a negative coordinate.
    EXPECT_GT(a->descent, 0);
    // At 16 px the advance is 1303 / 2048 * 16, about 10.18, which is within the tolerance of
    // 10.2.
    EXPECT_NEAR(a->ch_width(), 10.2, 0.1); // "0" of DejaVu Sans: 1303 units of 2048
}

TEST_F(font_pool, the_101st_new_font_purges_fonts_only_the_pool_holds) {
    std::vector<tool::handle<xgl::font>> held;
    for (int i = 1; i <= 100; ++i) {
        tool::handle<xgl::font> f = make_font(u"DejaVu Sans", float(i));
        // Every second font is kept in the vector. The handle f ends with each round, so the odd
        // sizes are then held by the pool alone.
        if (i % 2 == 0) held.push_back(f);
    }
    EXPECT_EQ(app->pooled_fonts(), 100);
    tool::handle<xgl::font> last = make_font(u"DejaVu Sans", 101);
    // The request for the 101st font drops the 50 odd sizes and keeps the 50 held ones; with the
    // new font that makes 51.
    EXPECT_EQ(app->pooled_fonts(), 51);
    // held[i] has size 2 * (i + 1), so index 24 is the font of size 50.
    EXPECT_EQ(make_font(u"DejaVu Sans", 50).get(), held[24].get()); // kept fonts stay found
}

TEST_F(font_pool, used_fonts_for_characters_the_base_lacks) {
    tool::handle<xgl::font> base = make_font(u"DejaVu Serif", 16);
    // The test relies on the base font having no Hebrew letter; otherwise the search below would
    // prove nothing.
    ASSERT_FALSE(base->has_glyph_for(0x05D0));
    tool::handle<gool::font> out;
    ASSERT_TRUE(app->get_used_font(out, u"DejaVu Serif", base, u"he", gool::WS_HEBREW, 0x05D0));
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->has_glyph_for(0x05D0));
    EXPECT_EQ(out->size, 16);

    // Cleared so that a font found in it afterwards must come from the failing call. A false
    // result therefore doesn't mean that the handle is empty.
    out = nullptr;
    // This holds as long as no font that the search tries has the Thai letter U+0E01, so
    // installing more fonts may change the result.
    EXPECT_FALSE(app->get_used_font(out, u"DejaVu Serif", base, u"th", gool::WS_OTHER, 0x0E01));
    EXPECT_TRUE(out); // the last font tried stays
    // Null, tab and space have to succeed without any language or script to go by.
    for (unsigned c : {0u, 9u, 32u}) EXPECT_TRUE(app->get_used_font(out, u"DejaVu Serif", base, u"", gool::WS_OTHER, c));
}

// The raster back end keys a registered face by its own family and style.
TEST_F(font_pool, a_registered_face_is_pooled_by_family_and_style) {
    tool::handle<fonts::face> bold = fonts::match_family("DejaVu Sans", 700, false);
    ASSERT_TRUE(bold);
    tool::handle<gool::font> f = app->register_font(fonts::scaled_face::make(bold, 20));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->family, u"DejaVu Sans");
    EXPECT_EQ(f->weight, 700u);
    // The request must repeat the family, size, weight and style of the registered font exactly,
    // since the pool compares all of them. Getting the same object back shows that registering put
    // it in the pool.
    EXPECT_EQ(app->create_font(u"DejaVu Sans", 20, 700, false, gool::FONT_RENDERING_SNAP_PIXEL).get(), f.get());
    EXPECT_EQ(xgl::application::ctfont(f)->typeface(), bold.get());
}

TEST_F(font_pool, each_font_family_with_progress_enumerates_nothing) {
    int calls = 0;
    auto count = [&](tool::wchars) {
        ++calls;
        return false;
    };
    EXPECT_FALSE(app->each_font_family(count, [](int, int) {}));
    EXPECT_EQ(calls, 0);
    // With no progress callback the enumeration does run. It ends with true once the callback
    // accepts a name, here by comparing the name exactly.
    EXPECT_TRUE(app->each_font_family([](tool::wchars n) { return n == tool::wchars(u"DejaVu Serif"); }, nullptr));
}

TEST_F(font_pool, the_system_font_is_the_last_resort_at_13_px) {
    tool::handle<gool::font> f = app->get_system_font();
    ASSERT_TRUE(f);
    EXPECT_EQ(narrow(f->family.chars()), "DejaVu Sans");
    EXPECT_EQ(f->size, 13);
    EXPECT_EQ(f->weight, 400u);
    // Repeated calls return the same object, so callers share a single system font.
    EXPECT_EQ(app->get_system_font().get(), f.get());
}

using glyph_access = with_xgl_application;

TEST_F(glyph_access, runs_of_text_give_one_glyph_per_character) {
    tool::handle<xgl::font> f = make_font(u"DejaVu Serif", 16);
    int calls = 0;
    auto count = [&](unsigned short, float, float) { ++calls; };
    EXPECT_EQ(f->get_glyph_indices_and_advances(tool::wchars(), count), 0);
    EXPECT_EQ(calls, 0);

    // The surrogates combine as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. Two UTF-16 units must
    // therefore give one callback and a count of 1.
    const char16_t pair[] = {0xD83D, 0xDE00}; // U+1F600, one glyph
    unsigned short glyph = 0;
    // From here on f is DejaVu Sans, which has this glyph; the metrics at the end are measured on
    // it too.
    f = make_font(u"DejaVu Sans", 16);
    EXPECT_EQ(f->get_glyph_indices_and_advances(tool::wchars(pair, 2), [&](unsigned short g, float, float) {
        glyph = g;
        ++calls;
    }), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(glyph, f->glyph_index(0x1F600));
    EXPECT_NE(glyph, 0);

    // A long run must come through whole, with one callback per character and none lost or
    // repeated.
    std::u16string long_text(600, u'a');
    long_text[599] = u'b';
    std::vector<float> advances;
    EXPECT_EQ(f->get_glyph_indices_and_advances(tool::wchars(long_text.data(), long_text.size()),
                                                [&](unsigned short g, float a, float offset) {
                                                    EXPECT_EQ(offset, 0);
                                                    advances.push_back(a);
                                                }),
              600);
    ASSERT_EQ(advances.size(), 600u);
    for (float a : advances) EXPECT_GT(a, 0);

    EXPECT_FALSE(f->has_glyph_for(0x10FFFD));
    // Glyph 0 is the font's missing-glyph slot, so a character without a glyph maps to it, in line
    // with has_glyph_for being false.
    EXPECT_EQ(f->glyph_index(0x10FFFD), 0u);
    float w = 0, h = 0;
    EXPECT_TRUE(f->glyph_metrics(f->glyph_index('M'), 0, w, h));
    EXPECT_GT(w, 8);
    EXPECT_GT(h, 8);
}
