// The system clipboard on a real X server: text and HTML written through the
// clipboard model and read back, by this process and by a second one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include "html/view/clipboard.h"
#include "platform/desktop/backend.h"
#include "platform/desktop/window.h"

using namespace html::clipboard;

namespace {

desktop::backend* gtk_clip() {
    static tool::handle<desktop::backend> b = desktop::open_gtk();
    return b.get();
}

std::string str(tool::bytes b) { return std::string(reinterpret_cast<const char*>(b.start), b.length); }

} // namespace

// Runs this program again as a reader of one clipboard target, turning the
// main context meanwhile so that the clipboard is served; answers the bytes
// it printed, or "(failed)".
std::string read_in_other_process(const char* target) {
    int fds[2];
    if (pipe(fds) != 0) return "(failed)";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl("/proc/self/exe", "gtk_tests", "--clipboard-child", target, nullptr);
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    int status = -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        char buf[65536];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        if (waitpid(pid, &status, WNOHANG) == pid) {
            while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        g_main_context_iteration(nullptr, false);
        usleep(200);
    }
    close(fds[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "(failed)";
}

// The child's side: prints the target's bytes; 1 when there are none.
int clipboard_child(const char* target) {
    desktop::backend* b = gtk_clip();
    tool::array<unsigned char> bytes;
    auto t0 = std::chrono::steady_clock::now();
    if (!b || !b->clipboard_read(tool::chars(target), bytes)) return 1;
    std::fprintf(stderr, "clipboard reader: %d bytes of %s in %.1f ms\n", bytes.size(), target,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    fwrite(bytes.head(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
    return 0;
}

TEST(gtk_clipboard, text_and_html_go_to_the_x_clipboard_and_come_back) {
    ASSERT_NE(gtk_clip(), nullptr);
    desktop::use(gtk_clip());
    tool::handle<data> d = new data();
    d->add(new text_item(u"h\u00e9llo"));
    tool::handle<html_item> h = new html_item();
    h->html.push(reinterpret_cast<const unsigned char*>("<b>x</b>"), 8);
    d->add(h);
    ASSERT_TRUE(set(d));

    EXPECT_EQ(available_formats(), uint32_t(cf_text | cf_html));
    tool::handle<data> back = get(cf_text | cf_html);
    ASSERT_TRUE(back->find(cf_text) && back->find(cf_html));
    EXPECT_EQ(std::string(tool::string(static_cast<text_item*>(back->find(cf_text))->text.chars()).c_str()),
              "h\xc3\xa9llo");
    EXPECT_EQ(str(static_cast<html_item*>(back->find(cf_html))->html.items()), "<b>x</b>");

    // A second process reads what this one serves, HTML as plain HTML.
    EXPECT_EQ(read_in_other_process("text/html"), "<b>x</b>");

    // One megabyte of text and of HTML between the two processes.
    std::string big(1 << 20, 'a');
    for (size_t i = 0; i < big.size(); i += 64) big[i] = '\n';
    tool::ustring wide(tool::chars(big.data(), big.size()));
    ASSERT_TRUE(set_text(wide.chars()));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(read_in_other_process("UTF8_STRING").size(), big.size());
    auto t1 = std::chrono::steady_clock::now();
    tool::handle<data> page = new data();
    tool::handle<html_item> ph = new html_item();
    ph->html.push(reinterpret_cast<const unsigned char*>(big.data()), big.size());
    page->add(ph);
    ASSERT_TRUE(set(page));
    auto t2 = std::chrono::steady_clock::now();
    EXPECT_EQ(read_in_other_process("text/html").size(), big.size());
    auto t3 = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("clipboard between processes: 1 MB text %.1f ms, 1 MB HTML %.1f ms (each with the reader's start)\n",
                ms(t0, t1), ms(t2, t3));

    // Emptied, nothing is offered any more.
    empty();
    EXPECT_EQ(available_formats(), 0u);
    desktop::use(nullptr);
}
