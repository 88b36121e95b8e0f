#pragma once
// A private X server for tests that need a real display: Xvfb on a display
// number of its own choosing (or, on a machine that hands out display
// numbers, the one OSTREL_XVFB_DISPLAY names, ":21", plus the gtest shard
// index), answering within 10 s or not at all.
#include <gtest/gtest.h>
#include <poll.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

pid_t xvfb = -1;

// Starts Xvfb with one screen of this geometry; answers the display name, or
// empty when it did not come up in time.
std::string start_xvfb(const char* screen) {
    // Each shard of a test program takes the display after the previous one's.
    std::string given;
    if (const char* d = std::getenv("OSTREL_XVFB_DISPLAY"); d && d[0] == ':') {
        const char* shard = std::getenv("GTEST_SHARD_INDEX");
        given = ":" + std::to_string(std::atoi(d + 1) + (shard ? std::atoi(shard) : 0));
    }
    int fds[2];
    if (pipe(fds) != 0) return {};
    xvfb = fork();
    if (xvfb < 0) return {};
    if (xvfb == 0) {
        // The server goes with the test program, even when that crashes, and
        // keeps none of its output pipes open: a runner waits for those.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
            close(null);
        }
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        // No reset when the last client goes: a reset drops a connection a
        // test opens in that moment, and its next request dies of SIGPIPE.
        const char* argv[] = {"Xvfb",   "-displayfd", fd.c_str(), "-screen",  "0",    screen,
                              "-nolisten", "tcp",     "-noreset", nullptr,    nullptr};
        // A display given goes last: the server still writes its number to the pipe.
        if (!given.empty()) argv[9] = given.c_str();
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (poll(&p, 1, left > 0 ? left : 0) <= 0) break;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

void stop_xvfb() {
    if (xvfb <= 0) return;
    kill(xvfb, SIGTERM);
    for (int i = 0; i < 50; ++i) { // at most 5 s
        if (waitpid(xvfb, nullptr, WNOHANG) == xvfb) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(xvfb, SIGKILL);
    waitpid(xvfb, nullptr, 0);
}

// The body of a test program's main once gtest has its arguments: runs every
// test with DISPLAY on a private Xvfb; 1 when the server does not start.
int run_all_tests_on_xvfb(const char* program, const char* screen = "1920x1080x24") {
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    std::string display = start_xvfb(screen);
    if (display.empty()) {
        std::fprintf(stderr, "%s: Xvfb did not start\n", program);
        stop_xvfb();
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    int result = RUN_ALL_TESTS();
    stop_xvfb();
    return result;
}

} // namespace
