#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <thread>
#include <string>
#include <vector>
#include "tool/async/process.h"
#include "tool/async/pump.h"
#include "tool/test_files.h"

namespace process_test {

using namespace tool;
using test::pump;
using test::settle;

namespace {
std::string s(wchars v) { return test::text(v); }

class recording_process : public process {
public:
    using process::process;
    void on_stdout(wchars t) override { out.push_back(s(t)); }
    void on_stderr(wchars t) override { err.push_back(s(t)); }
    void on_sent(int status) override { sent.push_back(status); }
    void on_exit(int status) override { exits.push_back(status); }
    std::string all_out() const {
        std::string r;
        for (const auto& p : out) r += p;
        return r;
    }
    std::vector<std::string> out, err;
    std::vector<int> sent, exits;
};

// Runs `sh -c script` to its end.
handle<recording_process> run_sh(const char* script) {
    handle<recording_process> p(new recording_process(async::dispatch::local()));
    ustring args[] = {ustring(u"-c"), ustring(chars(script))};
    EXPECT_TRUE(p->exec(ustring(u"sh"), slice<ustring>(args, 2)));
    EXPECT_TRUE(pump([&] { return p->is_dead(); }));
    settle(); // a late second report would show here
    return p;
}
} // namespace

TEST(process, output_and_exit_status) {
    auto p = run_sh("printf hello; exit 3");
    EXPECT_EQ(p->all_out(), "hello");
    EXPECT_TRUE(p->err.empty());
    EXPECT_EQ(p->exits, std::vector<int>{3});

    auto e = run_sh("printf oops >&2");
    EXPECT_TRUE(e->out.empty());
    ASSERT_EQ(e->err.size(), 1u);
    EXPECT_EQ(e->err[0], "oops");
    EXPECT_EQ(e->exits, std::vector<int>{0});

    // everything written before the exit arrives before on_exit
    auto big = run_sh("i=0; while [ $i -lt 3000 ]; do echo line-$i; i=$((i+1)); done");
    EXPECT_EQ(big->all_out().size(), 3000u * 5 + (10 + 90 * 2 + 900 * 3 + 2000 * 4) + 3000u);
    EXPECT_EQ(big->exits.size(), 1u);
}

TEST(process, failures_are_reported_once) {
    handle<recording_process> p(new recording_process(async::dispatch::local()));
    EXPECT_FALSE(p->exec(ustring(u"/no/such/program"), slice<ustring>()));
    EXPECT_TRUE(pump([&] { return p->is_dead(); }));
    ASSERT_EQ(p->exits.size(), 1u);
    EXPECT_LT(p->exits[0], 0);
    EXPECT_FALSE(p->exec(ustring(u"sh"), slice<ustring>())); // one child per object

    // a child ended by a signal has not succeeded
    auto k = run_sh("kill -TERM $$");
    EXPECT_EQ(k->exits, std::vector<int>{-15});
}

TEST(process, utf8_split_between_reads_is_joined) {
    // the euro sign E2 82 AC, its last byte written later
    auto p = run_sh("printf '\\342\\202'; sleep 0.2; printf '\\254!'");
    EXPECT_EQ(p->all_out(), "\xE2\x82\xAC!");
    for (const auto& piece : p->out) EXPECT_EQ(piece.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(process, send_and_stop) {
    handle<recording_process> p(new recording_process(async::dispatch::local()));
    ASSERT_TRUE(p->exec(ustring(u"cat"), slice<ustring>()));
    EXPECT_TRUE(p->send(u"ping\n"));
    EXPECT_FALSE(p->send(u"again\n")); // the first write is still pending
    EXPECT_TRUE(pump([&] { return p->all_out() == "ping\n"; }));
    EXPECT_EQ(p->sent, std::vector<int>{0});
    EXPECT_TRUE(p->send(u"é\n"));
    EXPECT_TRUE(pump([&] { return p->all_out() == "ping\n\xC3\xA9\n"; }));
    EXPECT_TRUE(p->is_live());
    p->stop();
    EXPECT_TRUE(pump([&] { return p->is_dead(); }));
    EXPECT_EQ(p->exits, std::vector<int>{-9});
}

TEST(process, released_while_running_is_killed_and_freed) {
    auto* d = async::dispatch::local();
    handle<recording_process> p(new recording_process(d));
    settle(); // a step before the start leaves it on its queue
    ustring args[] = {ustring(u"10")};
    ASSERT_TRUE(p->exec(ustring(u"sleep"), slice<ustring>(args, 1)));
    process* raw = p.get();
    p = nullptr;
    EXPECT_TRUE(pump([&] { return !async::test_steps::listed(d, raw); }));
}

// A stopped child is waited for: it must not stay behind as a zombie.
TEST(process, stopped_child_is_reaped) {
    handle<recording_process> p(new recording_process(async::dispatch::local()));
    ustring args[] = {ustring(u"-c"), ustring(u"echo $$; exec sleep 10")};
    ASSERT_TRUE(p->exec(ustring(u"sh"), slice<ustring>(args, 2)));
    ASSERT_TRUE(pump([&] { return p->all_out().find('\n') != std::string::npos; }));
    pid_t pid = pid_t(std::stol(p->all_out()));
    p->stop();
    EXPECT_TRUE(pump([&] { return p->is_dead(); }));
    EXPECT_EQ(p->exits, std::vector<int>{-9});
    // the child is gone and reaped: it is no child of ours any more
    int status = 0;
    pid_t r = 0;
    for (int i = 0; i < 100 && r == 0; ++i) {
        r = waitpid(pid, &status, WNOHANG);
        if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(errno, ECHILD);
}

// A closed child that exits later is still waited for.
TEST(process, closed_child_is_reaped_when_it_exits) {
    handle<recording_process> p(new recording_process(async::dispatch::local()));
    ustring args[] = {ustring(u"-c"), ustring(u"echo $$; exec sleep 0.3")};
    ASSERT_TRUE(p->exec(ustring(u"sh"), slice<ustring>(args, 2)));
    ASSERT_TRUE(pump([&] { return p->all_out().find('\n') != std::string::npos; }));
    std::string proc_entry = "/proc/" + std::to_string(std::stol(p->all_out())) + "/stat";
    p->close();
    EXPECT_TRUE(pump([&] { return p->is_dead(); }));
    EXPECT_EQ(p->exits, std::vector<int>{UV_ECANCELED});
    // a reaped child leaves no entry behind; a zombie keeps one (state "Z")
    bool gone = false;
    for (int i = 0; i < 300 && !gone; ++i) {
        gone = access(proc_entry.c_str(), F_OK) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
}

} // namespace process_test
