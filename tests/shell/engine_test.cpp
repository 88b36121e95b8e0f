// The shell window over the engine's own table, headless: the built-in
// application loads through the application archive and the load-data
// answers, and closing the window lets the object go once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "shell/packed.h"
#include "shell/zelto.h"

extern const unsigned char shell_about_archive[];
extern const std::size_t shell_about_archive_size;

namespace {

struct counted_zelto : zelto {
    using zelto::zelto;
    ~counted_zelto() override { ++deleted; }
    static inline int deleted = 0;
};

} // namespace

TEST(shell_engine, about_application_loads_and_the_window_closes) {
    unsetenv("DISPLAY");
    ostrel::api_table() = OstrelAPI();
    std::vector<unsigned char> about(shell_about_archive, shell_about_archive + shell_about_archive_size);
    ASSERT_TRUE(shell::open_app_archive(about.data(), about.size()));
    EXPECT_EQ(shell::app_archive_item(u"about.htm").length > 0, true);
    EXPECT_EQ(shell::app_archive_item(u"//about.htm").data, shell::app_archive_item(u"about.htm").data);

    counted_zelto::deleted = 0;
    auto* z = new counted_zelto(0x96);
    HWINDOW hwnd = z->get_hwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(z->load_file(u"this://app/missing.htm"));
    EXPECT_FALSE(z->load_file(u"res:about.htm"));
    EXPECT_TRUE(z->load_file(u"this://app/about.htm"));
    EXPECT_NE(z->root(), nullptr);

    ostrel::api().OstrelWindowExec_api(hwnd, OSTREL_WINDOW_SET_STATE, 0, 1); // close now
    EXPECT_EQ(counted_zelto::deleted, 1);
    shell::open_app_archive(nullptr, 0);
}
