/*
 * Drives both ends of local pipes from one thread: listener, accepted connection and client share
 * a single task queue, so bytes move between them when a test steps that queue. pipe_pair brings
 * up a connected pair, recorder keeps raw bytes and the order of events, and frames keeps the
 * messages that data_connection cuts out of the byte stream. A typical test sends at one end,
 * steps until the other end has enough, then compares. Since the queue belongs to the thread and
 * outlives a test, connections are drained before the next test begins.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uv.h>
#include <string>
#include <vector>
#include "tool/async/dispatch.h"
#include "tool/async/pipe_connection.h"
#include "tool/async/stepping.h"

using namespace tool;
using namespace tool::async;
using namespace tool::async::test_steps;

namespace {

std::string text_of(bytes b) { return std::string(reinterpret_cast<const char*>(b.start), b.length); }
// The length is passed explicitly so that zero bytes survive; frame headers are full of them.
bytes bytes_of(const char* s, size_t n) { return bytes(reinterpret_cast<const unsigned char*>(s), n); }
// A plain literal converted to std::string ends at its first zero byte, which is why the framed
// inputs below are built with an explicit count.
bytes bytes_of(const std::string& s) { return bytes_of(s.data(), s.size()); }

// A unique pipe name per test process, so parallel runs never meet.
std::string pipe_name(const char* what) { return std::string(what) + "-" + std::to_string(getpid()); }

// Records what happens to it.
struct recorder : pipe_connection {
    using pipe_connection::pipe_connection;
    // Reads are joined because a stream keeps no write boundaries: two sends may arrive as one
    // read, or one send as several.
    std::string received;
    std::vector<std::string> events;
    int writes = 0;
    void handle_connect() override { events.push_back("connect"); }
    void handle_read(bytes data) override { received += text_of(data); }
    void handle_write() override { ++writes; }
    void handle_close() override { events.push_back("close"); }
    void handle_error(int code) override { events.push_back("error " + std::to_string(code)); }
};

// A listener that accepts each client into a connection of type C.
template <typename C> struct acceptor : recorder {
    using recorder::recorder;
    std::vector<handle<C>> clients; // held: a closed connection is otherwise reaped
    void handle_accept() override {
        handle<C> c(new C(get_dispatch()));
        // If accept fails, the local handle is dropped at the end of this function and the client
        // list stays as it was.
        if (accept(c)) clients.push_back(c);
    }
};

// Keeps copies of the delivered messages, so they can be compared after the read that carried them
// is over.
struct frames : data_connection {
    using data_connection::data_connection;
    std::vector<std::string> messages;
    std::vector<int> errors;
    bool closed = false;
    void on_data(bytes m) override { messages.push_back(text_of(m)); }
    void on_error(int code) override { errors.push_back(code); }
    void on_close() override { closed = true; }
    // Feeds bytes as if they had arrived in one read.
    void arrive(const std::string& s) { handle_read(bytes_of(s)); }
};

// Stops every connection and lets the queue reap them; the queue stays usable.
void drain(dispatch* d) {
    d->each([](entity* e) { e->stop(); });
    // The entities form a ring through the root, so a root that is its own next item means that
    // nothing else is left on the queue.
    EXPECT_TRUE(step_until(d, [d] { return d->root_entity()->next_item() == d->root_entity(); }));
}

// A listener on a local pipe and one connected client of type C on each side.
template <typename Server, typename Client> struct pipe_pair {
    // Declared first because members are initialised in this order and the listener and client
    // below are built with it.
    dispatch* d = dispatch::local();
    std::string name;
    handle<acceptor<Server>> listener{new acceptor<Server>(d)};
    handle<Client> client{new Client(d)};

    explicit pipe_pair(const char* what) : name(pipe_name(what)) {
        // A socket file left behind by an earlier process with the same id would make the bind
        // fail; unlinking a name that doesn't exist does no harm.
        unlink(compose_pipe_name(chars(name.c_str())).c_str());
        EXPECT_TRUE(listener->listen(chars(name.c_str())));
        EXPECT_TRUE(client->connect(chars(name.c_str())));
        // The client can be connected before the listener has accepted it, so both sides are
        // waited for; otherwise server() might find an empty list.
        EXPECT_TRUE(step_until(d, [&] {
            return client->get_state() == pipe_connection::connected && listener->clients.size() == 1;
        }));
    }
    Server* server() { return listener->clients.at(0).get(); }
    // The body runs before the members are destroyed, so the handles still hold their connections
    // while the queue lets go of them.
    ~pipe_pair() {
        drain(d);
        unlink(compose_pipe_name(chars(name.c_str())).c_str());
    }
};

} // namespace

TEST(pipe_connection, pipe_names) {
    EXPECT_EQ(compose_pipe_name("NAME"), string("/tmp/ostrel-pipe-NAME"));
    // The prefix "/tmp/ostrel-pipe-" has 17 characters. With 90 more and the terminating zero that
    // makes 108, the size of sun_path on Linux; a name of 91 would need 109.
    static const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"NAME", true},
        {"a.b-c_1", true},
        {std::string(90, 'x'), true},
        {std::string(91, 'x'), false}, // the socket address would not hold it
        {"", false},
        {"a/b", false},
        {"a\\b", false},
        {"..", false},
        {"a..b", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        // The size is given so that "a\0b" reaches the check whole; taken as a C string it would
        // end at "a" and pass as valid.
        chars n(c.name.data(), c.name.size());
        EXPECT_EQ(is_valid_pipe_name(n), c.ok) << c.name;
        if (c.ok) continue;
        recorder r(dispatch::local());
        EXPECT_FALSE(r.listen(n)) << c.name;
        EXPECT_FALSE(r.connect(n)) << c.name;
        // Both refusals are reported during the calls themselves: no queue step runs between them
        // and this comparison.
        EXPECT_EQ(r.events, (std::vector<std::string>{"error " + std::to_string(UV_EINVAL),
                                                      "error " + std::to_string(UV_EINVAL)}));
        EXPECT_TRUE(r.is_dead()); // nothing was opened
    }
}

TEST(pipe_connection, listen_creates_the_pipe_and_writes_queue_in_order) {
    pipe_pair<recorder, recorder> p("order");
    struct stat st;
    ASSERT_EQ(stat(compose_pipe_name(chars(p.name.c_str())).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(p.client->events, std::vector<std::string>{"connect"});

    EXPECT_EQ(p.client->send(bytes_of("one,")), 4);
    EXPECT_EQ(p.client->send(bytes_of("two,")), 4); // queued behind the first
    EXPECT_EQ(p.client->send(bytes_of("three")), 5);
    // 4 + 4 + 5 = 13 bytes, however many reads they take.
    ASSERT_TRUE(step_until(p.d, [&] { return p.server()->received.size() == 13; }));
    EXPECT_EQ(p.server()->received, "one,two,three");
    // Completion is reported per send, so three sends give three calls even if the peer got the
    // bytes in one read.
    EXPECT_EQ(p.client->writes, 3);
}

TEST(pipe_connection, peer_end_of_stream_closes_without_an_error) {
    pipe_pair<recorder, recorder> p("eof");
    // The raw pointer stays good after the close because the listener's client list still holds
    // the connection.
    recorder* server = p.server();
    p.client->close();
    ASSERT_TRUE(step_until(p.d, [&] { return server->get_state() == pipe_connection::closed; }));
    // The accepted side records no "connect": that event belongs to the end that called connect.
    EXPECT_EQ(server->events, std::vector<std::string>{"close"});
    EXPECT_EQ(p.client->events, (std::vector<std::string>{"connect", "close"}));
}

TEST(pipe_connection, connect_to_a_missing_pipe_reports_and_closes) {
    dispatch* d = dispatch::local();
    handle<recorder> c(new recorder(d));
    std::string name = pipe_name("missing");
    unlink(compose_pipe_name(chars(name.c_str())).c_str());
    // True means that the attempt was started. That nobody listens there is learnt later, through
    // handle_error and then handle_close, so two events are awaited.
    ASSERT_TRUE(c->connect(chars(name.c_str())));
    ASSERT_TRUE(step_until(d, [&] { return c->events.size() == 2; }));
    EXPECT_EQ(c->events, (std::vector<std::string>{"error " + std::to_string(UV_ENOENT), "close"}));
    // There is no pipe_pair here to clean up, so the shared queue is emptied by hand.
    drain(d);
}

TEST(data_connection, frames_on_the_wire) {
    pipe_pair<recorder, frames> p("frames-out");
    EXPECT_TRUE(p.client->send_data(bytes_of("hi")));
    EXPECT_TRUE(p.client->send_data(bytes()));
    // A frame is a 4-byte length, high byte first, followed by its content: 4 + 2 for "hi" and 4 +
    // 0 for the empty message make 10.
    ASSERT_TRUE(step_until(p.d, [&] { return p.server()->received.size() == 10; }));
    EXPECT_EQ(p.server()->received, std::string("\0\0\0\2hi\0\0\0\0", 10));
    EXPECT_TRUE(p.client->sent);
    EXPECT_FALSE(p.client->output_pending);
}

TEST(data_connection, frames_are_cut_out_of_reads) {
    pipe_pair<frames, recorder> p("frames-in");
    frames* f = p.server();
    // The cuts fall inside the header as well as the body. In the second row the length 5 is
    // complete after the second read, which also brings "he"; "llo" then finishes the message.
    static const struct {
        std::vector<std::string> reads;
        std::vector<std::string> messages;
    } cases[] = {
        {{std::string("\0\0\0\2hi\0\0\0\3abc", 13)}, {"hi", "abc"}},        // two in one read
        {{std::string("\0\0", 2), std::string("\0\5he", 4), "llo"}, {"hello"}}, // one over three reads
        {{std::string("\0\0\0\0", 4)}, {""}},                                // empty, delivered at once
        {{std::string("\0\0\0\1x\0\0", 7), std::string("\0\1y", 3)}, {"x", "y"}},
    };
    // All rows go through the same connection, so a byte left over from one would spoil the next;
    // receiving must be false again between them.
    for (const auto& c : cases) {
        f->messages.clear();
        for (const auto& r : c.reads) f->arrive(r);
        EXPECT_EQ(f->messages, c.messages);
        EXPECT_FALSE(f->receiving);
    }
    // What the peer really sends arrives the same way.
    f->messages.clear();
    // This client is a plain recorder, so the headers are written out by hand: 4 + 3 + 4 + 1 = 12
    // bytes.
    EXPECT_EQ(p.client->send(bytes_of(std::string("\0\0\0\3abc\0\0\0\1z", 12))), 12);
    ASSERT_TRUE(step_until(p.d, [&] { return f->messages.size() == 2; }));
    EXPECT_EQ(f->messages, (std::vector<std::string>{"abc", "z"}));
}

TEST(data_connection, an_oversized_frame_closes_with_an_error) {
    pipe_pair<frames, recorder> p("frames-cap");
    frames* f = p.server();
    // The header alone is enough for the refusal: 0x10000001 is 268435457, and no content follows
    // it.
    f->arrive(std::string("\x10\0\0\1", 4)); // 256 MiB + 1
    EXPECT_EQ(f->errors, std::vector<int>{UV_EMSGSIZE});
    // The error is already recorded when arrive returns, while the close needs further steps of
    // the queue.
    ASSERT_TRUE(step_until(p.d, [&] { return f->closed; }));
    EXPECT_TRUE(f->messages.empty());
}
