#pragma once
// tool::process: a child process with pipes for its standard input, output and
// error, living as an entity on the calling thread's task queue. Derived
// classes override the notifications; the base versions do nothing.
#include <uv.h>
#include "tool/array.h"
#include "tool/async/dispatch.h"
#include "tool/string.h"

namespace tool {

// Once its handle is closed the loop no longer waits for a child; one that is
// still running is waited for by a thread of its own, so that it never stays
// behind as a zombie.
void reap_later(int pid);

class process : public async::entity {
public:
    explicit process(async::dispatch* d);
    ~process() override;

    // Runs `program` (looked up on PATH) with the arguments; the child inherits
    // the environment and the working folder. True when the child runs and its
    // output is being read. A process object runs one child only.
    bool exec(const ustring& program, slice<ustring> args, bool detached = false);
    // Writes the text (as UTF-8) to the child's standard input; false while an
    // earlier send is pending or when the write cannot start.
    bool send(wchars text);
    // Closes the pipes and the process handle without ending the child (which
    // is still waited for when it exits); answers is_live.
    bool close();

    // Kills the child (SIGKILL) and closes the handles.
    void stop() override;
    bool is_live() const override;
    // Its handles are closed. One not yet started stays listed while it is
    // referenced, so that it can still start on its task queue.
    bool is_dead() const override { return open_handles == 0 && (started || !is_referenced()); }

    // Output arrives in order, each piece whole UTF-8 characters.
    virtual void on_stdout(wchars text) {}
    virtual void on_stderr(wchars text) {}
    virtual void on_sent(int status) {}
    // Runs once, after the output has been delivered and the handles closed:
    // the exit code; the negated signal number for a child ended by a signal;
    // libuv's negative error when the child could not be started;
    // UV_ECANCELED when the process was closed before its exit was seen.
    virtual void on_exit(int status) {}

    void handle_stdout(chars data);
    void handle_stderr(chars data);

private:
    struct output {
        uv_pipe_t pipe{};
        array<unsigned char> buffer;
        unsigned char partial[4]; // an incomplete UTF-8 character held for the next read
        unsigned partial_length = 0;
    };
    void deliver(output& o, chars data, bool to_stdout);
    void close_handle(uv_handle_t* h);

    static void exit_cb(uv_process_t* p, int64_t exit_status, int term_signal);
    static void write_cb(uv_write_t* req, int status);
    static void close_cb(uv_handle_t* h);
    static void on_alloc(uv_handle_t* h, size_t suggested, uv_buf_t* buf);
    static void on_read(uv_stream_t* s, ssize_t nread, const uv_buf_t* buf);

    uv_process_t proc{};
    array<string> args8;
    array<char*> argv;
    output out, err;
    uv_pipe_t in{};
    uv_write_t write_req{};
    int open_handles = 0;
    bool started = false;
    bool exited = false;
    bool reported = false;
    int exit_status = 0;
    array<unsigned char> send_buffer;
};

} // namespace tool
