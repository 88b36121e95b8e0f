#pragma once
// gool::application: the process-wide graphics application object. It is the
// factory of everything a drawing back end makes (fonts, paths, surfaces for
// windows and bitmaps, text layouts, frames and dialogs); it keeps the system
// font, the fonts installed from memory, the start arguments and the list of
// every live bitmap. The platform application derives from it and the back
// end's application from that; gool::app() answers the one instance.
#include <functional>
#include "gool/color.h"
#include "gool/font.h"
#include "gool/geom.h"
#include "tool/array.h"
#include "tool/hash_table.h"
#include "tool/mutex.h"
#include "tool/resource.h"
#include "tool/string.h"
#include "tool/weak.h"

namespace html {
class iwindow;
class view;
struct window_params;
} // namespace html

namespace gool {

class bitmap;
class graphics;
class image;
class path;
class text_layout;

using sizei = geom::size_t<int>;

// The writing script of a character, for choosing fallback fonts.
enum WRITING_SCRIPT : unsigned {
    WS_OTHER = 0,
    WS_CYRILLIC = 1,
    WS_HAN = 2,
    WS_KANA = 3,
    WS_ARABIC = 4,
    WS_HEBREW = 5,
    WS_HANGUL = 6,
    WS_SYMBOLS = 7,
};

class application : public tool::resource_x<application>, public tool::weakable {
public:
    // One face of a font installed from bytes (a CSS font-face rule).
    struct memory_font_variant {
        int weight = 400;
        bool italic = false;
        tool::array<unsigned char> bytes;  // the font file
        tool::handle<tool::resource> face; // what the back end made of the bytes
    };
    // The faces installed under one family name, in installation order.
    class memory_font_family : public tool::resource {
    public:
        tool::array<memory_font_variant> variants;
    };

    application();
    ~application() override;
    // Drops the font and bitmap caches while the object is still whole.
    void final_release() override;

    virtual tool::slice<tool::ustring> arguments() const { return args.items(); }
    virtual bool backend_available() = 0;
    // Whether bitmap rows are stored bottom-up; this base stores them top-down.
    virtual bool mirrored_bitmaps() const { return false; }
    virtual tool::handle<font> create_font(const tool::ustring& family, float size, unsigned weight, bool italic,
                                           FONT_RENDERING rendering) = 0;
    virtual void clear_font_cache() = 0;
    // Families the platform suggests for a character; this base knows none.
    virtual bool platform_fallback_families(tool::wchars language, WRITING_SCRIPT script, unsigned code_point,
                                            tool::array<tool::ustring>& out) {
        return false;
    }
    // The first family of a CSS family list that is installed.
    virtual tool::ustring get_supported_font_family(tool::wchars families) = 0;
    virtual bool install_font(const tool::ustring& family, int weight, bool italic, tool::bytes data) = 0;
    // A font like `base` that can show the character.
    virtual bool get_used_font(tool::handle<font>& out, tool::wchars families, const font* base,
                               tool::wchars language, WRITING_SCRIPT script, unsigned code_point) = 0;
    // The platform's user-interface font: family, size in whole pixels, weight,
    // italic. An override hides get_system_font() below; bring it back with a
    // using-declaration.
    virtual void get_system_font(tool::ustring& family, int& size, unsigned& weight, bool& italic) = 0;
    // Offers every installed family to `accept`; this base enumerates nothing.
    virtual bool each_font_family(const std::function<bool(tool::wchars)>& accept,
                                  const std::function<void(int done, int total)>& progress) {
        return false;
    }
    virtual tool::handle<path> create_path() = 0;
    // Whether layers can apply filter graphs; without, painting ignores filters.
    virtual bool supports_filters() const { return false; }
    virtual application* self_application() { return this; }
    virtual tool::handle<tool::resource> reserved_handle_a() { return {}; }
    virtual tool::handle<tool::resource> reserved_handle_b() { return {}; }
    // Keeps a copy of the start arguments.
    virtual bool start(tool::slice<tool::ustring> arguments);
    // Runs the application loop; answers the exit code.
    virtual int run() = 0;
    virtual void post_quit(int code) = 0;
    // A surface recording into a command list; this base cannot record.
    virtual tool::handle<graphics> create_command_list_graphics(html::iwindow* window, image* list, argb initial);
    // A surface drawing into the bitmap (or, without one, into a bitmap of its own).
    virtual tool::handle<graphics> create_bitmap_graphics(html::iwindow* window, bitmap* target, argb initial) = 0;
    // create_bitmap_graphics with the image when it is a bitmap, else without one.
    virtual tool::handle<graphics> create_image_buffer_graphics(html::iwindow* window, image* img, argb initial);
    // A new transparent bitmap of that size.
    virtual tool::handle<image> create_image_buffer(sizei size);
    // A surface drawing straight into the bitmap's pixels.
    virtual tool::handle<graphics> create_bitmap_bits_graphics(bitmap* target, argb initial, bool flag) = 0;
    // A new text layout over the text, without host (it measures nothing
    // until one is set). Built by the layout side (html/layout/text/text_layout.cpp).
    tool::handle<text_layout> create_text_layout(tool::wchars text);
    virtual int host_graphics_caps() const { return 0; }
    virtual bool is_skia_backend() const { return false; }
    virtual int reserved_app_query_a() const { return 0; }
    virtual html::view* create_frame(const html::window_params& params) = 0;
    virtual html::view* create_dialog(const html::window_params& params) = 0;
    // The bytes of an item of the built-in resource archive; empty when there
    // is none.
    virtual tool::bytes get_resource(tool::wchars name);
    // Asks every live bitmap to drop what drawing cached for it.
    virtual void clear_bitmap_cache();
    virtual int reserved_app_query_b() const { return 0; }
    virtual bool init_font(font* f) = 0;
    virtual bool construct_font_collection_for(memory_font_variant& variant) { return false; }

    // The system font, made on first request and the same object afterwards.
    tool::handle<font> get_system_font();

    // The head of the circular list of live bitmaps (itself an empty bitmap).
    bitmap* bitmap_list() const { return bitmaps; }

    // Guards making the application object.
    static tool::mutex guard;
    // The graphics layer the host asked for (engine option 9), read when the object is made.
    static int requested_gfx_layer;
    // requested_gfx_layer as it stood when this object was made: below 4 the
    // application draws without the raster back end's capabilities.
    const int gfx_layer = requested_gfx_layer;

    // The tinted wave of wavy text decorations, the wave image it was made
    // from and the colour it was tinted with: repeated lines of one colour
    // cost one tint.
    tool::handle<image> tinted_wave;
    tool::handle<image> tinted_wave_source;
    argb tinted_wave_color = 0;

protected:
    tool::handle<font> system_font;
    tool::array<tool::ustring> args;
    tool::handle<bitmap> bitmaps;
    tool::hash_table<tool::ustring, tool::handle<memory_font_family>> memory_fonts{32};
};

// The process's application object; null until one is made.
application* app();

} // namespace gool
