// The real zelto, headless, ended by a signal: it shuts down in order and
// its exit status says which signal ended it (128 + the signal's number).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Whether the process has its own handler for the signal (its loop watches
// it): before that the default action would end it without a code.
bool catches(pid_t pid, int sig) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[256];
    unsigned long long mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
        found = std::sscanf(line, "SigCgt: %llx", &mask) == 1;
    std::fclose(f);
    return found && (mask >> (sig - 1) & 1);
}

// The child's status once it ends, or -1 after the bound (it is then killed).
int wait_for(pid_t pid, std::chrono::seconds bound) {
    const auto end = clock_type::now() + bound;
    int status = 0;
    while (clock_type::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

TEST(zelto_process, a_signal_ends_it_with_128_plus_the_signal) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // No display: the headless back end.
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            if (FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
            const char* argv[] = {ZELTO_PATH, SAMPLE_PATH, nullptr};
            execv(ZELTO_PATH, const_cast<char* const*>(argv));
            _exit(127);
        }
        const auto end = clock_type::now() + std::chrono::seconds(30);
        while (clock_type::now() < end && !catches(pid, sig))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(catches(pid, sig)) << "zelto never watched the signal";
        // Past start-up, so that the signal meets a running loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, sig);
        const int status = wait_for(pid, std::chrono::seconds(30));
        ASSERT_NE(status, -1) << "zelto did not end";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, without its shutdown";
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    }
}
