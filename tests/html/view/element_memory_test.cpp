// What one element costs once its page is loaded, styled and laid out:
// plain blocks, table cells with their text and elements with equal inline
// styles each stay under a kilobyte, so a page of a million of them fits in
// a desktop's memory.
#include <gtest/gtest.h>
#include <malloc.h>
#include <atomic>
#include <cstdio>
#include <string>
#include "headless_window.h"
#include "html/css/style.h"
#include "html/dom/document.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_ASAN 1
#endif
#ifdef OSTREL_ASAN
// The sanitizer's allocator hooks (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                        void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

namespace {

#ifdef OSTREL_ASAN
// What glibc's allocator takes for a request: the size word, rounded up to
// 16 bytes, 32 at least; large blocks are mapped in whole pages.
size_t glibc_block(size_t n) {
    if (n >= 128 * 1024) return (n + 16 + 4095) & ~size_t(4095);
    size_t b = (n + 8 + 15) & ~size_t(15);
    return b < 32 ? 32 : b;
}
std::atomic<long long> held_blocks{0};
void count_malloc(const volatile void*, size_t n) { held_blocks += (long long)glibc_block(n); }
void count_free(const volatile void* p) { held_blocks -= (long long)glibc_block(__sanitizer_get_allocated_size(p)); }
#endif

// Bytes the program holds from the allocator as the release build's
// allocator holds them, block overheads included, whatever the build: the
// sanitizer's allocator lays blocks out its own way, so under it each
// request is counted as glibc would serve it.
size_t allocated_bytes() {
#ifdef OSTREL_ASAN
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(count_malloc, count_free) != 0;
    EXPECT_TRUE(hooked);
    return size_t(held_blocks.load());
#else
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

std::string repeated(const char* item, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += item;
    return s;
}

// Bytes per repeated element: the page with 2n of them less the page with n,
// over n, so the document's fixed costs cancel out.
double bytes_per_element(const std::string& before, const char* item, const std::string& after, int n) {
    size_t used[2];
    for (int k = 0; k < 2; ++k) {
        std::string page = before + repeated(item, n * (k + 1)) + after;
        size_t start = allocated_bytes();
        tool::handle<html_test::headless_window> w = new html_test::headless_window();
        w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()), "file:///m.htm");
        w->on_size({800, 600});
        w->commit_update(false);
        w->doc()->measure(*w, w->client_size);
        used[k] = allocated_bytes() - start;
        w->stop();
    }
    return double(used[1] - used[0]) / n;
}

TEST(element_memory, common_elements_stay_under_a_kilobyte) {
    constexpr int n = 2000;
    static const struct {
        const char* name;
        const char* before;
        const char* item;
        const char* after;
        int per_item;  // elements in one item
        double limit;  // bytes an element
    } cases[] = {
        {"plain div", "<body>", "<div></div>", "</body>", 1, 1024},
        {"inline-styled div", "<body>", "<div style='width:50px;color:red'></div>", "</body>", 1, 1024},
        {"table cell", "<body><table><tr>", "<td>1</td>", "</tr></table></body>", 1, 1024},
        {"inline-styled float with a paragraph", "<body>",
         "<div style='float:left;width:50px;color:red'><p>x</p></div>", "</body>", 2, 1024},
    };
    // The first page fills the process's shared caches (stock styles, fonts):
    // measured on its own, that would count against the first case.
    bytes_per_element("<body><table><tr>", "<td>1</td><div style='float:left'><p>x</p></div>", "</tr></table></body>", 10);
    for (const auto& c : cases) {
        double per = bytes_per_element(c.before, c.item, c.after, n) / c.per_item;
        std::printf("%s: %.0f bytes an element\n", c.name, per);
        EXPECT_LT(per, c.limit) << c.name;
    }
}

// Equal inline styles, even apart, are one record; a different one is not.
TEST(element_memory, equal_inline_styles_share_one_computed_style) {
    const std::string page = "<body><div id=a style='width:50px;color:red'></div><p>between</p>"
                             "<div id=b style='width:50px;color:red'></div><div id=c style='width:51px'></div></body>";
    tool::handle<html_test::headless_window> w = new html_test::headless_window();
    w->load_html(tool::bytes(reinterpret_cast<const unsigned char*>(page.data()), page.size()), "file:///s.htm");
    w->on_size({800, 600});
    w->commit_update(false);
    auto style_of = [&](const char16_t* id) {
        html::element* e = w->doc()->find_by_id(tool::wchars(id), true, false);
        return e ? e->get_style(*w, w->doc()) : nullptr;
    };
    html::style* a = style_of(u"a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(*a == *style_of(u"b"));
    EXPECT_EQ(a, style_of(u"b"));
    EXPECT_NE(a, style_of(u"c"));
    w->stop();
}

} // namespace
