// A host's view of libostrel.so: this program links only the shared library
// and includes only the C header.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstdlib>
#include <string>
#include "api/ostrel.h"

extern "C" UINT c_host_table_version(void);

namespace {

const OSTREL_API* api() { return OstrelAPI(); }

TEST(host, one_table_with_its_version_and_null_entries) {
    EXPECT_EQ(OstrelAPI(), OstrelAPI());
    EXPECT_EQ(api()->version, 9u);
    EXPECT_EQ(c_host_table_version(), 9u);
    auto entries = reinterpret_cast<void* const*>(api());
    const int nulls[] = {5, 6, 20, 24, 25, 26, 30, 157, 158, 159, 160, 169, 170, 171};
    for (int i = 1; i < 186; ++i) {
        bool should_be_null = std::find(std::begin(nulls), std::end(nulls), i) != std::end(nulls);
        EXPECT_EQ(entries[i] == nullptr, should_be_null) << i;
    }
}

TEST(host, only_the_entry_is_exported) {
    void* self = dlopen(nullptr, RTLD_NOW);
    EXPECT_NE(dlsym(self, "OstrelAPI"), nullptr);
    EXPECT_EQ(dlsym(self, "_Z16ValueCompare_apiPK5VALUES1_"), nullptr);
    EXPECT_EQ(dlsym(self, "_ZN4tool5value5clearEv"), nullptr);
    dlclose(self);
}

TEST(host, functions_through_the_table) {
    EXPECT_EQ(api()->OstrelVersion_api(4), 10562u);
    EXPECT_EQ(std::u16string(api()->OstrelClassName_api()), u"ostrel-view");
    EXPECT_EQ(api()->OstrelSetOption_api(nullptr, OSTREL_OPTION_HAS_VIEW, 0), 0);
    EXPECT_EQ(api()->OstrelSetOption_api(nullptr, 11, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(nullptr, OSTREL_WINDOW_GET_STATE, 0, 0), -2);
    HELEMENT root = reinterpret_cast<HELEMENT>(1);
    EXPECT_EQ(api()->OstrelGetRootElement_api(nullptr, &root), 1);
    EXPECT_EQ(api()->Ostrel_UseElement_api(nullptr), 2);

    // A slot whose function comes later answers its failure value.
    auto load_file = reinterpret_cast<BOOL (*)(HWINDOW, const OSTREL_CHAR*)>(api()->OstrelLoadFile_api);
    EXPECT_EQ(load_file(nullptr, u"x.htm"), 0);
    auto set_text = reinterpret_cast<INT (*)(HELEMENT, const OSTREL_CHAR*, UINT)>(api()->OstrelSetElementText_api);
    EXPECT_EQ(set_text(nullptr, u"x", 1), 5);
}

TEST(host, values_through_the_table) {
    VALUE a, b;
    api()->ValueInit_api(&a);
    api()->ValueInit_api(&b);
    const char16_t text[] = u"[1,2,{b:3}]";
    EXPECT_EQ(api()->ValueFromString_api(&a, text, 11, 1), 0u);
    EXPECT_EQ(api()->ValueCopy_api(&b, &a), 0u);
    EXPECT_EQ(api()->ValueCompare_api(&a, &b), 0xFFFFFFFFu);
    EXPECT_EQ(api()->ValueToString_api(&b, 3), 0u);
    const OSTREL_CHAR* chars = nullptr;
    UINT length = 0;
    EXPECT_EQ(api()->ValueStringData_api(&b, &chars, &length), 0u);
    EXPECT_EQ(std::u16string(chars, length), u"[1,2,{\r\n\t\tb\t:3}]");
    api()->ValueClear_api(&a);
    api()->ValueClear_api(&b);
}

} // namespace

namespace {

TEST(host, windows_through_the_table) {
    unsetenv("DISPLAY"); // the headless desktop
    tagRECT r = {100, 100, 500, 400};
    HWINDOW w = api()->OstrelCreateWindow_api(0x6, &r, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(api()->OstrelSetOption_api(w, OSTREL_OPTION_HAS_VIEW, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_GET_STATE, 0, 0), 4); // created hidden
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 1, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_GET_STATE, 0, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_ACTIVATE, 1, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_MOVE, 30 | UINT_PTR(40) << 32, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_SET_STATE, 0, 1), 1); // closes now
    EXPECT_EQ(api()->OstrelWindowExec_api(w, OSTREL_WINDOW_GET_STATE, 0, 0), -2);

    HWINDOW bare = api()->OstrelCreateNSView_api(nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(api()->OstrelSetOption_api(bare, OSTREL_OPTION_HAS_VIEW, 0), 1);
    EXPECT_EQ(api()->OstrelWindowExec_api(bare, OSTREL_WINDOW_GET_STATE, 0, 0), 0); // no window of its own
    int not_a_window = 0;
    EXPECT_EQ(api()->OstrelSetOption_api(&not_a_window, OSTREL_OPTION_HAS_VIEW, 0), 0);
    EXPECT_EQ(api()->OstrelProcX_api(bare, nullptr), 0);
}

} // namespace
