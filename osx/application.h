#pragma once
// osx::application: the platform half of the application object, between
// gool::application and the drawing back end's application. So far it keeps
// the fonts installed from memory (the family table, the best-face rule and
// the install routine the back end calls back into) and describes the
// system font.
// todo: windows, dialogs and the application loop.
#include "gool/application.h"

namespace osx {

class application : public gool::application {
public:
    application();
    ~application() override;

    // Finds or makes the family; a face of that weight and italic flag
    // already there answers true. Otherwise a new face holding a copy of the
    // bytes is handed to construct_font_collection_for, and kept (answering
    // true) when that answers true.
    bool install_font(const tool::ustring& family, int weight, bool italic, tool::bytes data) override;
    // The last-resort family (fontconfig's "sans-serif"), 13 px, 400, upright,
    // until the platform reads the desktop's setting.
    void get_system_font(tool::ustring& family, int& size, unsigned& weight, bool& italic) override;
    using gool::application::get_system_font;

    // The family installed from memory under that name (case kept); null when none.
    memory_font_family* memory_family(tool::wchars name) const;
    // Among the family's faces the one with the smallest
    // 10000 × |italic difference| + |weight difference|, the earlier on a tie;
    // null when the family has no faces.
    static const memory_font_variant* best_face(const memory_font_family& family, int weight, bool italic);

    // todo: the loop and native windows come with the platform layer.
    int run() override { return 0; }
    void post_quit(int code) override {}
    html::view* create_frame(const html::window_params& params) override { return nullptr; }
    html::view* create_dialog(const html::window_params& params) override { return nullptr; }
};

} // namespace osx
