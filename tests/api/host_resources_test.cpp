// A host's own URLs in a real headless window, the way the shell serves its
// built-in application: the page and the image it names both come through
// the host's load-data answers, and the image's pixels reach the window.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include "api/api_functions.h"
#include "sdk/ostrel_notify.h"
#include "../gool/solid_png.h"
#include "osx/application.h"
#include "osx/window.h"
#include "platform/cairo/image.h"
#include "platform/headless/headless_window.h"

namespace host_resources_test {

namespace {

const OSTREL_API* api() { return OstrelAPI(); }

const gool::argb image_colour = 0xFFE63946u;

struct app_files {
    std::string page, image;
    int served = 0;
};

std::u16string wide(const uint16_t* s) {
    std::u16string out;
    for (; s && *s; ++s) out += char16_t(*s);
    return out;
}

// Serves "this://app/" from memory, answering at once with data-ready.
uint32_t host(OSTREL_CALLBACK_NOTIFICATION* record, void* param) {
    if (record->code != OSTREL_SC_LOAD_DATA) return 0;
    auto* files = static_cast<app_files*>(param);
    auto* r = reinterpret_cast<OSTREL_LOAD_DATA*>(record);
    const std::u16string uri = wide(r->uri);
    const std::string* bytes = uri == u"this://app/page.htm"          ? &files->page
                               : uri == u"this://app/images/dot.png" ? &files->image
                                                                     : nullptr;
    if (!bytes) return OSTREL_LOAD_DEFAULT;
    ++files->served;
    api()->OstrelDataReady_api(static_cast<HWINDOW>(r->hdr.hwnd), uri.c_str(), reinterpret_cast<const BYTE*>(bytes->data()),
                               UINT(bytes->size()));
    return OSTREL_LOAD_DEFAULT;
}

TEST(host_resources, an_image_from_the_hosts_archive_is_painted) {
    unsetenv("DISPLAY"); // the headless desktop
    app_files files;
    files.page = "<html><body style='margin:0; background:white'>"
                 "<img src='images/dot.png' style='width:32px; height:32px'></body></html>";
    files.image = gool_test::solid_png(gool::sizei(16, 16), image_colour);
    tagRECT frame = {100, 100, 400, 300};
    HWINDOW w = api()->OstrelCreateWindow_api(0x6, &frame, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    api()->OstrelSetCallback_api(w, &host, &files);
    ASSERT_TRUE(api()->OstrelLoadFile_api(w, u"this://app/page.htm"));
    EXPECT_EQ(files.served, 2);

    osx::native_view* nv = osx::find_native_view(w);
    ASSERT_NE(nv, nullptr);
    auto* hw = static_cast<desktop::headless_window*>(nv->window());
    ASSERT_NE(hw, nullptr);
    // Decoding may finish on a later turn: draw until the image shows, at most 2 s.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < until) {
        hw->draw();
        shown = hw->pixels && hw->pixels->pixel(16, 16) == image_colour;
        if (!shown) osx::application::instance->turn();
    }
    ASSERT_NE(hw->pixels, nullptr);
    EXPECT_EQ(hw->pixels->pixel(16, 16), image_colour) << std::hex << hw->pixels->pixel(16, 16);
    EXPECT_EQ(hw->pixels->pixel(31, 31), image_colour); // scaled to its box
    EXPECT_EQ(hw->pixels->pixel(40, 16), 0xFFFFFFFFu);  // and no further
    api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 0, 1); // closes now
}

} // namespace

} // namespace host_resources_test
