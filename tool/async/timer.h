#pragma once
// tool::async::timer: a one-shot timer on a task queue. It is live until it
// fires or is stopped; either closes its libuv handle, and it is dead (and
// reaped) once the close has completed.
#include <functional>
#include "tool/async/entity.h"
#include "tool/weak.h"

struct uv_timer_s;
struct uv_handle_s;

namespace tool::async {

class timer : public entity, public weakable {
public:
    // Registers on `d`, wakes the main thread and starts counting `ms`
    // milliseconds; then `callback` runs once on the queue's thread.
    timer(dispatch* d, unsigned ms, std::function<void()> callback);
    ~timer() override;

    void stop() override;
    bool is_live() const override;
    bool is_dead() const override { return closed; }

private:
    uv_timer_s* handle();
    const uv_timer_s* handle() const;
    static void fired(uv_timer_s* h);
    static void closed_cb(uv_handle_s* h);
    void close();

    alignas(8) unsigned char storage[160]; // a uv_timer_t
    std::function<void()> callback;
    bool closing = false;
    bool closed = false;
};

} // namespace tool::async
