#pragma once
// tool::async::dispatch: the task queue of one thread. It owns a libuv loop, the
// list of entities whose handles live on that loop, and a queue of functions
// that any thread may post. Nothing blocks: the owning thread drives the queue
// by calling run_posted, which runs the posted functions, polls the loop in
// no-wait mode and reaps dead entities.
//
// Locks: the queue's mutex guards only the posted queue. Posting without
// waiting wakes the main thread while it still holds that mutex, so the order
// is the queue's mutex, then the view registry's lock (taken and released),
// then the woken view's own mutex.
#include <functional>
#include "tool/array.h"
#include "tool/async/entity.h"
#include "tool/mutex.h"

struct uv_loop_s;

namespace tool::async {

class func_block; // one posted function and the semaphore its poster waits on

enum class waiting : bool { no, yes };

class dispatch : public resource {
public:
    // The calling thread's queue, built on its first call; no reference is
    // added: holders keep tool::handles to it.
    static dispatch* create();
    static dispatch* local() { return create(); }

    // Queues `f` to run on the owning thread, from any thread. With waiting::yes
    // it returns only after `f` has run; called on the owning thread itself it
    // runs `f` at once, since the step that would run it is the caller's own.
    void exec(std::function<void()> f, waiting w = waiting::no);

    // The step, on the owning thread: runs the functions posted before it began
    // (later ones wait for the next step), runs the loop at most 16 times without
    // blocking, reaps dead entities. Answers whether work is pending (false once
    // the dispatch is gone: its last release came during the step). A function
    // that throws is reported to the debug output and the step goes on.
    bool run_posted();
    // Runs `work` on libuv's worker pool, then `done` on the owning thread as
    // the loop is stepped; from the owning thread. False, with neither run,
    // once the loop is gone.
    bool queue_work(std::function<void()> work, std::function<void()> done);
    // run_posted, then a wake-up when work is pending.
    void run_once();
    // The loop has active handles or requests, or functions are queued.
    bool is_alive();

    // Wake the main thread through the idle timer of a view; any thread. They
    // do not depend on the dispatch they are called on.
    // Ends the wait of the application loop, so that work posted from another
    // thread runs at its next turn; installed by the loop, any thread.
    static void (*wake_main_loop)();

    void start() { start_timer(); }
    void start_timer();
    void stop_timer() {}

    // Shuts down on the owning thread: stops every live entity, lets the closes
    // complete, closes the loop, reaps. Called from a posted function or a
    // callback of a step, it happens once that step is over: the loop is never
    // closed under libuv's feet.
    void stop();
    // Leaves the thread's slot and stops; the dispatch is then destroyed.
    void final_release() override;
    // The last release during a step or a shutdown waits until it is over.
    void finalize() override;

    // Calls `f` for every registered entity, newest first; `f` must not unlink
    // or delete the entity it is given.
    template <typename F> void each(F&& f) {
        for (entity* e = root.next_item(); e != &root;) {
            entity* next = e->next_item();
            f(e);
            e = next;
        }
    }
    // The first entity, newest first, that `pred` accepts, or null.
    template <typename P> entity* find(P&& pred) {
        for (entity* e = root.next_item(); e != &root; e = e->next_item())
            if (pred(e)) return e;
        return nullptr;
    }
    // Deletes dead entities that nobody references and unlinks referenced ones,
    // which their last release deletes.
    void delete_closed_entities();
    entity* root_entity() { return &root; }
    uv_loop_s* get_loop() const { return loop; }

private:
    dispatch();
    ~dispatch() override;
    friend class entity;
    void run_block(func_block* b);
    // stop; true when the dispatch has gone meanwhile (its last release came during it).
    bool shut_down();

    uv_loop_s* loop;
    int depth = 0;              // steps and shutdowns under way on the stack
    bool stop_pending = false;  // stop was asked for during one of them
    bool release_pending = false; // so was the last release
    bool finalizing = false;
    mutex guard;
    async::root_entity root;
    array<handle<func_block>> posted; // null when nothing is queued
};

} // namespace tool::async
