#include "tool/async/dispatch.h"
#include <uv.h>
#include <atomic>
#include <exception>
#include <memory>
#include <utility>
#include "tool/async/guarded.h"
#include "tool/async/view_hooks.h"
#include "tool/debug.h"

namespace tool::async {

class func_block : public resource {
public:
    explicit func_block(std::function<void()> f) : fn(std::move(f)) {}
    std::function<void()> fn;
    uv_sem_t* waiter = nullptr; // the poster's semaphore; null when it does not wait
};

namespace {

// Each thread's queue. note: the slot holds no reference.
thread_local dispatch* current = nullptr;

std::atomic<const view_hooks*> hooks{nullptr};

// One step never runs the loop more often, so a busy loop cannot hold the main thread.
constexpr int max_loop_runs = 16;

} // namespace

void set_view_hooks(const view_hooks* h) { hooks.store(h, std::memory_order_release); }

void run_guarded(const std::function<void()>& f, const char* what) {
    try {
        f();
    } catch (const std::exception& e) {
        debug_printf(0, 1, "%s threw: %s\n", what, e.what());
    } catch (...) {
        debug_printf(0, 1, "%s threw\n", what);
    }
}

dispatch* dispatch::create() {
    if (!current) current = new dispatch();
    return current;
}

dispatch::dispatch() : loop(new uv_loop_t) {
    uv_loop_init(loop);
    loop->data = this;
}

dispatch::~dispatch() {
    // Entities still listed outlive their queue; they must not reach it any more.
    while (root.next_item() != &root) {
        entity* e = root.next_item();
        e->unlink();
        e->dispatcher = nullptr;
    }
    // Posters that still wait are woken although their function never ran.
    for (auto& b : posted)
        if (uv_sem_t* s = std::exchange(b->waiter, nullptr)) uv_sem_post(s);
}

void dispatch::exec(std::function<void()> f, waiting w) {
    if (w == waiting::yes && current == this) {
        run_guarded(f, "a posted function");
        return;
    }
    handle<func_block> b(new func_block(std::move(f)));
    if (w == waiting::no) {
        critical_section cs(guard);
        posted.push(b);
        start_timer();
        return;
    }
    uv_sem_t sem;
    uv_sem_init(&sem, 0);
    b->waiter = &sem;
    {
        critical_section cs(guard);
        posted.push(b);
    }
    start_timer();
    uv_sem_wait(&sem);
    uv_sem_destroy(&sem);
}

void dispatch::run_block(func_block* b) {
    run_guarded(b->fn, "a posted function");
    // The poster may destroy its semaphore as soon as it is posted.
    if (uv_sem_t* s = std::exchange(b->waiter, nullptr)) uv_sem_post(s);
}

bool dispatch::run_posted() {
    ++depth;
    {
        array<handle<func_block>> taken;
        {
            critical_section cs(guard);
            taken.take(posted);
        }
        for (auto& b : taken) run_block(b);
    }
    if (loop) // null once stopped
        for (int i = 0; i < max_loop_runs; ++i)
            if (!uv_run(loop, UV_RUN_NOWAIT)) break;
    delete_closed_entities();
    if (--depth > 0) return is_alive();
    // A stop or the last release that came during the step happens now.
    if (stop_pending && shut_down()) return false;
    if (release_pending && !finalizing) {
        finalize();
        return false;
    }
    return is_alive();
}

namespace {
struct pool_work {
    uv_work_t req;
    std::function<void()> work, done;
};
} // namespace

bool dispatch::queue_work(std::function<void()> work, std::function<void()> done) {
    if (!loop) return false;
    auto* w = new pool_work{{}, std::move(work), std::move(done)};
    w->req.data = w;
    int rc = uv_queue_work(
        loop, &w->req, [](uv_work_t* r) { static_cast<pool_work*>(r->data)->work(); },
        [](uv_work_t* r, int) {
            std::unique_ptr<pool_work> w(static_cast<pool_work*>(r->data));
            run_guarded(w->done, "the end of a pool work");
        });
    if (rc == 0) return true;
    delete w;
    return false;
}

void dispatch::run_once() {
    if (run_posted()) start_timer();
}

bool dispatch::is_alive() {
    if (loop && uv_loop_alive(loop)) return true;
    critical_section cs(guard);
    return posted.size() > 0;
}

void (*dispatch::wake_main_loop)() = nullptr;

void dispatch::start_timer() {
    if (wake_main_loop) wake_main_loop();
    const view_hooks* h = hooks.load(std::memory_order_acquire);
    if (!h) return;
    html::view* v = h->start_timer_target();
    if (!v) return;
    while (html::view* o = h->owner(v)) v = o;
    h->request_idle(v);
}

void dispatch::stop() { shut_down(); }

bool dispatch::shut_down() {
    if (!loop) return false; // stopped already
    if (depth > 0) {         // inside a step: libuv is still on the stack
        stop_pending = true;
        return false;
    }
    ++depth;
    run_posted();
    stop_timer();
    each([](entity* e) {
        if (e->is_live()) e->stop();
    });
    run_posted(); // lets the closes complete
    uv_stop(loop);
    run_posted();
    // The loop is closed even when nothing is left on it: closing frees its
    // descriptors. A busy loop gets a few more runs to finish its closes.
    for (int attempt = 0; attempt < max_loop_runs; ++attempt) {
        int r = uv_loop_close(loop);
        if (r == 0) {
            delete loop;
            loop = nullptr;
            break;
        }
        if (r != UV_EBUSY) break;
        uv_run(loop, UV_RUN_NOWAIT);
        uv_sleep(20);
    }
    delete_closed_entities();
    --depth;
    stop_pending = false;
    if (!release_pending || finalizing) return false;
    finalize(); // the last reference went during the shutdown
    return true;
}

void dispatch::final_release() {
    if (current == this) current = nullptr;
    stop();
    // note: a loop that stayed busy is left allocated: handles still point into it.
}

void dispatch::finalize() {
    if (finalizing) return; // a reference taken and dropped while it shuts down
    if (depth > 0) {        // the step or shutdown under way finishes the release
        release_pending = true;
        return;
    }
    finalizing = true;
    resource::finalize();
}

void dispatch::delete_closed_entities() {
    for (entity* e = root.next_item(); e != &root;) {
        entity* next = e->next_item();
        if (e->is_dead()) {
            if (e->is_referenced()) {
                e->unlink(); // its last release deletes it
                e->dispatcher = nullptr;
            } else
                delete e;
        }
        e = next;
    }
}

} // namespace tool::async
