// Engine options, process control, window control, version and class name.
#include <climits>
#include <string>
#include "api_fixture.h"
#include "engine/xdomjs/window/xview.h"
#include "gool/resolution_provider.h"
#include "html/view/pump.h"
#include "tool/environment.h"
#include "xgl/application.h"

using namespace api_test;

namespace {

// Sets options, runs loop and window commands and reads fixed values through the host functions,
// then looks at the engine's static fields and the view to see what changed. An option call
// answers 1 when it was taken and 0 when it was not. Much of this state is process-wide, so
// several tests write plain values back at their end; without that, a later test in the same
// process would start from changed settings.
class options_test : public api_fixture {};

TEST_F(options_test, options_without_effect_and_the_window_test) {
    // Each number is tried with a window and without one, so the 0 cannot come from a missing
    // window.
    for (UINT option : {0u, 2u, 3u, 4u, 5u, 7u, 17u, 20u, 1000u}) {
        EXPECT_EQ(OstrelSetOption_api(window(), option, 1), 0) << option;
        EXPECT_EQ(OstrelSetOption_api(nullptr, option, 1), 0) << option;
    }
    EXPECT_EQ(OstrelSetOption_api(nullptr, 11, 0), 1);
    // This one asks instead of setting: the answer follows the handle and not the value. Null with
    // 1 gives 0, and the view's window with 0 gives 1.
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_HAS_VIEW, 1), 0);
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_HAS_VIEW, 0), 1);
    // Options that need a window refuse a handle without a view.
    for (UINT option : {6u, 12u, 14u})
        EXPECT_EQ(OstrelSetOption_api(reinterpret_cast<HWINDOW>(0x2000), option, 1), 0) << option;
    // None of the calls above was carried to the view's thread.
    EXPECT_EQ(calls, 0);
}

TEST_F(options_test, process_wide_options) {
    // Only the low 32 bits are kept: 0x10000000F loses its top digit and leaves 0xF, which is 15.
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_RUNTIME_FEATURES, 0x10000000Fu), 1);
    EXPECT_EQ(runtime_features, 15);
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_MAX_HTTP_DATA_LENGTH, 256), 1);
    EXPECT_EQ(html::pump::max_http_data_length, 256u);
    // 2 counts as on, just as 1 would.
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_INTERNAL_HTTP_CLIENT, 2), 1);
    EXPECT_TRUE(html::pump::use_internal_http_client);
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_EXTENDED_TOUCHPAD, 0), 1);
    EXPECT_FALSE(html::view::extended_touchpad_support);
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_PX_AS_DIP, 0), 1);
    EXPECT_FALSE(gool::treat_px_as_dip);
    // A window's own setting stands over the process-wide one (the view's
    // own answer, under the test view's fixed one).
    EXPECT_FALSE(view->html::view::px_as_dip());
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_PX_AS_DIP, 1), 1);
    EXPECT_TRUE(view->html::view::px_as_dip());
    EXPECT_EQ(OstrelSetOption_api(reinterpret_cast<HWINDOW>(0x2000), OSTREL_OPTION_PX_AS_DIP, 1), 0);

    // A failed EXPECT does not leave the test, so these lines run even after a failed check.
    runtime_features = 0;
    html::pump::max_http_data_length = 128;
    html::pump::use_internal_http_client = false;
    html::view::extended_touchpad_support = true;
    gool::treat_px_as_dip = true;
}

TEST_F(options_test, init_script_is_copied_and_null_clears_it) {
    std::string text = "console.log(1)";
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_INIT_SCRIPT, reinterpret_cast<UINT_PTR>(text.c_str())), 1);
    // Changes the caller's buffer after the call. Had the option kept the pointer, the script
    // would now read "Xonsole.log(1)".
    text[0] = 'X';
    EXPECT_STREQ(qjs::xview::init_script.c_str(), "console.log(1)");
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_INIT_SCRIPT, 0), 1);
    EXPECT_EQ(qjs::xview::init_script.length(), 0u);
}

TEST_F(options_test, debug_mode_globally_and_per_window) {
    EXPECT_FALSE(view->get_debug_mode());
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_DEBUG_MODE, 2), 1);
    // The process-wide mode keeps the number as given, here 2, where a window reduces 5 to 1
    // below.
    EXPECT_EQ(html::view::default_debug_mode, 2);
    EXPECT_TRUE(view->get_debug_mode()); // its own mode is unset
    // 0 is a setting of its own and not the same as unset: it turns the window off although the
    // process-wide mode is still 2.
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_DEBUG_MODE, 0), 1);
    EXPECT_FALSE(view->get_debug_mode());
    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_DEBUG_MODE, 5), 1);
    EXPECT_EQ(view->debug_mode, 1); // a window stores only on or off
    html::view::default_debug_mode = 0;

    EXPECT_EQ(OstrelSetOption_api(window(), OSTREL_OPTION_MAIN_WINDOW, 1), 1);
    EXPECT_TRUE(view->is_main_window());
}

TEST_F(options_test, graphics_layer_counts_only_before_the_application) {
    EXPECT_EQ(OstrelGraphicsCaps_api(nullptr), 0);
    UINT caps = 7;
    EXPECT_EQ(OstrelGraphicsCaps_api(&caps), 1); // makes the application at layer 9
    EXPECT_EQ(caps, 1u);
    // The option is still taken and answers 1, but the application already exists, so the caps
    // read below stay at 1.
    EXPECT_EQ(OstrelSetOption_api(nullptr, OSTREL_OPTION_GFX_LAYER, 2), 1);
    EXPECT_EQ(OstrelGraphicsCaps_api(&caps), 1);
    EXPECT_EQ(caps, 1u);
    gool::application::requested_gfx_layer = 9;
}

// The stored exit code outlives the loop; these steps run in one test because
// the code is process-wide.
TEST_F(options_test, quit_then_run_answers_the_exit_code) {
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_RUN, 0, 0), 0); // no quit request yet
    // Quit itself answers 0; the 7 is stored and comes out of the next run.
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_QUIT, 7, 0), 0);
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_RUN, 0, 0), 7);
    // INT_MIN and INT_MIN + 1 do not come back as exit codes: the run after each answers 0. Other
    // negative codes survive the trip through UINT, as -3 shows below.
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_QUIT, UINT(INT_MIN), 0), 0);
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_RUN, 0, 0), 0);
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_QUIT, UINT(INT_MIN + 1), 0), 0);
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_RUN, 0, 0), 0);
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_QUIT, UINT(-3), 0), 0);
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_RUN, 0, 0), -3);
    EXPECT_EQ(OstrelExec_api(3, 0, 0), 0);
    EXPECT_EQ(OstrelExec_api(99, 0, 0), 0);
}

// The array ends with a terminator that is not part of the script: sizeof gives 20, and the loader
// reports 19.
const BYTE script[] = "globalThis.ran = 1;";
std::u16string loaded_url;
// Hands out a pointer to static data, which stays valid after the call, and records the URL so the
// test can see what was asked for.
BOOL test_loader(const OSTREL_CHAR* url, const BYTE** data, UINT* length) {
    loaded_url = url;
    *data = script;
    *length = sizeof(script) - 1;
    return true;
}

TEST_F(options_test, window_less_run_installs_the_bootstrap_loader) {
    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_RUN_SCRIPT, reinterpret_cast<UINT_PTR>(u"file:///a/main.js"),
                             reinterpret_cast<UINT_PTR>(&test_loader)),
              0); // the script never ran the loop
    // An ASSERT, because the lines below call the loader and could not do so if it were empty.
    ASSERT_TRUE(html::view::bootstrap_loader);
    tool::array<unsigned char> b;
    // The installed loader wraps the host's function: it takes a narrow URL, passes it on as a
    // wide one, and fills b with the bytes the host reported.
    ASSERT_TRUE(html::view::bootstrap_loader(tool::chars("app:main.js"), b));
    EXPECT_EQ(loaded_url, u"app:main.js");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.head()), size_t(b.size())), "globalThis.ran = 1;");

    EXPECT_EQ(OstrelExec_api(OSTREL_EXEC_RUN_SCRIPT, 0, 0), 1); // nothing to load: a failure
    tool::array<unsigned char> none;
    // The run without a URL and function replaced the earlier loader. The new one is there but has
    // no host function to ask, so it fails and leaves the array empty.
    EXPECT_FALSE(html::view::bootstrap_loader(tool::chars("app:main.js"), none));
    EXPECT_EQ(none.size(), 0);
    html::view::bootstrap_loader = nullptr;
}

TEST_F(options_test, window_control) {
    // Without a window the answer is -2, and an unknown command gives -1. Both are negative, which
    // leaves 0 free as a real answer such as the state below.
    EXPECT_EQ(OstrelWindowExec_api(nullptr, OSTREL_WINDOW_GET_STATE, 0, 0), -2);
    EXPECT_EQ(OstrelWindowExec_api(window(), 6, 0, 0), -1);
    EXPECT_EQ(OstrelWindowExec_api(window(), 0, 0, 0), -1);
    EXPECT_EQ(OstrelWindowExec_api(window(), OSTREL_WINDOW_RESERVED, 1, 1), 0);
    EXPECT_EQ(OstrelWindowExec_api(window(), OSTREL_WINDOW_GET_STATE, 0, 0), 0);
}

TEST(api_identity, version_and_class_name) {
    // The place in the table is the index passed to the call; 5 and 6 answer 0.
    const UINT expected[] = {5, 0, 2, 25, 10562, 0, 0};
    for (UINT i = 0; i < 7; ++i) EXPECT_EQ(OstrelVersion_api(i), expected[i]) << i;
    EXPECT_EQ(std::u16string(OstrelClassName_api()), u"ostrel-view");
}

} // namespace
