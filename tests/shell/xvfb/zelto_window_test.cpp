// zelto itself on a private X server: started on the built-in application and
// on the sample, its window appears, and closing it ends the process with 0.
// Prints the time until the window was mapped and the peak resident size.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <sys/resource.h>

#include <cstring>

#include "platform/xvfb.h"
#include "shell/packed.h"

namespace {

struct child_exit {
    bool exited = false;
    int code = -1;
    long peak_rss_kb = 0;
};

// The mapped top-level window of the shell (the only client of the server;
// the toolkit's own leader window is 10 px wide and never mapped), or 0.
Window find_shell_window(Display* d) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes at{};
        if (XGetWindowAttributes(d, children[i], &at) && at.map_state == IsViewable && at.width > 10)
            found = children[i];
    }
    XFree(children);
    return found;
}

void ask_to_close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

child_exit wait_for(pid_t pid, int seconds) {
    child_exit r;
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        rusage use{};
        if (wait4(pid, &status, WNOHANG, &use) == pid) {
            r.exited = true;
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            r.peak_rss_kb = use.ru_maxrss;
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return r;
}

void open_and_close(const char* what, const char* program, const char* argument) {
    Display* d = XOpenDisplay(nullptr);
    for (int i = 0; i < 40 && !d; ++i) { // a busy server may refuse for a moment
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        d = XOpenDisplay(nullptr);
    }
    ASSERT_NE(d, nullptr);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const char* argv[] = {program, argument, nullptr};
        execv(program, const_cast<char* const*>(argv));
        _exit(127);
    }
    Window w = 0;
    for (int i = 0; i < 400 && !w; ++i) { // at most 20 s
        w = find_shell_window(d);
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto shown = std::chrono::steady_clock::now();
    EXPECT_NE(w, 0u) << what << ": no window";
    if (w) ask_to_close(d, w);
    child_exit r = wait_for(pid, 20);
    EXPECT_TRUE(r.exited) << what << ": still running after its window was closed";
    EXPECT_EQ(r.code, 0) << what;
    std::printf("zelto %s: window mapped after %lld ms, peak RSS %ld KiB\n", what,
                (long long)std::chrono::duration_cast<std::chrono::milliseconds>(shown - started).count(),
                r.peak_rss_kb);
    XCloseDisplay(d);
}

} // namespace

TEST(zelto_window, built_in_application_opens_and_closes_with_0) { open_and_close("built-in", ZELTO_PATH, nullptr); }

TEST(zelto_window, sample_opens_and_closes_with_0) { open_and_close("sample", ZELTO_PATH, SAMPLE_PATH); }

// zelto with the sample appended by assembleExe runs as its own program.
TEST(zelto_window, packed_copy_runs) {
    std::string out = testing::TempDir() + "zelto-packed-" + std::to_string(getpid());
    ASSERT_EQ(shell::assembleExe(tool::ustring(tool::chars(ZELTO_PATH)), tool::ustring(tool::chars(SAMPLE_SAR)),
                                 tool::ustring(tool::chars(out.c_str()))),
              1);
    open_and_close("packed sample", out.c_str(), nullptr);
    std::remove(out.c_str());
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("NO_AT_BRIDGE", "1", 1);
    return run_all_tests_on_xvfb("zelto_window_tests");
}
