// The view as a whole from the host: media type and variables, style
// sheets, least content sizes, pixel density, and host views in elements.
#include <chrono>
#include <cstdio>
#include <string>
#include "element_fixture.h"
#include "html/css/stock_styles.h"
#include "html/dom/tag.h"
#include "html/view/media_vars.h"

namespace {

using namespace api_test;

class view_api : public element_fixture {
protected:
    // A test that made and ended an application before cleared the name
    // tables; style sheets need them.
    void SetUp() override {
        // This has to come before the base SetUp, which prepares the view and its styles.
        html::init_symbols(true);
        element_fixture::SetUp();
    }
    bool has_var(const char* name) { return view->get_media_vars().exists(tool::string(name)); }
    const BYTE* css(const char* text) { return reinterpret_cast<const BYTE*>(text); }
};

TEST_F(view_api, media_type_and_variables) {
    EXPECT_FALSE(OstrelSetMediaType_api(window(), nullptr));
    // The media type needs a window, unlike the media variables below, which take a null window as
    // the defaults.
    EXPECT_FALSE(OstrelSetMediaType_api(nullptr, u"print"));
    EXPECT_TRUE(OstrelSetMediaType_api(window(), u"handheld"));
    EXPECT_TRUE(has_var("handheld"));

    // A wait that ran out answers false: the work has not been done.
    mode = view_thread::times_out;
    EXPECT_FALSE(OstrelSetMediaType_api(window(), u"tv"));
    VALUE vars;
    ValueInit_api(&vars);
    ostrel::api::engine_value(&vars).set_item("kiosk", tool::value(true));
    EXPECT_FALSE(OstrelSetMediaVars_api(window(), &vars));
    EXPECT_FALSE(has_var("kiosk"));
    // The postponed work runs only now, after both callers were told false. A false answer
    // therefore does not mean that the change will never happen.
    run_late_work();
    EXPECT_TRUE(has_var("tv"));
    EXPECT_TRUE(has_var("kiosk"));

    // Without a window the variables are those that later windows start with.
    mode = view_thread::same;
    ostrel::api::engine_value(&vars).set_item("later-only", tool::value(true));
    EXPECT_TRUE(OstrelSetMediaVars_api(nullptr, &vars));
    EXPECT_FALSE(has_var("later-only"));
    EXPECT_TRUE(html::media_vars_provider::defaults().exists(tool::string("later-only")));
    EXPECT_FALSE(OstrelSetMediaVars_api(nullptr, nullptr));
    // The defaults are shared by the whole process, so the extra variable is removed before other
    // tests make windows.
    html::media_vars_provider::defaults().remove(tool::string("later-only"));
    ValueClear_api(&vars);
}

TEST_F(view_api, document_style_sheet_and_least_sizes) {
    // The margins are set to zero so that the least width and height are those of the div alone.
    load("<html style='margin:0'><body style='margin:0'><div id=a></div>");
    view->document->measure(*view, view->client);
    EXPECT_EQ(OstrelGetMinWidth_api(window()), 0u);
    const char sheet[] = "div { width: 123px; height: 40px }";
    // A zero length is refused even though the pointer is good, and the document's styles stay as
    // they were.
    EXPECT_FALSE(OstrelSetCSS_api(window(), css(sheet), 0, u"http://host/", nullptr));
    EXPECT_EQ(OstrelGetMinWidth_api(window()), 0u); // styles unchanged
    // The length leaves out the terminator of the array, hence sizeof minus one. The sheet applies
    // because the view's medium includes screen.
    EXPECT_TRUE(OstrelSetCSS_api(window(), css(sheet), UINT(sizeof sheet - 1), u"http://host/", u"screen"));
    EXPECT_EQ(OstrelGetMinWidth_api(window()), 123u);

    const int width = view->document->dim().x;
    // Asking for the height at the width the document already has leaves its layout unchanged.
    EXPECT_EQ(OstrelGetMinHeight_api(window(), UINT(width)), 40u);
    EXPECT_EQ(view->document->dim().x, width);
    // Asking at another width lays the document out at that width and leaves it so; the query has
    // a lasting effect.
    OstrelGetMinHeight_api(window(), 300);
    EXPECT_EQ(view->document->dim().x, 300);

    EXPECT_EQ(OstrelGetMinWidth_api(nullptr), 0u);
    EXPECT_EQ(OstrelGetMinHeight_api(nullptr, 10), 0u);
    // These two calls have no answer to check; the test only needs them to return, with a window
    // and without.
    OstrelUpdateWindow_api(window());
    OstrelUpdateWindow_api(nullptr);
}

TEST_F(view_api, stock_styles_reach_documents_loaded_afterwards) {
    EXPECT_FALSE(OstrelAppendMasterCSS_api(nullptr, 4));
    EXPECT_FALSE(OstrelSetMasterCSS_api(css("p{}"), 0));
    const char sheet[] = "html, body { margin: 0 } section { display: block; width: 77px }";
    // The sheet is added before the document is loaded, since a document picks up the stock styles
    // as it is loaded.
    EXPECT_TRUE(OstrelAppendMasterCSS_api(css(sheet), UINT(sizeof sheet - 1)));
    load("<html><body><section></section>");
    view->document->measure(*view, view->client);
    EXPECT_EQ(OstrelGetMinWidth_api(window()), 77u);
    html::application::destroy_stock_styles(); // the built-in sheet again for later tests
}

TEST_F(view_api, pixel_density_and_expando) {
    UINT x = 7, y = 7;
    // Both out pointers must be given; with one missing, the other keeps its 7.
    OstrelGetPPI_api(window(), &x, nullptr);
    EXPECT_EQ(x, 7u); // one out pointer: nothing written
    // Without a window the answer is the usual 96 in both directions.
    OstrelGetPPI_api(nullptr, &x, &y);
    EXPECT_EQ(x, 96u);
    EXPECT_EQ(y, 96u);
    // Different values for the two axes show that x and y are not swapped.
    view->pixels_per_inch(html::sizei(144, 120));
    OstrelGetPPI_api(window(), &x, &y);
    EXPECT_EQ(x, 144u);
    EXPECT_EQ(y, 120u);
    VALUE v;
    ValueInit_api(&v);
    EXPECT_FALSE(OstrelGetViewExpando_api(window(), &v));
    // The 9 is a marker, so reading 0 means the refused call left an undefined value.
    UINT type = 9;
    ValueType_api(&v, &type, nullptr);
    EXPECT_EQ(type, 0u);
}

TEST_F(view_api, attaching_host_views_answers) {
    load("<html><body><div id=a></div>");
    int native = 0;
    EXPECT_EQ(OstrelAttachHwndToElement_api(nullptr, &native), 2u);
    HELEMENT a = handle(u"a");
    // A null view means detach, and detaching where nothing is attached still succeeds.
    EXPECT_EQ(OstrelAttachHwndToElement_api(a, nullptr), 0u); // nothing to take off
    EXPECT_EQ(by_id(u"a")->behavior_count(), 0u);
    EXPECT_EQ(OstrelAttachHwndToElement_api(a, &native), 0u);
    // The host view is carried by a behaviour on the element, so the behaviour count tells whether
    // it is attached.
    EXPECT_EQ(by_id(u"a")->behavior_count(), 1u);
    UINT type = 0;
    EXPECT_EQ(OstrelControlGetType_api(a, &type), 0);
    EXPECT_EQ(type, 37u);
    EXPECT_EQ(OstrelAttachHwndToElement_api(a, nullptr), 0u);
    EXPECT_EQ(by_id(u"a")->behavior_count(), 0u);

    HELEMENT loose = nullptr;
    ASSERT_EQ(OstrelCreateElement_api("div", nullptr, &loose), 0);
    // An element outside any document cannot take a host view and answers 3, although detaching
    // from it succeeds.
    EXPECT_EQ(OstrelAttachHwndToElement_api(loose, &native), 3u);
    EXPECT_EQ(OstrelAttachHwndToElement_api(loose, nullptr), 0u);
    // Creating an element hands the caller a reference, which is given back here.
    Ostrel_UnuseElement_api(loose);
}

TEST_F(view_api, figures) {
    std::string markup = "<html><body>";
    // The classes repeat every ten elements, so .c3 matches 100 of the 1000 and the rest take only
    // the div rule.
    for (int i = 0; i < 1000; ++i) markup += "<div class=c" + std::to_string(i % 10) + ">item</div>";
    load(markup);
    view->document->measure(*view, view->client);
    const char sheet[] = "div { padding: 2px } .c3 { color: red; margin: 1px }";
    constexpr int n = 5;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) ASSERT_TRUE(OstrelSetCSS_api(window(), css(sheet), UINT(sizeof sheet - 1), u"", nullptr));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
    std::printf("OstrelSetCSS_api on 1000 elements: %.2f ms\n", ms);
    // The bound is very wide on purpose: it catches a runaway cost, not a slow machine.
    EXPECT_LT(ms, 5000.0);
}

} // namespace
