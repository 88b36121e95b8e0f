/*
 * Starts a child process through libuv and turns what it writes into text notifications. exec
 * spawns the child and starts reading both output pipes; on_read hands each block to deliver,
 * which keeps a split UTF-8 character back, and the handlers decode the rest. Whichever ending
 * comes first, a failed start, exit_cb, close or stop, sets `exited` and fixes the status that
 * later ones leave alone. Handles close asynchronously, and close_cb reports that status through
 * on_exit once the last of the four is gone.
 */
#include "tool/async/process.h"
#include <sys/wait.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace tool {

namespace {

// Bytes at the end of `data` that begin a UTF-8 character not yet complete.
size_t incomplete_tail(chars data) {
    // For data ending in E2 82 the loop passes 82, finds that E2 needs three bytes but has two,
    // and returns 2; with AC after them it returns 0.
    size_t n = data.length;
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char c = (unsigned char)data[n - back];
        if ((c & 0xC0) == 0x80) continue; // a continuation byte: look further back
        size_t need = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

ustring decode(chars data) { return ustring(bytes(reinterpret_cast<const unsigned char*>(data.start), data.length)); }

inline uv_handle_t* as_handle(void* h) { return static_cast<uv_handle_t*>(h); }

} // namespace

void reap_later(int pid) {
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

process::process(async::dispatch* d) : async::entity(d) { uv_disable_stdio_inheritance(); }

process::~process() = default;

bool process::is_live() const {
    for (const void* h : {(const void*)&proc, (const void*)&out.pipe, (const void*)&err.pipe, (const void*)&in})
        if (uv_is_active(static_cast<const uv_handle_t*>(h))) return true;
    return false;
}

bool process::exec(const ustring& program, slice<ustring> args, bool detached) {
    if (started) return false;
    // Set before anything can fail, so a failed start uses the object up too.
    started = true;
    args8.push(string(program));
    for (const ustring& a : args) args8.push(string(a));
    // Pointers are taken only after the last push to args8, whose growth could move the strings.
    for (string& a : args8) argv.push(const_cast<char*>(a.c_str()));
    argv.push(nullptr);

    uv_loop_t* l = loop();
    for (uv_pipe_t* p : {&out.pipe, &err.pipe, &in}) {
        uv_pipe_init(l, p, 0);
        // A handle's data doubles as its open mark: close_handle skips a handle whose data is
        // null, and close_cb clears it.
        p->data = this;
    }
    uv_stdio_container_t stdio[3];
    stdio[0].flags = uv_stdio_flags(UV_CREATE_PIPE | UV_READABLE_PIPE);
    stdio[0].data.stream = reinterpret_cast<uv_stream_t*>(&in);
    stdio[1].flags = uv_stdio_flags(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
    stdio[1].data.stream = reinterpret_cast<uv_stream_t*>(&out.pipe);
    stdio[2].flags = uv_stdio_flags(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
    stdio[2].data.stream = reinterpret_cast<uv_stream_t*>(&err.pipe);

    uv_process_options_t options{};
    options.file = args8[0].c_str();
    options.args = argv.head();
    options.exit_cb = exit_cb;
    options.flags = UV_PROCESS_WINDOWS_HIDE | (detached ? UV_PROCESS_DETACHED : 0);
    options.stdio_count = 3;
    options.stdio = stdio;
    int rc = uv_spawn(l, &proc, &options);
    // Needed after a failed spawn as well: with null data close_handle would skip this handle and
    // open_handles would stop at 1.
    proc.data = this;
    open_handles = 4; // the three pipes and the process handle, which uv_spawn sets up even when it fails
    if (rc == 0) rc = uv_read_start(reinterpret_cast<uv_stream_t*>(&out.pipe), on_alloc, on_read);
    if (rc == 0) rc = uv_read_start(reinterpret_cast<uv_stream_t*>(&err.pipe), on_alloc, on_read);
    if (rc != 0) {
        if (uv_is_active(as_handle(&proc))) uv_process_kill(&proc, SIGKILL);
        // Recorded before close, which would otherwise put UV_ECANCELED in place of the real
        // error. on_exit still follows from the loop although exec returns false.
        exit_status = rc;
        exited = true;
        close();
        return false;
    }
    return true;
}

bool process::send(wchars text) {
    // One write at a time: a filled send_buffer means that write_cb has not run yet.
    if (!send_buffer.is_empty() || !uv_is_writable(reinterpret_cast<uv_stream_t*>(&in))) return false;
    string u8(text);
    if (u8.is_empty()) return false;
    // libuv does not copy the bytes, so they stay in a member until write_cb; `u8` is gone when
    // send returns.
    send_buffer = bytes(reinterpret_cast<const unsigned char*>(u8.c_str()), u8.length());
    uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(send_buffer.head()), unsigned(send_buffer.size()));
    write_req.data = this;
    if (uv_write(&write_req, reinterpret_cast<uv_stream_t*>(&in), &buf, 1, write_cb) != 0) {
        // write_cb does not run for a write that failed to start, and a buffer left filled would
        // block later sends.
        send_buffer.clear();
        return false;
    }
    return true;
}

void process::close_handle(uv_handle_t* h) {
    if (h->data && !uv_is_closing(h)) uv_close(h, close_cb);
}

bool process::close() {
    if (!exited) {
        exited = true;
        exit_status = UV_ECANCELED;
    }
    // An active handle means the loop has not yet waited for the child.
    if (uv_is_active(as_handle(&proc)) && !uv_is_closing(as_handle(&proc)) && proc.pid > 0) reap_later(proc.pid);
    for (uv_handle_t* h : {as_handle(&out.pipe), as_handle(&err.pipe), as_handle(&in), as_handle(&proc)})
        close_handle(h);
    return is_live();
}

void process::stop() {
    if (!uv_is_active(as_handle(&proc))) {
        close();
        return;
    }
    if (!exited) {
        uv_process_kill(&proc, SIGKILL);
        exited = true;
        exit_status = -SIGKILL;
    }
    // The process handle stays open until libuv has waited for the killed
    // child (exit_cb closes it): closed now, the child would stay a zombie.
    for (uv_handle_t* h : {as_handle(&out.pipe), as_handle(&err.pipe), as_handle(&in)}) close_handle(h);
}

void process::exit_cb(uv_process_t* p, int64_t exit_status, int term_signal) {
    auto* self = static_cast<process*>(p->data);
    if (!self->exited) {
        self->exited = true;
        // A child ended by a signal has failed, whatever its exit code says.
        self->exit_status = term_signal ? -term_signal : int(exit_status);
    }
    // Output still in the pipes is read to its end before they close.
    self->close_handle(as_handle(&self->proc));
    // stdout and stderr close in on_read at their end, so a grandchild holding them open delays
    // on_exit.
    self->close_handle(as_handle(&self->in));
}

void process::write_cb(uv_write_t* req, int status) {
    auto* self = static_cast<process*>(req->data);
    // Cleared first, so that on_sent may call send again.
    self->send_buffer.clear();
    self->on_sent(status);
}

void process::close_cb(uv_handle_t* h) {
    auto* self = static_cast<process*>(h->data);
    h->data = nullptr;
    if (--self->open_handles == 0 && !self->reported) {
        self->reported = true;
        self->on_exit(self->exit_status);
    }
}

void process::on_alloc(uv_handle_t* h, size_t suggested, uv_buf_t* buf) {
    auto* self = static_cast<process*>(h->data);
    output& o = h == as_handle(&self->out.pipe) ? self->out : self->err;
    o.buffer.size((long long)suggested);
    *buf = uv_buf_init(reinterpret_cast<char*>(o.buffer.head()), unsigned(suggested));
}

void process::on_read(uv_stream_t* s, ssize_t nread, const uv_buf_t* buf) {
    auto* self = static_cast<process*>(s->data);
    bool is_out = s == reinterpret_cast<uv_stream_t*>(&self->out.pipe);
    output& o = is_out ? self->out : self->err;
    // A count of zero means nothing to read just now, not the end; only the buffer is emptied.
    if (nread > 0) {
        self->deliver(o, chars(buf->base, size_t(nread)), is_out);
    } else if (nread < 0) {
        // End of output, or an error: pass on what is held, then close.
        if (o.partial_length) {
            // Sent straight to the handler, since deliver would hold the same bytes back again.
            chars rest(reinterpret_cast<const char*>(o.partial), o.partial_length);
            o.partial_length = 0;
            if (is_out) self->handle_stdout(rest);
            else self->handle_stderr(rest);
        }
        self->close_handle(as_handle(s));
    }
    o.buffer.size(0);
}

// Joins a character split between two reads: its first bytes wait for the rest.
void process::deliver(output& o, chars data, bool to_stdout) {
    // Lives to the end of the function because `data` may point into it.
    string joined;
    if (o.partial_length) {
        joined = chars(reinterpret_cast<const char*>(o.partial), o.partial_length);
        joined += data;
        data = joined.chars();
        o.partial_length = 0;
    }
    size_t tail = incomplete_tail(data);
    if (tail) {
        std::memcpy(o.partial, data.start + data.length - tail, tail);
        o.partial_length = unsigned(tail);
        data = data.sub(0, data.length - tail);
    }
    if (data.is_empty()) return;
    if (to_stdout) handle_stdout(data);
    else handle_stderr(data);
}

// The decoded text is a temporary, so an override must copy what it keeps beyond the call.
void process::handle_stdout(chars data) { on_stdout(decode(data).chars()); }
void process::handle_stderr(chars data) { on_stderr(decode(data).chars()); }

} // namespace tool
