// "@sys" sockets: TCP and Pipe streams between a listener and a client on
// the same loop, TTY over a pty the test opens, UDP between two sockets and
// name resolution of localhost. Every socket is on 127.0.0.1.
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include "sys_fixture.h"
// After the engine headers: the terminal headers define VMIN and friends.
#include <pty.h>

namespace xdomjs_test {
namespace {

// Helpers of the scripts: a listener with an accept pending and a client
// connected to it, and a reader of a stream to its end.
const char* const stream_helpers = R"(
globalThis.tcp_pair = async () => {
    const server = new sys.TCP();
    server.bind({ip: '127.0.0.1', port: 0});
    server.listen();
    const accepted = server.accept();
    const client = new sys.TCP();
    await client.connect(server.getsockname());
    return {server, client, conn: await accepted};
};
globalThis.read_all = async s => {
    let text = '', pieces = 0;
    for (;;) {
        const b = await s.read();
        if (b === undefined) return text;
        text += txt(b);
        ++pieces;
    }
};
// Turns of the loop: each resolution of a number goes through it.
globalThis.turns = async n => { for (let i = 0; i < n; ++i) await sys.dns.getaddrinfo('127.0.0.1'); };
globalThis.errno_of = f => { try { f(); return 'no throw'; } catch (e) { return e.errno ?? String(e); } };
)";

// Scripts here build on the helper globals. errno_of calls its function without awaiting it, so it
// sees only errors thrown at once: it returns their errno, or their text if they have none, or 'no
// throw'. Calls that fail through a rejected promise are awaited inside try instead.
class sys_streams : public sys_module {
protected:
    void SetUp() override {
        sys_module::SetUp();
        // Evaluated as global code, so that every script run later in this context finds the
        // helpers by name.
        JS_FreeValue(ctx, JS_Eval(ctx, stream_helpers, strlen(stream_helpers), "<helpers>", JS_EVAL_TYPE_GLOBAL));
    }
};

TEST_F(sys_streams, tcp_accepts_reads_and_writes_on_loopback) {
    // Binding to port 0 lets the system choose a free port, which getsockname then reports, so
    // tests never compete for a fixed one. The address the server side sees as its peer must be
    // the client's own. One accept is left pending on purpose: the next must throw UV_EBUSY at
    // once instead of queueing.
    EXPECT_EQ(run("const {server, client, conn} = await tcp_pair();"
                  " const peer = conn.getpeername(), mine = client.getsockname();"
                  " const same = peer.ip === mine.ip && peer.port === mine.port && peer.family === 2;"
                  " server.accept(); const busy = errno_of(() => server.accept());"
                  " server.close(); client.close(); conn.close();"
                  " return [same, busy === sys.Error.UV_EBUSY, conn instanceof sys.TCP].join()"),
              "true,true,true");
    // 100 bytes then the end: the bytes (maybe in pieces), then undefined;
    // a read of 10 takes at most 10.
    EXPECT_EQ(run("const {server, client, conn} = await tcp_pair(); server.close();"
                  " await client.write('x'.repeat(100)); client.close();"
                  " const first = await conn.read(10);"
                  " const rest = await read_all(conn); const end = await conn.read(); conn.close();"
                  " return [first.byteLength, first.byteLength + rest.length, end].join()"),
              "10,100,");
}

TEST_F(sys_streams, tcp_reads_one_at_a_time_and_close_ends_them) {
    // The write is not awaited: shutdown settles only after queued writes, so settled must be true
    // by the end. A read(1) is pending when the second read throws UV_EBUSY. The last read is
    // started and the connection closed without a turn of the loop between them, so it ends with
    // undefined although four bytes of 'short' were never read.
    EXPECT_EQ(run("const {server, client, conn} = await tcp_pair(); server.close();"
                  " let settled = false; client.write('short').then(() => settled = true); await null;"
                  " await client.shutdown();"
                  " const pending = conn.read(1);"
                  " const busy = errno_of(() => conn.read());"
                  " await pending; const last = conn.read(); conn.close(); client.close();"
                  " const ended = await last;"
                  " return [busy === sys.Error.UV_EBUSY, ended, settled].join()"),
              "true,,true");
    // Binding and closing a socket first yields a port that nothing listens on, so the connection
    // is refused. That error arrives by rejection, which is why connect is awaited inside the try.
    EXPECT_EQ(run("const t = new sys.TCP(); t.bind({ip: '127.0.0.1', port: 0}); const a = t.getsockname(); t.close();"
                  " const c = new sys.TCP(); try { await c.connect(a); return 'connected' }"
                  " catch (e) { return e.errno === sys.Error.UV_ECONNREFUSED } finally { c.close() }"),
              "true");
    // connect takes numeric addresses only. A host name is not looked up but refused at once with
    // UV_EAFNOSUPPORT, which is why errno_of can catch it.
    EXPECT_EQ(run("return errno_of(() => new sys.TCP().connect({ip: 'localhost', port: 1}))"
                  " === sys.Error.UV_EAFNOSUPPORT"),
              "true");
}

// Connections that come while no accept is pending wait for the next ones.
TEST_F(sys_streams, tcp_connections_wait_for_the_next_accept) {
    // Both clients connect while no accept is pending, and the three turns let the loop notice
    // them before the first accept is made. Ports are compared as sorted lists, so the order in
    // which connections are handed out is left open. The clients' ports are read before their
    // sockets are closed.
    EXPECT_EQ(run("const server = new sys.TCP(); server.bind({ip: '127.0.0.1', port: 0}); server.listen(4);"
                  " const clients = [new sys.TCP(), new sys.TCP()];"
                  " for (const c of clients) await c.connect(server.getsockname());"
                  " await turns(3);"
                  " const ports = [];"
                  " for (let i = 0; i < 2; ++i) { const s = await server.accept(); ports.push(s.getpeername().port); s.close(); }"
                  " const want = clients.map(c => c.getsockname().port);"
                  " clients.forEach(c => c.close()); server.close();"
                  " return ports.sort().join() === want.sort().join()"),
              "true");
}

// The length limit is tested just past its edge: 103 characters after the five of "/tmp/" make
// 108, and the ending zero no longer fits in the 108 bytes Linux has for a socket path. 600 is far
// beyond it. bind throws at once, while connect is awaited to catch its error either way.
TEST_F(sys_streams, pipes_bind_names_in_the_pipe_folder_and_exchange_bytes) {
    // The process id in the name keeps test runs going on at the same time from binding the same
    // path.
    std::string name = "x-ostrel-" + std::to_string(getpid()) + "-" + std::to_string(rand() % 100000);
    // bind and connect take the same bare name and both place it in /tmp, as the full path from
    // getsockname shows. The bytes 104 and 105 are the letters of hi. The client closes after
    // writing, which is what lets read_all come to its end.
    EXPECT_EQ(run("const name = '" + name + "';"
                  " const server = new sys.Pipe(); server.bind(name); server.listen();"
                  " const accepted = server.accept();"
                  " const client = new sys.Pipe(); await client.connect(name);"
                  " const conn = await accepted;"
                  " await client.write(new Uint8Array([104, 105])); client.close();"
                  " const got = await read_all(conn); conn.close();"
                  " const where = server.getsockname(); server.close();"
                  " return [where, got].join()"),
              "/tmp/" + name + ",hi");
    // Too long for a socket address: refused, never cut to another name.
    EXPECT_EQ(run("const p = new sys.Pipe();"
                  " const r = [errno_of(() => p.bind('y'.repeat(103))), errno_of(() => p.bind('y'.repeat(600)))];"
                  " let c; try { await p.connect('z'.repeat(600)) } catch (e) { c = e.errno }"
                  " p.close(); return r.concat(c).every(e => e === sys.Error.UV_ENAMETOOLONG)"),
              "true");
}

TEST_F(sys_streams, tty_over_a_pty_and_not_over_a_file) {
    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_col = 91;
    ws.ws_row = 33;
    // The size given to openpty is what getWinSize must report later, so 91 by 33 is chosen to be
    // unlike a usual default. A failure stops the test here, before the two descriptors are used.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    std::string fd = std::to_string(slave);
    // The terminal goes back to normal mode before it is closed. isatty is asked after t.close()
    // and still says true, so closing the TTY object leaves the test's own descriptor open, and
    // the test has to close it below.
    EXPECT_EQ(run("const t = new sys.TTY(" + fd + ", false); const s = t.getWinSize();"
                  " t.setMode(sys.TTY.MODE_RAW); t.setMode(sys.TTY.MODE_NORMAL); t.close();"
                  " return [s.width, s.height, sys.isatty(" + fd + "), sys.TTY.MODE_RAW].join()"),
              "91,33,true,1");
    close(slave);
    close(master);
    // A regular file is a valid descriptor but no terminal, so the constructor must throw instead
    // of returning an object that cannot work.
    int file = open(at("plain").c_str(), O_CREAT | O_RDWR, 0600);
    std::string ffd = std::to_string(file);
    EXPECT_EQ(run("try { new sys.TTY(" + ffd + ", true) } catch (e) { return [e.name, e.message, sys.isatty(" +
                  ffd + ")].join() }"),
              "InternalError,couldn't initialize TTY handle,false");
    close(file);
}

TEST_F(sys_streams, udp_sends_and_receives_datagrams) {
    // As with streams, one recv may be pending and a second throws UV_EBUSY. Text and typed arrays
    // can be sent, but a bare ArrayBuffer is a TypeError. Closing the socket settles a pending
    // recv instead of rejecting it: the result still has a data key, with the value undefined. The
    // empty fields in the expected text are the null prototype of the datagram and that undefined
    // data.
    EXPECT_EQ(run("const r = new sys.UDP(), s = new sys.UDP();"
                  " r.bind({ip: '127.0.0.1', port: 0}); s.bind({ip: '127.0.0.1', port: 0});"
                  " const to = r.getsockname(), got = r.recv();"
                  " const busy = errno_of(() => r.recv());"
                  " await s.send('hi', to); const d = await got;"
                  " const refused = (() => { try { s.send(new ArrayBuffer(2), to) } catch (e) { return e instanceof TypeError } })();"
                  " const next = r.recv(); await s.send(new Uint8Array([1, 2, 3]), to); const e = await next;"
                  " const from = s.getsockname().port, last = r.recv(); r.close(); const closed = await last; s.close();"
                  " return [d.data.byteLength, d.flags, d.addr.port === from, Object.getPrototypeOf(d),"
                  "   busy === sys.Error.UV_EBUSY, refused, e.data.byteLength, closed.data, 'data' in closed,"
                  "   sys.UDP.REUSEADDR].join()"),
              "2,0,true,,true,true,3,,true,4");
}

TEST_F(sys_streams, names_resolve_for_localhost_and_numbers_only) {
    // The family option must hold for each entry returned, not just the first. Asking for the
    // canonical name puts it on the first entry. A numeric address with service '80' comes back
    // with port 80, and socktype 1 limits the answer to stream sockets, so the first entry is
    // known.
    EXPECT_EQ(run("const v4 = await sys.dns.getaddrinfo('localhost', {family: sys.AF_INET});"
                  " const named = await sys.dns.getaddrinfo('localhost', {flags: sys.dns.AI_CANONNAME});"
                  " const num = await sys.dns.getaddrinfo('127.0.0.1', {service: '80', socktype: 1});"
                  " return [v4.length > 0, v4.every(e => e.addr.family === 2), typeof named[0].canonname,"
                  "   num[0].addr.ip, num[0].addr.port, num[0].socktype].join()"),
              "true,true,string,127.0.0.1,80,1");
    // A name that is no number, with numbers only asked for: no query leaves the machine.
    EXPECT_EQ(run("try { await sys.dns.getaddrinfo('no-such-host', {flags: sys.dns.AI_NUMERICHOST}); return 'resolved' }"
                  " catch (e) { return e.errno === sys.Error.UV_EAI_NONAME }"),
              "true");
    // These are the numbers glibc gives the flags. Scripts may combine them with the or operator,
    // so each has to be the real bit.
    EXPECT_EQ(run("const d = sys.dns; return [d.AI_V4MAPPED, d.AI_ALL, d.AI_ADDRCONFIG, d.AI_NUMERICSERV].join()"),
              "8,16,32,1024");
}

// The sample's echo server answers its client and the child's listing is
// read through a pipe.
TEST_F(sys_streams, the_echo_sample_talks_and_lists) {
    // The macro is a string literal, joined to the rest of the path at compile time.
    std::string path = OSTREL_SAMPLES_DIR "/sys/echo.js";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    // The sample logs what it did; the test keeps the lines.
    const char* app = "globalThis.lines = []; console.log = t => lines.push(t);"
                      " new Promise(quit => globalThis.application = {run() {}, quit})";
    // This must run before the sample, which logs through console.log and ends through
    // application. The last expression is a promise whose resolve function becomes
    // application.quit, so the value kept in quit settles with whatever the sample passes to it.
    JSValue quit = JS_Eval(ctx, app, strlen(app), "app.js", JS_EVAL_TYPE_GLOBAL);
    // Evaluated as a module, so the result is a promise for the end of its top-level code,
    // separate from the promise for quitting.
    JSValue done = JS_Eval(ctx, script.c_str(), script.size(), "echo.js", JS_EVAL_TYPE_MODULE);
    ASSERT_FALSE(JS_IsException(done));
    EXPECT_EQ(settle(ctx, done), "undefined");
    // The sample has to end by calling quit with 0. The lines are read only after both promises
    // have settled, when the log is complete.
    EXPECT_EQ(settle(ctx, quit), "0");
    std::string lines = run("return lines.join('\\n')");
    EXPECT_NE(lines.find("echoed: hello over loopback"), std::string::npos) << lines;
    EXPECT_NE(lines.find("exit status 0"), std::string::npos) << lines;
}

// Runs the body with the loop waiting for its events, as the heartbeat
// would, woken at least every 5 ms; at most 60 s.
std::string run_waiting(JSContext* ctx, const std::string& body) {
    // The async wrapper allows await and return in the body. Both outcomes become a fulfilled
    // string, so an error in the body shows up as text starting with 'reject' and fails a
    // comparison with "ok".
    std::string src = "(async () => {" + body + "})().then(v => String(v), e => 'reject ' + String(e))";
    JSValue p = JS_Eval(ctx, src.c_str(), src.size(), "<figures>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(p)) return "throw";
    uv_loop_t* loop = tjs_get_loop();
    uv_timer_t tick;
    uv_timer_init(loop, &tick);
    // UV_RUN_ONCE blocks until something happens. This repeating timer, whose callback does
    // nothing, ends the block every 5 ms, so the deadline is checked even when no socket or child
    // reports anything.
    uv_timer_start(&tick, [](uv_timer_t*) {}, 5, 5);
    JSContext* job_ctx = nullptr;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        // Promise callbacks run only here, not inside uv_run. They are drained before the state is
        // checked, because a finished read or write may need several jobs in a row before the
        // body's own promise settles.
        while (JS_ExecutePendingJob(JS_GetRuntime(ctx), &job_ctx) > 0) {}
        if (JS_PromiseState(ctx, p) != JS_PROMISE_PENDING) break;
        uv_run(loop, UV_RUN_ONCE);
    }
    uv_close(reinterpret_cast<uv_handle_t*>(&tick), nullptr);
    // tick lives on this stack frame, and uv_close only marks it. One more turn lets the loop
    // finish the closing, without which it would keep a pointer into a frame that is gone.
    uv_run(loop, UV_RUN_NOWAIT);
    // Taking a second reference before dropping the first keeps the promise alive throughout and
    // leaves one reference to pass on.
    JSValue promise = JS_DupValue(ctx, p);
    JS_FreeValue(ctx, p);
    return settle(ctx, promise);
}

// Figures: printed, not held to limits. SYS_FIGURES_MB sets the size of the
// TCP transfer (8 MB by default, so that the suite stays quick).
TEST_F(sys_streams, costs) {
    using clock = std::chrono::steady_clock;
    long mb = getenv("SYS_FIGURES_MB") ? std::atol(getenv("SYS_FIGURES_MB")) : 8;
    // Measures wall time around a whole run, starting and closing the timer included. A body that
    // does not return 'ok' fails the test but still yields a time, so the other figures are taken
    // as well.
    auto seconds = [&](const std::string& body) {
        auto t0 = clock::now();
        EXPECT_EQ(run_waiting(ctx, body), "ok") << body;
        return std::chrono::duration<double>(clock::now() - t0).count();
    };
    // Writer and reader run side by side. Awaiting all writes before the first read would stall
    // once the socket buffers were full. The total is a whole number of chunks: 8 MB is 8388608
    // bytes, or 128 chunks of 65536, so the count can match exactly. On a mismatch the body
    // returns the number of bytes received.
    double tcp = seconds("const {server, client, conn} = await tcp_pair(); server.close();"
                         " const chunk = new Uint8Array(65536), total = " + std::to_string(mb << 20) + ";"
                         " const writer = (async () => { for (let n = 0; n < total; n += chunk.length)"
                         "   await client.write(chunk); client.close(); })();"
                         " let n = 0; for (;;) { const b = await conn.read(); if (!b) break; n += b.byteLength; }"
                         " await writer; conn.close(); return n === total ? 'ok' : n");
    const int spawns = 20, trips = 2000;
    // Children run one after another, so the time divided by their number is the cost of one spawn
    // and its wait.
    double spawn = seconds("for (let i = 0; i < " + std::to_string(spawns) + "; ++i)"
                           " await sys.spawn('true').wait(); return 'ok'");
    // Each recv is posted before the matching send, and one datagram is under way at a time.
    // Nothing is sent again, so a lost datagram would leave the body waiting until the 60 s
    // deadline.
    double udp = seconds("const a = new sys.UDP(), b = new sys.UDP();"
                         " a.bind({ip: '127.0.0.1', port: 0}); b.bind({ip: '127.0.0.1', port: 0});"
                         " const to_b = b.getsockname(), to_a = a.getsockname(), ping = new Uint8Array(32);"
                         " for (let i = 0; i < " + std::to_string(trips) + "; ++i) {"
                         "   const got = b.recv(); await a.send(ping, to_b); await got;"
                         "   const back = a.recv(); await b.send(ping, to_a); await back; }"
                         " a.close(); b.close(); return 'ok'");
    // Seconds become microseconds per operation: 0.5 s for 2000 round trips would print as 250 us.
    // A megabyte here is 2^20 bytes, as in the shift above.
    std::printf("TCP loopback %ld MB: %.0f MB/s; spawn and wait of true: %.0f us; UDP round trip: %.1f us\n", mb,
                mb / tcp, spawn * 1e6 / spawns, udp * 1e6 / trips);
}

} // namespace
} // namespace xdomjs_test
