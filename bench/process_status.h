#pragma once
// What a benchmark reads of its own process: a field of /proc/self/status
// in KiB, and the clocks a start is timed by.
#include <time.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when absent.
inline long status_kib(const char* field) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

inline double clock_ms(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double now_ms() { return clock_ms(CLOCK_MONOTONIC); }

// When the process started, on the monotonic clock (the boot-time clock of
// /proc/self/stat counts from the same origin on Linux unless suspended), to
// the kernel's tick (10 ms on most systems: a single start's figure is
// that coarse, a median of many is not).
inline double process_start_ms() {
    std::ifstream f("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = all.rfind(')');
    if (close == std::string::npos) return now_ms();
    const char* p = all.c_str() + close + 2;
    unsigned long long start = 0;
    for (int field = 3; field <= 22 && *p; ++field) { // field 22: starttime in ticks
        if (field == 22) start = std::strtoull(p, nullptr, 10);
        p = std::strchr(p, ' ');
        if (!p) break;
        ++p;
    }
    return now_ms() - (clock_ms(CLOCK_BOOTTIME) - double(start) * 1e3 / double(sysconf(_SC_CLK_TCK)));
}

} // namespace bench
